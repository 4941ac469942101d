// DSBitStream and the two free bit helpers beside it, ReverseBuffer and PutBits.
#include <array>
#include <cstring>

#include "fax/bit_words.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {
namespace {

// Keeps a cursor over a caller's byte buffer and reads, skips and writes bits through it, the top
// bit of each byte first. The cursor is a byte index plus a bit index, and the multi-bit calls
// clip their counts to RemainingBits, so a short count tells the caller that the buffer ended.
// Skipping a run and writing a code try the word-wide helpers first and go byte by byte when those
// cannot do the work. PutBits and ReverseBuffer work on plain bytes without a cursor.
constexpr uint32_t kAll = 0xFFFFFFFF;

// Leading zero bits of the low byte of `d` (8 when it is 0).
inline uint32_t LeadingZeros8(uint32_t d) {
  // The builtin counts in 32 bits, hence the 24 taken off, and is undefined for 0, hence the
  // separate 8.
  return (d & 0xFF) ? static_cast<uint32_t>(__builtin_clz(d & 0xFF)) - 24 : 8;
}

// Bits of `byte` that differ from `bit`, as ones.
inline uint32_t Differing(uint8_t byte, uint32_t bit) {
  return bit ? static_cast<uint8_t>(~byte) : byte;
}

constexpr std::array<uint8_t, 256> MakeReversed() {
  std::array<uint8_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}

// Entry i is i with its bit order reversed.
constexpr std::array<uint8_t, 256> kReversed = MakeReversed();

}  // namespace

void DSBitStream::SetBuffer(unsigned char* bytes, uint32_t length) {
  buffer = bytes;
  size = length;
  bitPosition = 0;
  bytePosition = 0;
}

int32_t DSBitStream::IsEmpty() const {
  return static_cast<uint64_t>(bytePosition) + bitPosition / 8 >= size;
}

void DSBitStream::AlignBitsMin() {
  bytePosition += bitPosition / 8;
  bitPosition &= 7;
}

void DSBitStream::AlignBitsMax() {
  if (bitPosition == 0) return;
  bytePosition += 1;
  bitPosition = 0;
}

uint64_t DSBitStream::RemainingBits() const {
  const uint64_t total = static_cast<uint64_t>(size) * 8;
  const uint64_t at = static_cast<uint64_t>(bytePosition) * 8 + bitPosition;
  return at < total ? total - at : 0;
}

int32_t DSBitStream::operator-(const DSBitStream& other) const {
  const int64_t mine = static_cast<int64_t>(bytePosition) * 8 + bitPosition;
  const int64_t theirs = static_cast<int64_t>(other.bytePosition) * 8 + other.bitPosition;
  return static_cast<int32_t>(mine - theirs);
}

uint32_t DSBitStream::Seek(int32_t origin, int32_t bitOffset, int32_t byteOffset) {
  int64_t base = 0;
  if (origin == 1) base = static_cast<int64_t>(bytePosition) * 8 + bitPosition;
  if (origin == 2) base = static_cast<int64_t>(size) * 8;
  const int64_t target = base + static_cast<int64_t>(byteOffset) * 8 + bitOffset;
  // A target outside the buffer, its very end included, leaves the position as it was. With size
  // 10, origin 2 and bitOffset -3 the target is bit 77, so byte 9 and bit 5.
  if (target < 0 || (target >> 3) >= static_cast<int64_t>(size)) return kNoBit;
  bitPosition = static_cast<uint32_t>(target & 7);
  bytePosition = static_cast<uint32_t>(target >> 3);
  return 0;
}

uint32_t DSBitStream::PeakOneBit() const {
  if (IsEmpty()) return kNoBit;
  return (buffer[bytePosition] >> (7 - bitPosition)) & 1;
}

uint32_t DSBitStream::ReadOneBit() {
  const uint32_t bit = PeakOneBit();
  if (bit == kNoBit) return bit;
  if (++bitPosition == 8) {
    bitPosition = 0;
    ++bytePosition;
  }
  return bit;
}

