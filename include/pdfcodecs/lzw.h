// LZW as PDF's LZWDecode filter and TIFF use it: 8-bit literals, 256 clears the table, 257
// ends the data, table codes from 258, code widths 9 to 12 bits.
//
// Two codec families: LZW_base/LZWControl (a byte-at-a-time engine made incremental, behind
// the LZWDecode and LZWEncode stream functions), and LZW_Encoder/LZW_Decoder (resumable
// state machines reporting result codes, for callers that feed buffers themselves).
#ifndef PDFCODECS_LZW_H
#define PDFCODECS_LZW_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// The code scheme shared by both families.
constexpr uint32_t kLzwClearCode = 256;
constexpr uint32_t kLzwEndCode = 257;
constexpr uint32_t kLzwFirstTableCode = 258;
constexpr uint32_t kLzwMinWidth = 9;
constexpr uint32_t kLzwMaxWidth = 12;

// LZW_base's table: codes 0 to 4097, and the longest string a code can stand for.
constexpr uint32_t kLzwTableEntries = 4098;
constexpr uint32_t kLzwLastEntry = kLzwTableEntries - 1;
constexpr uint32_t kLzwStringCapacity = 4097;
// "No entry" in the encoder tree's links, and IsInTable's "not found".
constexpr uint32_t kLzwNoNode = 0xFFFF;
constexpr uint32_t kLzwNotInTable = 0xFFFFFFFF;
constexpr uint32_t kLzwPendingCapacity = 8;

// LZW_base's code table, used in two layouts, and its string buffer. The block the class
// allocates begins with it; what follows is the library's own.
struct LZW_table {
  uint32_t length[kLzwTableEntries];  // decoding: string length; encoding: first child
  uint32_t prefix[kLzwTableEntries];  // decoding: prefix code; encoding: next sibling
  uint8_t suffix[kLzwTableEntries];   // the last byte of the string (the node's byte)
  uint8_t string[kLzwStringCapacity];
};

// The library's helpers of the LZW classes, outside this header.
struct LzwInternals;

// LZW_base results.
constexpr int32_t kLzwNoInput = -1;    // DecompNextCode: the reader ran out of input
constexpr int32_t kLzwCodeDone = 0;    // DecompNextCode: a code was decoded
constexpr int32_t kLzwAtEnd = 1;       // DecompNextCode: the end-of-data code
constexpr int32_t kLzwCompressed = 7;  // CompressNextChar: input ended, final codes written

// One code table and one bit accumulator that decode codes into bytes or encode bytes into
// codes, reading and writing one byte at a time through the two virtual operations.
class PDFC_API LZW_base : public MKAllocated {
 public:
  LZW_base();
  // Copies get a table of their own (a shared one would be freed twice). An object whose
  // allocation failed has none and its codec operations return kErrNoMemory until a start
  // operation allocates one.
  LZW_base(const LZW_base& other);
  LZW_base& operator=(const LZW_base& other);
  virtual ~LZW_base();

  // The next input byte, or null when there is none; this class has no input.
  virtual const unsigned char* GetNextByte();
  // Takes one output byte; this class discards it.
  virtual void PutByte(unsigned char byte);

  // False when the constructor (or a copy) could not allocate the table, and no start
  // operation has allocated it since.
  bool HasTables() const { return table != nullptr; }

  // Non-zero: codes are read least significant bit first (the old TIFF form).
  void SetAldusType(int32_t aldus);
  // Both start operations first allocate the table if there is none.
  void StartDecompress(int32_t earlyChange);
  // Writes no code; the caller writes the initial clear code.
  void StartCompress();
  // kLzwNoInput (the bits taken stay), kLzwAtEnd at the end-of-data code, kLzwCodeDone
  // otherwise, after which the string buffer holds stringLength bytes to output;
  // kErrNoMemory without a table.
  int32_t DecompNextCode();
  // Takes one input byte and emits the codes it completes into the pending bytes;
  // kLzwCompressed once the input ended and the final codes are written, 0 otherwise
  // (kErrNoMemory without a table).
  int32_t CompressNextChar();
  // Input bytes still needed to complete the next code.
  uint32_t NeedBytesForNextCode() const;
  // Restarts the table; the bit accumulator is kept.
  void ClearTable();
  // The code whose string is the first `count` bytes of the string buffer, or
  // kLzwNotInTable.
  uint32_t IsInTable(uint32_t count) const;
  void PutByteForCompressor(unsigned char byte);

