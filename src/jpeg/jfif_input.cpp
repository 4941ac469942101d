// Input buffering of the JFIF decoder.
#include <algorithm>
#include <cstring>

#include "jpeg/jfif_input.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Serves header fields and entropy-coded bits from caller buffers that may break at any byte.
// Ensure joins a split field in the carry, Peek and Consume work on what it made available, and
// Take combines the three; Skip leaves a debt that SetBuffer settles from later buffers. Fill is
// the separate path for scan data: it unstuffs bytes into bitBuffer and records a trailing 0xFF or
// a marker in markerState, and SetBuffer resolves the trailing 0xFF once the byte after it
// arrives.
constexpr uint8_t kFF = 0xFF;
constexpr uint8_t kStuffed = 0x00;
// The bit reader stops once the bit buffer holds more than this many bits.
constexpr int32_t kFillTarget = 24;
}  // namespace

DJFIFInput::~DJFIFInput() {
  MKfree(carry);
}

void DJFIFInput::Clear() {
  parseState = 0;
  remaining = 0;
  pendingSkip = 0;
  position = 0;
  buffer = nullptr;
  bufferLength = 0;
  bufferNext = 0;
  carryFill = 0;
  carryNext = 0;
  markerState = kJfifNoMarker;
  currentSegment = nullptr;
  bitBuffer = 0;
  bitCount = 0;
  noMemory = false;
}

bool DJFIFInput::CopyFrom(const DJFIFInput& other) {
  const uint32_t held = other.CarryAvailable();
  carryFill = 0;
  carryNext = 0;
  // On failure the carry is left empty and, apart from noMemory, the other fields keep their old
  // values.
  if (held && !GrowCarry(held)) return false;
  if (held) std::memcpy(carry, other.carry + other.carryNext, held);
  carryFill = held;
  parseState = other.parseState;
  remaining = other.remaining;
  pendingSkip = other.pendingSkip;
  position = other.position;
  buffer = other.buffer;
  bufferLength = other.bufferLength;
  bufferNext = other.bufferNext;
  markerState = other.markerState;
  currentSegment = nullptr;
  bitBuffer = other.bitBuffer;
  bitCount = other.bitCount;
  return true;
}

bool DJFIFInput::GrowCarry(uint32_t n) {
  if (n <= carryCapacity) return true;
  void* p = MKreallocI(carry, n, kMKReallocFlags);
  if (!p) {
    noMemory = true;
    return false;
  }
  carry = static_cast<uint8_t*>(p);
  carryCapacity = n;
  return true;
}

int32_t DJFIFInput::SetBuffer(const uint8_t* data, uint32_t length, uint32_t offset) {
  if (!data) length = 0;
  uint32_t start = 0;
  if (offset != kJfifNoOffset && pendingSkip) {
    // The skip is already counted in the position: use what lies at or after it.
    if (offset <= position && uint64_t{position} <= uint64_t{offset} + length) {
      // With position 1000, offset 900 and length 300, reading starts at index 100.
      start = position - offset;
      pendingSkip = 0;
    } else {
      // The buffer does not reach the position, so all of it is passed over and the skip stays
      // pending.
      start = length;
    }
  } else if (offset != kJfifNoOffset) {
    // Bytes still waiting in the carry come just before data[0].
    position = offset - CarryAvailable();
  }
  buffer = data;
  bufferLength = length;
  bufferNext = start;
  if (markerState == kJfifFFAtBufferEnd && bufferNext < bufferLength) {
    if (buffer[bufferNext] == kStuffed) {
      // The 0xFF waiting in the carry and this 0x00 are one data byte.
      carryFill = carryNext = 0;
      bitBuffer = (bitBuffer << 8) | kFF;
      bitCount += 8;
      ++bufferNext;
      // Fill left the position at the 0xFF, so both bytes of the pair are counted here.
      position += 2;
      markerState = kJfifNoMarker;
    } else {
      markerState = kJfifMarkerMet;
    }
  } else if (pendingSkip) {
    // With 700 bytes pending and 500 in the buffer, 200 stay pending. The position is left alone
    // because Skip has already advanced it.
    const uint32_t dropped = std::min(bufferLength - bufferNext, pendingSkip);
    bufferNext += dropped;
    pendingSkip -= dropped;
  }
  return pendingSkip ? kNeedInput : kDone;
}

bool DJFIFInput::Find(uint8_t b) {
  while (carryNext < carryFill) {
    if (carry[carryNext] == b) return true;
    ++carryNext;
    ++position;
  }
  carryNext = carryFill = 0;
  const uint8_t* from = buffer + bufferNext;
  const void* at =
      bufferNext < bufferLength ? std::memchr(from, b, bufferLength - bufferNext) : nullptr;
  const uint32_t passed = at ? static_cast<uint32_t>(static_cast<const uint8_t*>(at) - from)
                             : bufferLength - bufferNext;
  bufferNext += passed;
  position += passed;
  return at != nullptr;
}

