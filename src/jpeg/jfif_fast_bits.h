// The fast block paths' bit reader: the bit buffer in a local, refilled straight from the
// caller's buffer. A fast path that cannot go on (a marker or the buffer end in reach, a code
// that is not in the table) gives up with the input as it was, and the resumable path decodes
// the block instead, so both give the same coefficients and consume the same bits.
#ifndef PDFC_JPEG_JFIF_FAST_BITS_H
#define PDFC_JPEG_JFIF_FAST_BITS_H

#include <cstdint>

#include "base/byte_order.h"
#include "jpeg/jfif_bit_reader.h"
#include "jpeg/jfif_huffman_table.h"
#include "jpeg/jfif_input.h"

namespace pdfcodecs {

class JfifFastBits {
 public:
  explicit JfifFastBits(const DJFIFInput& in)
      : bits_(in.bitBuffer),
        count_(in.bitCount),
        start_(in.buffer + in.bufferNext),
        next_(start_),
        end_(in.buffer + in.bufferLength) {}

  // At least 33 bits held (a code and its extra bits): false when that needs bytes near the
  // buffer end or past a marker.
  bool Refill() {
    if (count_ > 32) return true;
    if (end_ - next_ >= 8) {
      const uint64_t word = LoadBE64(next_);
      // No 0xFF among the eight bytes: take as many whole ones as fit.
      if ((((~word) - 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0) {
        const int32_t n = (64 - count_) >> 3 > 7 ? 7 : (64 - count_) >> 3;
        bits_ = (bits_ << (8 * n)) | (word >> (64 - 8 * n));
        count_ += 8 * n;
        next_ += n;
        return true;
      }
    }
    while (count_ <= 32) {
      if (end_ - next_ < 2) return false;
      const uint8_t b = next_[0];
      if (b == 0xFF) {
        if (next_[1] != 0) return false;
        next_ += 2;
      } else {
        next_ += 1;
      }
      bits_ = (bits_ << 8) | b;
      count_ += 8;
    }
    return true;
  }
  uint32_t Peek16() const { return static_cast<uint32_t>(bits_ >> (count_ - 16)) & 0xFFFF; }
  uint32_t PeekCombined() const {
    return static_cast<uint32_t>(bits_ >> (count_ - kJfifHuffCombinedBits)) &
           ((1u << kJfifHuffCombinedBits) - 1);
  }
  void Drop(int32_t n) { count_ -= n; }
  void Undrop(int32_t n) { count_ += n; }
  int32_t Take(int32_t n) {
    count_ -= n;
    return static_cast<int32_t>((bits_ >> count_) & ((uint64_t{1} << n) - 1));
  }
  void CommitTo(DJFIFInput& in) const {
    const uint32_t used = static_cast<uint32_t>(next_ - start_);
    in.bitBuffer = bits_;
    in.bitCount = count_;
    in.bufferNext += used;
    in.position += used;
  }

 private:
  uint64_t bits_;
  int32_t count_;
  const uint8_t* start_;
  const uint8_t* next_;
  const uint8_t* end_;
};

// One DC difference or AC run/size with its value: the combined look-up where the code and
// its extra bits fit it, else Decode and the extra bits apart. `Ac` picks the reading of the
// symbol. False for a code that is not in the table or a DC category above 16.
template <bool kAc>
inline bool JfifNextSymbol(JfifFastBits& bits, const JfifHuffmanTable& table, int32_t* symbol,
                           int32_t* value) {
  const uint32_t window = bits.PeekCombined();
  const uint32_t e = kAc ? table.CombinedAc(window) : table.CombinedDc(window);
  if (e & kJfifCombinedWithValue) {
    bits.Drop(static_cast<int32_t>(e & kJfifCombinedLengthMask));
    *symbol = static_cast<int32_t>(e >> 8 & 0xFF);
    *value = static_cast<int32_t>(e) >> 16;
    return true;
  }
  const JfifHuffmanCode code = table.Decode(bits.Peek16());
  const int32_t extra = kAc ? code.value & 15 : code.value;
  if (code.value < 0 || extra > kJfifMaxReceive) return false;
  bits.Drop(code.length);
  *symbol = code.value;
  *value = JfifExtend(bits.Take(extra), extra);
  return true;
}

// Whether the fast path may start: no marker met or pending, no bytes in the carry.
inline bool JfifFastPathOpen(const DJFIFInput& in) {
  return in.markerState == kJfifNoMarker && in.carryNext == in.carryFill;
}

}  // namespace pdfcodecs

#endif