// Collects the bits right-aligned, first bit highest, without moving. A count of 0 leaves *value
// unwritten, whereas an exhausted buffer sets it to 0 and returns 0.
uint32_t DSBitStream::PeakBits(uint32_t* value, uint32_t count) const {
  if (count == 0) return 0;
  if (count > 32) count = 32;
  if (count > RemainingBits()) count = static_cast<uint32_t>(RemainingBits());
  uint64_t v = 0;
  uint32_t byte = bytePosition, bit = bitPosition, left = count;
  while (left > 0) {
    const uint32_t room = 8 - bit;
    const uint32_t take = left < room ? left : room;
    const uint32_t bits = (buffer[byte] >> (room - take)) & ((1u << take) - 1);
    v = v << take | bits;
    left -= take;
    bit += take;
    if (bit == 8) {
      bit = 0;
      ++byte;
    }
  }
  *value = static_cast<uint32_t>(v);
  return count;
}

uint32_t DSBitStream::ReadBits(uint32_t* value, uint32_t count) {
  const uint32_t n = PeakBits(value, count);
  SkipBits(n);
  return n;
}

uint32_t DSBitStream::SkipBits(uint32_t count) {
  if (count > RemainingBits()) count = static_cast<uint32_t>(RemainingBits());
  const uint64_t at = static_cast<uint64_t>(bytePosition) * 8 + bitPosition + count;
  bytePosition = static_cast<uint32_t>(at >> 3);
  bitPosition = static_cast<uint32_t>(at & 7);
  return count;
}

uint32_t DSBitStream::SkipSpecBits(uint32_t bit, uint32_t count) {
  uint32_t run = 0;
  // The word path moves nothing when it returns false, so the byte-wise search below starts from
  // the same position.
  if (SkipRunInWord(*this, bit, count, &run)) return run;
  const uint64_t remaining = RemainingBits();
  uint64_t limit = count == kAll || count > remaining ? remaining : count;
  if (limit > kAll) limit = kAll;
  uint64_t skipped = 0;
  if (bitPosition != 0 && limit > 0) {
    const uint32_t room = 8 - bitPosition;
    // The shift drops the bits already passed and brings in zeros from below, which would count as
    // part of the run, hence the cut to room.
    uint64_t run = LeadingZeros8(Differing(buffer[bytePosition], bit) << bitPosition);
    if (run > room) run = room;
    if (run > limit) run = limit;
    skipped = run;
    bitPosition += static_cast<uint32_t>(run);
    if (bitPosition < 8) return static_cast<uint32_t>(skipped);
    bitPosition = 0;
    ++bytePosition;
  }
  const uint8_t same = bit ? 0xFF : 0x00;
  const uint64_t word = bit ? ~uint64_t{0} : 0;
  while (limit - skipped >= 64) {
    uint64_t w;
    // memcpy allows any alignment, and byte order does not matter because the word compared with
    // has equal bytes.
    std::memcpy(&w, buffer + bytePosition, 8);
    if (w != word) break;
    bytePosition += 8;
    skipped += 64;
  }
  while (limit - skipped >= 8 && buffer[bytePosition] == same) {
    ++bytePosition;
    skipped += 8;
  }
  // Fewer than 8 bits are left or the byte differs somewhere, so the run ends in this byte. With
  // nothing left the byte is not read, as it may lie past the buffer.
  if (limit > skipped) {
    uint64_t run = LeadingZeros8(Differing(buffer[bytePosition], bit));
    if (run > limit - skipped) run = limit - skipped;
    skipped += run;
    bitPosition = static_cast<uint32_t>(run);
    if (bitPosition == 8) {
      bitPosition = 0;
      ++bytePosition;
    }
  }
  return static_cast<uint32_t>(skipped);
}

