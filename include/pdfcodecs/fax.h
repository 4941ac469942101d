// The bilevel fax codec: a bit cursor over caller buffers, the CCITT Group 3 and Group 4
// decoder and encoder working between memory buffers, and the CCITTFaxDecode filter
// functions between streams.
#ifndef PDFCODECS_FAX_H
#define PDFCODECS_FAX_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// A bit cursor over a caller-owned buffer; bit 0 of a byte is its most significant bit.
// It never allocates, and every read or write is clipped at the buffer's end.
class PDFC_API DSBitStream : public MKAllocated {
 public:
  static constexpr uint32_t kNoBit = 0xFFFFFFFF;

  DSBitStream() = default;

  void SetBuffer(unsigned char* bytes, uint32_t length);
  int32_t IsEmpty() const;
  // byte position += bit position / 8, bit position &= 7: never moves the stream.
  void AlignBitsMin();
  // Moves to the next byte boundary when inside a byte.
  void AlignBitsMax();
  uint32_t BitPos() const { return bitPosition; }
  uint32_t BytePos() const { return bytePosition; }
  uint32_t BitPosFromBegin() const { return bytePosition * 8 + bitPosition; }
  // This stream's position in bits minus the other's.
  int32_t operator-(const DSBitStream& other) const;
  DSBitStream& operator=(const DSBitStream& other) = default;
  DSBitStream(const DSBitStream& other) = default;

  // Origin 0 start, 1 current, 2 end of buffer; 0, or kNoBit leaving the stream unchanged
  // when the target byte is outside the buffer.
  uint32_t Seek(int32_t origin, int32_t bitOffset, int32_t byteOffset);
  // 0 or 1, or kNoBit at the end.
  uint32_t ReadOneBit();
  uint32_t PeakOneBit() const;
  // Up to 32 bits, right-aligned in `value`; the number of bits delivered.
  uint32_t ReadBits(uint32_t* value, uint32_t count);
  uint32_t PeakBits(uint32_t* value, uint32_t count) const;
  // Advances by `count` bits, clipped at the end; the number skipped.
  uint32_t SkipBits(uint32_t count);
  // Skips at most `count` bits equal to `bit` (0xFFFFFFFF: up to the end); the run's length.
  uint32_t SkipSpecBits(uint32_t bit, uint32_t count);

  // ORs one bit in; 1, or 0 at the end.
  uint32_t WriteOneBit(uint32_t bit);
  // The low `count` (<= 32) bits of `value`, most significant first. A write starting at
  // bit 0 of a byte assigns that byte; one starting inside a byte ORs into it, so a buffer
  // written front to back needs no clearing. The number of bits written.
  uint32_t WriteBits(uint32_t value, uint32_t count);
  // `count` copies of `bit`, combined as WriteBits does; the number written.
  uint32_t WriteMultiBits(uint32_t bit, uint32_t count);

  // Bits left from the position to the end of the buffer.
  uint64_t RemainingBits() const;

  uint32_t bitPosition = 0;  // inside the current byte, 0..7
  uint32_t bytePosition = 0;
  unsigned char* buffer = nullptr;
  uint32_t size = 0;
};

// destination[i] = source[i] with its bits in reverse order (for LSB-first fax data).
PDFC_API void ReverseBuffer(unsigned char* destination, const unsigned char* source,
                            uint32_t length);
PDFC_API void ReverseBuffer(unsigned char* buffer, uint32_t length);
// ORs the low `count` bits of `value` into `bytes` from absolute bit `bitPosition`; no
// bounds check: the caller sizes the array.
PDFC_API void PutBits(unsigned char* bytes, uint32_t bitPosition, uint32_t value, uint32_t count);

// A node of a code tree: a value (-2 inner node, -1 EOL, otherwise the run length or
// mode) and the children for a 1 bit and a 0 bit (0: no code continues that way).
struct CCITTNode {
  int16_t value;
  uint8_t one;
  uint8_t zero;
};
// A code tree with its lookup table for whole codes (defined with the codec).
struct CCITTTree;
// The codec's helpers, kept with its sources.
struct CCITTInternals;

// A growable array of run lengths in runtime memory.
class PDFC_API DRunVector {
 public:
  DRunVector() = default;
  DRunVector(const DRunVector&) = delete;
  DRunVector& operator=(const DRunVector&) = delete;
  ~DRunVector();