  const unsigned char* StringData() const { return stringBuffer; }
  uint32_t StringLength() const { return stringLength; }
  const unsigned char* PendingBytes() const { return pending; }
  uint32_t PendingCount() const { return pendingCount; }

 protected:
  // The two code readers; false when GetNextByte ran dry first.
  bool GetNextCode(uint32_t* code);
  bool GetNextCodeAldus(uint32_t* code);
  void WriteCode(uint32_t code);
  void InitTree_enc();
  int32_t IsInTable_enc(unsigned char byte);
  void InsertNode_enc(uint32_t parent, unsigned char byte);

  int32_t aldusReader = 0;  // which reader supplies codes: 0 GetNextCode, 1 GetNextCodeAldus
  int32_t detectFlag = 1;
  uint32_t freeHead = kLzwNoNode;  // encoder: the next free table entry, none when kLzwNoNode
  uint32_t prefixCode = 0;         // encoder: the code of the string matched so far
  LZW_table* table = nullptr;
  uint32_t bitCount = 0;
  uint32_t bitBuffer = 0;
  uint32_t codeWidth = kLzwMinWidth;
  unsigned char* stringBuffer = nullptr;  // the table's string buffer
  uint32_t stringLength = 0;
  int32_t firstFlag = 1;
  uint32_t nextCode = kLzwFirstTableCode;
  uint32_t previousCode = 0;
  unsigned char firstByte = 0;
  int32_t earlyChange = 1;
  int32_t lastMatch = 0;
  unsigned char pending[kLzwPendingCapacity] = {};
  uint32_t pendingCount = 0;

 private:
  friend struct LzwInternals;
};

// LZWControl's states, as GetStatus reports them.
enum LzwStatus : int32_t {
  kLzwStatusDecoding = 0,
  kLzwStatusStringPending = 1,  // a decoded string is partly written
  kLzwStatusWaitingInput = 2,
  kLzwStatusEncoding = 4,
  kLzwStatusEndWritten = 5,  // the end-of-data code is among the pending bytes or written
};

// LZWControl results.
constexpr int32_t kLzwReaderDry = -1;  // the code reader found no byte (while finishing)
constexpr int32_t kLzwNoInBuffer = -2;
constexpr int32_t kLzwNoOutBuffer = -3;
constexpr int32_t kLzwNeedInput = 1;
constexpr int32_t kLzwOutputFull = 2;
constexpr int32_t kLzwDecodeEnd = 3;
constexpr int32_t kLzwEncodeEnd = 6;
constexpr int32_t kLzwEncodeEndPending = 8;
constexpr uint32_t kLzwStagingCapacity = 4;

// LZW_base made incremental over caller buffers: a code that straddles two input buffers is
// completed from the staging buffer once the next one arrives. A subclass may override
// GetNextByte and PutByte: every byte the codes are read from then comes through
// GetNextByte and every byte produced goes through PutByte. Bytes are staged from the input
// buffer directly (GetNextByte hands them out later), and the bit order is told from the
// first two bytes as they stand there.
class PDFC_API LZWControl : public LZW_base {
 public:
  LZWControl();
  LZWControl(const LZWControl& other) = default;
  LZWControl& operator=(const LZWControl& other) = default;
  ~LZWControl() override = default;

  const unsigned char* GetNextByte() override;
  void PutByte(unsigned char byte) override;

  void Init();
  void SetInBuffer(unsigned char* data, uint32_t len);
  void SetOutBuffer(unsigned char* data, uint32_t len);
  // Bytes consumed from the current input buffer, bytes produced into the current output.
  uint32_t GetAvailIn() const { return inPos; }
  uint32_t GetAvailOut() const { return outPos; }
  int32_t GetStatus() const { return status; }