// A 0 only moves the position, so the bit must already be clear for it to read back as 0.
uint32_t DSBitStream::WriteOneBit(uint32_t bit) {
  if (IsEmpty()) return 0;
  if (bit) buffer[bytePosition] |= static_cast<uint8_t>(0x80 >> bitPosition);
  if (++bitPosition == 8) {
    bitPosition = 0;
    ++bytePosition;
  }
  return 1;
}

uint32_t DSBitStream::WriteBits(uint32_t value, uint32_t count) {
  if (count > 32) count = 32;
  if (count == 0) return 0;
  // Room for a whole 64-bit word: one load and store, the bytes past the write unchanged.
  if (WordAhead(*this)) {
    WriteBitsInWord(*this, value, count);
    return count;
  }
  const uint64_t remaining = RemainingBits();
  if (count > remaining) {
    value >>= count - static_cast<uint32_t>(remaining);
    count = static_cast<uint32_t>(remaining);
  }
  uint32_t left = count;
  while (left > 0) {
    const uint32_t room = 8 - bitPosition;
    const uint32_t take = left < room ? left : room;
    // Highest bits go first: writing 10110 from bit 6 puts 10 at the end of this byte, then 110 at
    // the top of the next, which becomes 0xC0.
    const uint32_t bits = (value >> (left - take)) & ((1u << take) - 1);
    const uint8_t shifted = static_cast<uint8_t>(bits << (room - take));
    // A byte entered at its first bit is assigned, so stale bits never survive.
    if (bitPosition == 0)
      buffer[bytePosition] = shifted;
    else
      buffer[bytePosition] |= shifted;
    left -= take;
    bitPosition += take;
    if (bitPosition == 8) {
      bitPosition = 0;
      ++bytePosition;
    }
  }
  return count;
}

uint32_t DSBitStream::WriteMultiBits(uint32_t bit, uint32_t count) {
  // A count with its top bit set is taken as negative and writes nothing.
  if (static_cast<int32_t>(count) < 0) return 0;
  const uint64_t remaining = RemainingBits();
  if (count > remaining) count = static_cast<uint32_t>(remaining);
  if (count <= 30) return WriteBits(bit ? (1u << count) - 1 : 0, count);
  uint32_t left = count;
  // More than 30 bits are left here, so the run surely covers the rest of a partly used byte. From
  // bit 3, 50 bits split into 5 here, 5 whole bytes and 5 for WriteBits. A run of zeros relies on
  // the rest of this byte being clear already.
  if (bitPosition != 0) {
    if (bit) buffer[bytePosition] |= static_cast<uint8_t>(0xFF >> bitPosition);
    left -= 8 - bitPosition;
    bitPosition = 0;
    ++bytePosition;
  }
  const uint32_t whole = left / 8;
  std::memset(buffer + bytePosition, bit ? 0xFF : 0x00, whole);
  bytePosition += whole;
  left &= 7;
  WriteBits(bit ? (1u << left) - 1 : 0, left);
  return count;
}

// Bits are only ORed in, so the target bits must be zero beforehand, and the caller must provide
// the room because no length is known here.
void PutBits(unsigned char* bytes, uint32_t bitPosition, uint32_t value, uint32_t count) {
  if (count > 32) count = 32;
  uint32_t byte = bitPosition / 8, bit = bitPosition & 7, left = count;
  while (left > 0) {
    const uint32_t room = 8 - bit;
    const uint32_t take = left < room ? left : room;
    const uint32_t bits = (value >> (left - take)) & ((1u << take) - 1);
    bytes[byte] |= static_cast<uint8_t>(bits << (room - take));
    left -= take;
    bit = 0;
    ++byte;
  }
}

void ReverseBuffer(unsigned char* destination, const unsigned char* source, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) destination[i] = kReversed[source[i]];
}

// Working in place is possible because each byte is read before its own place is written.
void ReverseBuffer(unsigned char* buffer, uint32_t length) {
  ReverseBuffer(buffer, buffer, length);
}

}  // namespace pdfcodecs