  // False when memory runs out (the vector is unchanged).
  bool Reserve(uint32_t capacity);
  bool CopyFrom(const DRunVector& other);
  bool Push(uint32_t run) { return count < capacity ? (data[count++] = run, true) : Grow(run); }
  void Clear() { count = 0; }
  uint32_t Size() const { return count; }
  uint32_t operator[](uint32_t i) const { return data[i]; }
  uint32_t& operator[](uint32_t i) { return data[i]; }
  void Swap(DRunVector& other);

  uint32_t* data = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

 private:
  bool Grow(uint32_t run);
};

// Decoder states.
enum StateDecCCITT : uint32_t {
  kDecDecode = 0,       // run the row decoder
  kDecSourceUsed = 1,   // the source buffer is used up
  kDecEnd1D = 2,        // not entered: the end is reported by the result
  kDecResume = 3,       // one-dimensional: resume; two-dimensional: end
  kDecEolMet = 4,       // the row decoder met an EOL
  kDecRowComplete = 5,  // a row is complete
  kDecAlignSource = 6,  // skipping fill before the next coded row
  kDecWriteRow = 7,     // writing the row out (needs output space)
  kDecAlignOutput = 8,  // padding the written row (needs output space)
  kDecEolSearch = 9,    // looking for the EOL before a row
  kDecTagBit = 10,      // reading the tag bit of mixed data
  kDecNewRow = 11,      // starting a row
  kDecNoMemory = 12,    // a run vector could not grow: decoding has stopped
  kDecRowsDone = 13,    // rows rows decoded without EndOfBlock: decoding has ended
};

// Steps of the row decoder (the rowStep field): where a row's code stands.
enum RowStepCCITT : uint32_t {
  kStepLookup = 0,       // look the next code up
  kStepAfterMakeUp = 1,  // look up the code that goes on with a make-up code's run
  kStepRunCode = 2,      // take the run code found (or an EOL)
  kStepEndRow = 3,       // the row is complete: fill it to the width and end it
  kStepInvalidCode = 4,  // drop the invalid code found and resynchronise
  kStepModeCode = 5,     // take the mode code found (two-dimensional rows)
};

// Pending output or skip of a coder that ran out of room or input.
enum tpComm : uint32_t {
  kCommNone = 0,
  kCommWriteBits = 1,   // write the low pending-count bits of the pending value
  kCommWriteMulti = 2,  // write pending-count copies of the pending bit
  kCommSkip = 3,        // skip pending-count source bits
};

// Encoder states.
enum StateEncCCITT : uint32_t {
  kEncMeasureRow = 0,  // measure the source row into runs
  kEncWrite1D = 1,     // write the runs of a one-dimensional row
  kEncNextChange = 2,  // two-dimensional: next changing element, pass mode
  kEncVertical = 3,    // vertical mode, or decide for horizontal
  kEncHorizontal = 4,  // horizontal mode code
  kEncHorizRuns = 5,   // the two runs of horizontal mode
  kEncStartRow = 8,    // start a row: EOL and tag prefix
  kEncEndRow = 9,      // end of a row: fill, count
  kEncEndBlock = 10,   // write RTC or EOFB
  kEncFinished = 11,   // the image is finished
  kEncNoMemory = 12,   // a run vector could not grow: encoding has stopped
};

// Damage the CCITT decoder repaired: codes that matched no code word (their bits dropped),
// and rows written with a repair (an invalid code, a run past the row's end, a vertical
// code left of a0 or past the end, a row cut short by an EOL). Only what went into rows
// written counts, and bits the EOL search skips do not: writers put the end code where the
// alignment of rows does not expect it, which leaves stray bits after the last row.
struct CCITTDamage {
  uint32_t invalidCodes = 0;
  uint32_t damagedRows = 0;
};