  // kOk, or kErrNoMemory when the table could not be allocated.
  int32_t StartDecompress(int32_t earlyChange);
  // kLzwNoInBuffer, kLzwNoOutBuffer when a buffer is missing; kLzwNeedInput,
  // kLzwOutputFull, kLzwDecodeEnd (all written); kLzwReaderDry (only while finishing);
  // kErrNoMemory without a table.
  int32_t Decompress();
  // Writes the clear code first. kOk, or kErrNoMemory when the table could not be allocated.
  int32_t StartCompress();
  // kLzwNoInBuffer, kLzwNoOutBuffer; kLzwNeedInput, kLzwOutputFull; kLzwEncodeEnd
  // (finished, all written), kLzwEncodeEndPending (finished, output pending); kErrNoMemory
  // without a table.
  int32_t Compress();
  // No more input will come.
  int32_t FinishCompress();

 protected:
  void FillIntBuf(uint32_t n);
  // Writes the rest of the decoded string through PutByte; false when the output filled
  // first.
  bool PocessOut();
  // Writes the pending code bytes through PutByte; false when the output filled first.
  bool ProccesCompressOut();

  unsigned char* inData = nullptr;
  unsigned char* outData = nullptr;
  uint32_t inSize = 0;
  uint32_t outSize = 0;
  uint32_t inPos = 0;
  uint32_t outPos = 0;
  int32_t status = kLzwStatusDecoding;
  unsigned char staging[kLzwStagingCapacity] = {};
  uint32_t stagingCount = 0;
  uint32_t stagingStart = 0;
  uint32_t outIndex = 0;
  int32_t finishing = 0;

 private:
  friend struct LzwInternals;
};

// Decodes `length` bytes of `in` from `start` (-1: the rest of the stream) to `out`.
// Data starting like the old TIFF form is read least significant bit first, without early
// change. kOk, or a result code (kErrNoMemoryF4, or kErrCodecUnfinished for an unexpected
// coder result).
PDFC_API int32_t LZWDecode(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t earlyChange);
// Encodes `length` bytes of `in` from `start` (0: the rest of the stream), with early change.
PDFC_API int32_t LZWEncode(DSIO* out, DSIO* in, int32_t length, int64_t start);

// The buffers of LZW_Encoder and LZW_Decoder; both behave the same way.
class PDFC_API LZWBuffers : public MKAllocated {
 public:
  void SetInBuffer(const unsigned char* data, uint32_t len);
  void SetOutBuffer(unsigned char* data, uint32_t len);
  uint32_t GetUsedIn() const { return inUsed; }
  uint32_t GetUsedOut() const { return outUsed; }
  uint32_t GetAvailableIn() const { return inSize - inUsed; }
  uint32_t GetAvailableOut() const { return outSize - outUsed; }

 protected:
  unsigned char* outData = nullptr;
  const unsigned char* inData = nullptr;
  uint32_t outSize = 0;
  uint32_t inSize = 0;
  uint32_t outUsed = 0;
  uint32_t inUsed = 0;
};

// The encoder's direct code table: one entry per (prefix code, byte).
constexpr uint32_t kLzwEncoderCodes = 4096;
constexpr uint32_t kLzwEncoderTableBytes = kLzwEncoderCodes * 256 * sizeof(uint16_t);
constexpr uint16_t kLzwNoCode = 0xFFFF;

// Resumable LZW encoder: Compress runs until the input is used (kWarnLzwInputUsed), the
// output is full (kWarnLzwOutputFull) or the data is finished (kWarnLzwFinished).
class PDFC_API LZW_Encoder : public LZWBuffers {
 public:
  LZW_Encoder() = default;
  // Copies get a table of their own; a copy whose allocation failed is unstarted.
  LZW_Encoder(const LZW_Encoder& other);
  LZW_Encoder& operator=(const LZW_Encoder& other);
  ~LZW_Encoder();

  // kOk, or kErrNoMemory when the table cannot be allocated. earlyChange above 1 is 1.
  int32_t StartCompress(uint32_t earlyChange);
  int32_t Compress();
  // No more input: encodes what is left of the input, appends the final codes and runs
  // Compress. kErrNotStarted before StartCompress.
  int32_t FinishCompress();

  enum State : int32_t {
    kUnstarted = 0,  // StartCompress not yet called
    kClear = 1,      // the clear code goes out next
    kEncoding = 2,   // matching input bytes
    kOutput = 3,     // "needs output space": whole bytes of pending bits
    kFinished = 4,   // the end-of-data code is written
  };