bool DJFIFInput::Ensure(uint32_t n) {
  const uint32_t held = CarryAvailable();
  const uint32_t left = bufferLength - bufferNext;
  // A field lying wholly in the caller's buffer or in the carry is served in place; only a split
  // one is copied.
  if (held == 0 && left >= n) return true;
  if (held >= n) return true;
  // Gather the field in the carry buffer, its first bytes moved to the front.
  if (carryNext) {
    std::memmove(carry, carry + carryNext, held);
    carryNext = 0;
    carryFill = held;
  }
  const uint32_t wanted = n - held;
  // With n = 4, one byte held and two left, the carry ends up with three and the call fails;
  // repeated after the next buffer, it needs one more. The position does not move, since nothing
  // is consumed yet.
  const uint32_t moved = std::min(wanted, left);
  if (moved && !GrowCarry(std::max(n, held + moved))) return false;
  if (moved) std::memcpy(carry + carryFill, buffer + bufferNext, moved);
  carryFill += moved;
  bufferNext += moved;
  return moved == wanted;
}

const uint8_t* DJFIFInput::Peek() const {
  return carryNext < carryFill ? carry + carryNext : buffer + bufferNext;
}

void DJFIFInput::Consume(uint32_t n) {
  position += n;
  const uint32_t fromCarry = std::min(n, CarryAvailable());
  carryNext += fromCarry;
  // Only the indices are reset, so the pointer Take fetched before consuming still finds its
  // bytes.
  if (carryNext == carryFill) carryNext = carryFill = 0;
  bufferNext += n - fromCarry;
}

const uint8_t* DJFIFInput::Take(uint32_t n) {
  if (!Ensure(n)) return nullptr;
  const uint8_t* p = Peek();
  Consume(n);
  return p;
}

bool DJFIFInput::Skip(uint32_t n) {
  const uint32_t here = std::min(n, Available());
  Consume(here);
  // Skipping 1000 bytes with 300 available leaves 700 pending, while the position advances by the
  // full 1000.
  pendingSkip = n - here;
  position += pendingSkip;
  return pendingSkip == 0;
}

int32_t DJFIFInput::FillFromCarry() {
  // Entropy-coded bytes left in the carry by a marker read that found none (rare).
  while (bitCount <= kFillTarget && carryNext < carryFill) {
    const uint8_t b = carry[carryNext];
    if (b != kFF) {
      bitBuffer = (bitBuffer << 8) | b;
      bitCount += 8;
      Consume(1);
      continue;
    }
    // Brings the byte after the 0xFF in behind it, so the pair can be judged even when it spans
    // two buffers.
    if (!Ensure(2)) {
      markerState = kJfifFFAtBufferEnd;
      return kJfifBitsNeedInput;
    }
    if (Peek()[1] != kStuffed) {
      markerState = kJfifMarkerMet;
      return kJfifBitsMarker;
    }
    bitBuffer = (bitBuffer << 8) | kFF;
    bitCount += 8;
    Consume(2);
  }
  return 0;
}

int32_t DJFIFInput::Fill() {
  if (markerState == kJfifMarkerMet) return kJfifBitsMarker;
  if (markerState == kJfifFFAtBufferEnd) return kJfifBitsNeedInput;
  // Carry bytes come before the buffer in the stream. A zero result means the carry is empty or
  // the bit buffer is full enough, so the loop below cannot take buffer bytes ahead of them.
  if (carryNext < carryFill) {
    const int32_t r = FillFromCarry();
    if (r) return r;
  }
  uint32_t next = bufferNext;
  int32_t result = 0;
  // The last byte is added at 24 bits or fewer, so this loop never fills beyond 32.
  while (bitCount <= kFillTarget) {
    if (next == bufferLength) {
      result = kJfifBitsNeedInput;
      break;
    }
    const uint8_t b = buffer[next];
    if (b != kFF) {
      bitBuffer = (bitBuffer << 8) | b;
      bitCount += 8;
      ++next;
      continue;
    }
    if (next + 1 == bufferLength) {
      // Whether this 0xFF is data or a marker, the next buffer tells; keep it in the carry.
      if (!GrowCarry(1)) {
        // The 0xFF stays unconsumed in the buffer; noMemory tells this case from a real lack of
        // input.
        result = kJfifBitsNeedInput;
        break;
      }
      carry[0] = kFF;
      carryNext = 0;
      carryFill = 1;
      ++next;
      markerState = kJfifFFAtBufferEnd;
      result = kJfifBitsNeedInput;
      break;
    }
    if (buffer[next + 1] != kStuffed) {
      markerState = kJfifMarkerMet;
      result = kJfifBitsMarker;
      break;
    }
    bitBuffer = (bitBuffer << 8) | kFF;
    bitCount += 8;
    next += 2;
  }
  // Bytes moved to the carry are not consumed: the position stays at them.
  const uint32_t moved = markerState == kJfifFFAtBufferEnd ? 1 : 0;
  // For a buffer holding 0x12 0xFF, next advances by two but the position by one.
  position += next - bufferNext - moved;
  bufferNext = next;
  return result;
}

}  // namespace pdfcodecs