// Every setting and every piece of resumable state of DSCCITTCodec, the interface's fields
// first in their order. One struct, so that a copy takes all of it at once and a fresh
// one is the start state.
struct DSCCITTCodecState {
  uint32_t flags = 0;
  uint32_t rowStep = kStepLookup;  // RowStepCCITT
  uint32_t state = kDecDecode;     // StateDecCCITT
  uint32_t width = 0;
  uint32_t rows = 0;
  uint32_t rowCounter = 0;
  uint32_t pendingCommand = kCommNone;
  uint32_t pendingCount = 0;
  uint32_t pendingValue = 0;
  uint32_t rowStride = 0;
  DRunVector* currentRuns = nullptr;  // one of the codec's two vectors
  uint32_t flushIndex = 0;
  uint32_t rowPosition = 0;
  DRunVector* referenceRuns = nullptr;
  uint32_t referenceIndex = 0;
  uint32_t referencePosition = 0;
  uint32_t horizontalRunsDue = 0;
  uint32_t oneDimensionalRow = 0;
  uint32_t noRowWritten = 0;
  uint32_t zeroCount = 0;
  uint32_t bytesConsumed = 0;
  uint32_t colour = 0;
  uint32_t eolCount = 0;
  uint32_t runSoFar = 0;
  const CCITTTree* currentTable = nullptr;
  uint32_t currentNode = 0;
  DSBitStream source;
  DSBitStream destination;
  // Encoder fields.
  uint32_t encoderState = kEncStartRow;
  uint32_t a0 = 0;
  uint32_t a2 = 0;
  uint32_t bBefore = 0;
  uint32_t b2 = 0;
  int32_t codeDue = -1;
  int32_t secondRunDue = -1;

 protected:
  uint32_t bytesProduced = 0;    // encoder: destination bytes before the current buffer
  uint32_t rowStart = 0;         // encoder: a0 is still before the row's first pixel
  CCITTDamage damage;            // decoder: repairs in the rows written since PreDecode
  uint32_t rowInvalidCodes = 0;  // decoder: invalid codes in the row being decoded
  uint32_t rowDamaged = 0;       // decoder: the row being decoded has been repaired
};

// The CCITT fax codec (T.4 one- and two-dimensional, T.6) between memory buffers. Every
// state survives between calls, so input and output may be cut at any bit.
class PDFC_API DSCCITTCodec : public MKAllocated, public DSCCITTCodecState {
 public:
  // Option bits of SetFlags.
  static constexpr uint32_t kCodedAlign8 = 0x01;   // coded rows start on a byte boundary
  static constexpr uint32_t kCodedAlign16 = 0x02;  // ... a 16-bit boundary
  static constexpr uint32_t kCodedAlign32 = 0x04;  // ... a 32-bit boundary
  static constexpr uint32_t kRowAlign8 = 0x08;     // decoded rows padded to 8 bits
  static constexpr uint32_t kRowAlign16 = 0x10;
  static constexpr uint32_t kRowAlign32 = 0x20;
  static constexpr uint32_t kBlackIs1 = 0x40;
  static constexpr uint32_t kEndOfLine = 0x80;  // alignment counts the EOL before a row
  static constexpr uint32_t kEndOfBlock = 0x100;
  static constexpr uint32_t kKNotNegative = 0x200;
  static constexpr uint32_t kKNotZero = 0x400;
  static constexpr uint32_t kNoEolSearch = 0x800;
  static constexpr uint32_t kRowMode = 0x2000;
  static constexpr uint32_t kEncodeEol = 0x4000;  // the encoder writes an EOL before rows

  // Decode results.
  static constexpr uint32_t kRowDone = 0;
  static constexpr uint32_t kSourceUsed = 1;
  static constexpr uint32_t kDestinationFull = 2;
  static constexpr uint32_t kEndOfData = 3;
  // Encode results.
  static constexpr uint32_t kImageDone = 0;

  // The widest row the codec takes (SetSize refuses wider ones).
  static constexpr uint32_t kMaxWidth = 0x7FFF0000;

  DSCCITTCodec();
  // Copy every setting and all state; run vectors are copied, buffers shared. A copy whose
  // run vectors cannot be allocated stops (OutOfMemory).
  DSCCITTCodec(const DSCCITTCodec& other);
  DSCCITTCodec& operator=(const DSCCITTCodec& other);
  ~DSCCITTCodec();

  void SetFlags(uint32_t set, uint32_t clear) { flags = set | (flags & ~clear); }
  uint32_t IsFlag(uint32_t mask) const { return flags & mask; }
  void SetPDFnK(int32_t k);
  int32_t GetPDFnK() const;
  // kDone, or kErrArgument for a width above kMaxWidth (nothing changed). Flags first.
  int32_t SetSize(uint32_t width, uint32_t rows);
  void SetSrcBuffer(unsigned char* bytes, uint32_t length) { source.SetBuffer(bytes, length); }
  // The encoder keeps counting the output across destination buffers for its alignment.
  void SetDstBuffer(unsigned char* bytes, uint32_t length) {
    bytesProduced += destination.bytePosition;
    destination.SetBuffer(bytes, length);
  }