 protected:
  void PutCode(uint32_t code);
  void ResetCodes();

  uint16_t* codeTable = nullptr;
  uint32_t codeWidth = 0;
  uint32_t bitCount = 0;
  uint32_t bitBuffer = 0;
  int32_t state = kUnstarted;
  int32_t nextState = kUnstarted;
  uint32_t prefixCode = 0;
  uint32_t nextCode = 0;
  uint32_t maxCode = 0;
  uint32_t earlyChange = 0;
  uint32_t switchPoint = 0;
  bool finishing = false;  // FinishCompress came while input or code bytes were left

 private:
  friend struct LzwInternals;
};

// LZW_Decoder's table block: prefix codes, lengths, last bytes and the sequence buffer.
constexpr uint32_t kLzwDecoderCodes = 4096;
struct LZW_DecoderTables {
  uint32_t prefix[kLzwDecoderCodes];
  uint32_t length[kLzwDecoderCodes];
  uint8_t last[kLzwDecoderCodes];
  uint8_t sequence[kLzwDecoderCodes];
};
constexpr uint32_t kLzwDecoderTableBytes = sizeof(LZW_DecoderTables);

// What LZW_Decoder keeps beside its table when it can get the memory; it decodes the same
// without.
struct LZW_DecoderAccel;

// LZW_Decoder's result for a table code as the first code after a start or clear.
constexpr int32_t kLzwBadFirstCode = -3;

// Resumable LZW decoder: Decompress runs until it needs input (kWarnLzwInputUsed), the
// output is full (kWarnLzwOutputFull) or the end-of-data code is read and written out
// (kWarnLzwFinished); kLzwBadFirstCode for a table code first after a start or clear.
// Data is read least significant bit first, without early change, when its first nine bits
// read most significant bit first equal 1 or its first byte is 0 and its second odd.
class PDFC_API LZW_Decoder : public LZWBuffers {
 public:
  LZW_Decoder() = default;
  LZW_Decoder(const LZW_Decoder& other);
  LZW_Decoder& operator=(const LZW_Decoder& other);
  ~LZW_Decoder();

  // kOk, or kErrNoMemory when the table cannot be allocated. earlyChange above 1 is 1.
  int32_t StartDecompress(uint32_t earlyChange);
  int32_t Decompress();

  enum State : int32_t {
    kUnstarted = 0,  // StartDecompress not yet called
    kDetect = 1,     // telling the bit order from the first code
    kFirstLsb = 2,   // reading the first code after a start or clear, LSB first
    kFirstMsb = 3,   // the same, MSB first
    kNextLsb = 4,    // reading any later code, LSB first
    kNextMsb = 5,    // the same, MSB first
    kFirstCode = 6,  // a first code is read: it must be a literal
    kLaterCode = 7,  // a later code is read
    kOutput = 8,     // "needs output space": the sequence is being copied out
    kEnd = 9,        // the end-of-data code is read
  };

 protected:
  uint32_t CodeAt(uint32_t i) const { return tables->prefix[i]; }
  uint32_t LengthAt(uint32_t i) const { return tables->length[i]; }
  uint8_t ByteAt(uint32_t i) const { return tables->last[i]; }
  uint8_t* SequencePtrAt(uint32_t i) const { return tables->sequence + i; }
  void CodeToSequence(uint32_t code);
  // Codes 256 and 257 in either code state; true when `code` was one of them.
  bool HandleCommonCode();
  void ResetCodes();

  LZW_DecoderTables* tables = nullptr;
  uint32_t sequenceLength = 0;
  uint32_t sequencePos = 0;
  uint32_t codeWidth = 0;
  uint32_t bitCount = 0;
  uint32_t bitBuffer = 0;
  int32_t state = kUnstarted;
  int32_t resumeState = kUnstarted;
  uint32_t code = 0;
  uint32_t previousCode = 0;
  uint32_t nextCode = 0;
  uint32_t codeMask = 0;
  uint32_t earlyChange = 0;
  uint32_t switchPoint = 0;
  uint8_t firstByte = 0;
  LZW_DecoderAccel* accel = nullptr;

 private:
  friend struct LzwInternals;
};

}  // namespace pdfcodecs

#endif
