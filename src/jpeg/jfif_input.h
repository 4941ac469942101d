// The input side of the JFIF decoder: the caller's buffer (not owned), the carry buffer that
// holds the start of a field or marker split across caller buffers, pending skips, the
// marker state of entropy-coded data and the bit buffer of the scan decoder.
//
// Every primitive consumes carry bytes first, then caller bytes, and advances the stream
// position by each byte it consumes. A skip is counted at once in the position; the part
// that lies beyond the buffers given so far is the pending skip, dropped from later buffers.
#ifndef PDFC_JPEG_JFIF_INPUT_H
#define PDFC_JPEG_JFIF_INPUT_H

#include <cstdint>

namespace pdfcodecs {

class DJFIFSegment;

// The stream offset a caller passes when it does not know it.
constexpr uint32_t kJfifNoOffset = 0xFFFFFFFF;

// Marker state of entropy-coded data.
enum JfifMarkerState : int32_t {
  kJfifNoMarker = 0,
  kJfifFFAtBufferEnd = 1,  // an 0xFF ended the last caller buffer; it waits in the carry
  kJfifMarkerMet = 2,      // a marker follows; its 0xFF is not consumed
};

// Results of the bit reader's fill, also those of Huffman decoding.
constexpr int32_t kJfifBitsNeedInput = -1;
constexpr int32_t kJfifBitsMarker = -2;
constexpr int32_t kJfifBitsInvalidCode = -3;

class DJFIFInput {
 public:
  DJFIFInput() = default;
  DJFIFInput(const DJFIFInput&) = delete;
  DJFIFInput& operator=(const DJFIFInput&) = delete;
  ~DJFIFInput();

  // Back to an empty input; the carry buffer stays allocated but empty.
  void Clear();
  // A copy of `other`'s positions, caller buffer (shared, not owned), carry bytes and bit
  // buffer; the current segment is set by the caller. False when memory runs out.
  bool CopyFrom(const DJFIFInput& other);

  // The next caller buffer (SetInputBuffer of the decoder, all its steps): kDone, or
  // kNeedInput while a skip is still pending.
  int32_t SetBuffer(const uint8_t* data, uint32_t length, uint32_t offset);

  // Discards bytes until the next one is `b`; false when the input ran out (all discarded).
  bool Find(uint8_t b);
  // Makes `n` bytes available in one piece; false when fewer are there, which then all wait
  // in the carry buffer. False also when the carry buffer cannot grow.
  bool Ensure(uint32_t n);
  // Ensure(n), then consumes the bytes: a pointer to them, valid until the next primitive;
  // null when fewer than `n` are available.
  const uint8_t* Take(uint32_t n);
  // The next byte, nothing consumed; call after Ensure.
  const uint8_t* Peek() const;
  // Consumes `n` bytes; true when all were there, else the rest becomes the pending skip.
  bool Skip(uint32_t n);
  // Consumes `n` available bytes (after Ensure).
  void Consume(uint32_t n);
  // True when no byte is available at all.
  bool Exhausted() const { return CarryAvailable() == 0 && bufferNext == bufferLength; }
  // The bytes available without more input.
  uint32_t Available() const { return CarryAvailable() + (bufferLength - bufferNext); }

  // The scan decoder's bit reader: appends whole bytes to the bit buffer until it holds more
  // than 24 bits. 0, kJfifBitsNeedInput or kJfifBitsMarker (the latter also at every later
  // call until the marker state is cleared).
  int32_t Fill();
  // Empties the bit buffer and clears the marker state (at a scan start and after a marker).
  void ResetBits() {
    bitBuffer = 0;
    bitCount = 0;
    markerState = kJfifNoMarker;
  }

  // Position of the current segment parser in its field sequence; 0 = none under way.
  int32_t parseState = 0;
  // Bytes left in the current DHT or DQT segment.
  int32_t remaining = 0;
  // Bytes still to be dropped that lie beyond the buffers given so far.
  uint32_t pendingSkip = 0;
  // Offset in the stream of the next byte not yet consumed.
  uint32_t position = 0;

  // The buffer of the last SetBuffer; not owned.
  const uint8_t* buffer = nullptr;
  uint32_t bufferLength = 0;
  uint32_t bufferNext = 0;

  // Bytes moved out of earlier caller buffers: [carryNext, carryFill) are unconsumed.
  uint8_t* carry = nullptr;
  uint32_t carryCapacity = 0;
  uint32_t carryFill = 0;
  uint32_t carryNext = 0;

  int32_t markerState = kJfifNoMarker;
  // The record being parsed; not owned.
  DJFIFSegment* currentSegment = nullptr;

  // Entropy-coded bits taken and not yet used, the oldest in the most significant place of
  // the low `bitCount` bits (up to 64: the fast block path fills it further than Fill).
  uint64_t bitBuffer = 0;
  int32_t bitCount = 0;

  // The carry buffer could not grow: a primitive that failed for it did not lack input.
  bool noMemory = false;

 private:
  uint32_t CarryAvailable() const { return carryFill - carryNext; }
  bool GrowCarry(uint32_t n);
  int32_t FillFromCarry();
};

}  // namespace pdfcodecs

#endif