  // Decoding.
  int32_t PreDecode();
  // kRowDone (row mode), kSourceUsed, kDestinationFull or kEndOfData. Decoding ends at RTC
  // or EOFB; without kEndOfBlock and with rows above 0 it also ends after rows rows, as
  // PDF's Rows says.
  uint32_t Decode();
  // Decodes until a result other than kRowDone; after the end code, moves the source to a
  // byte boundary when `align` is set.
  uint32_t FinishBlock(int32_t align);
  uint32_t GetState() const { return state; }
  uint32_t GetDecPosWritten() const { return rowPosition; }
  uint32_t GetDecPosReaded() const { return source.bytePosition * 8 + source.bitPosition; }
  // What decoding has repaired since PreDecode (damage never stops it).
  CCITTDamage GetDamage() const { return damage; }

  // Encoding.
  int32_t PreEncode();
  // kImageDone, kSourceUsed or kDestinationFull.
  uint32_t Encode() { return EncodeFax(); }
  uint32_t GetEncPosWritten() const {
    return static_cast<uint32_t>(
        (static_cast<uint64_t>(destination.bytePosition) * 8 + destination.bitPosition + 7) / 8);
  }
  uint32_t GetEncoderState() const { return encoderState; }
  // True once a run vector failed to grow (decoding or encoding stopped).
  bool OutOfMemory() const { return state == kDecNoMemory || encoderState == kEncNoMemory; }

 protected:
  // Decoder.
  uint32_t LookupCode();
  uint32_t Decode1DRow();
  uint32_t Decode2DRow();
  uint32_t DecodeFax3_1D();
  uint32_t DecodeFax3_2D();
  void StartRow2D();
  uint32_t FlushRowRun();
  uint32_t AlignEncodedStreamDecoding();
  uint32_t AlignDecodedStreamDecoding();
  uint32_t RestoreCommand();
  void SetCommandContinue(uint32_t command, uint32_t count, uint32_t value);
  uint32_t GetNextPos(uint32_t position, const DRunVector& runs, uint32_t index) const;

  // Encoder.
  uint32_t EncodeFax();
  uint32_t BuildRowRun();
  uint32_t PutHorizCode();
  uint32_t PutVertCode();
  static uint32_t GetAlignedGap(uint32_t b8, uint32_t b16, uint32_t b32, uint32_t position,
                                uint32_t eol);
  void StartRow1D();

 private:
  friend struct CCITTInternals;

  DRunVector runsA;
  DRunVector runsB;
};

// CCITTFaxDecode: `length` bytes of `in` from byte `start`, rows padded to whole bytes,
// 1 bits white unless blackIs1. Without endOfBlock, rows above 0 end the image after that
// many rows. Damaged or unterminated data is not an error.
PDFC_API int32_t Decompress_CCITT_2(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t k,
                                    int32_t endOfLine, int32_t encodedByteAlign, int32_t columns,
                                    int32_t rows, int32_t endOfBlock, int32_t blackIs1);
// The same, telling in `damage` (when not null) what the decoder repaired.
PDFC_API int32_t Decompress_CCITT_2(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t k,
                                    int32_t endOfLine, int32_t encodedByteAlign, int32_t columns,
                                    int32_t rows, int32_t endOfBlock, int32_t blackIs1,
                                    CCITTDamage* damage);
// The whole input stream.
PDFC_API int32_t Decompress_CCITT(DSIO* out, DSIO* in, int32_t k, int32_t endOfLine,
                                  int32_t encodedByteAlign, int32_t columns, int32_t rows,
                                  int32_t endOfBlock, int32_t blackIs1);
// Encodes the whole input: `rows` packed rows of `columns` pixels, each padded to a byte,
// 1 bits white. kErrCodecUnfinished when the input holds fewer rows.
PDFC_API int32_t Compress_CCITT(DSIO* out, DSIO* in, uint32_t columns, uint32_t rows, int32_t k,
                                int32_t endOfLine, int32_t encodedByteAlign, int32_t endOfBlock);

}  // namespace pdfcodecs

#endif
