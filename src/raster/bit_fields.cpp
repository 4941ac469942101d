/*
 * Prepares colour masks for turning packed pixels into 8-bit channels. One class takes its shifts
 * from the masks' bit counts and computes each channel on demand. The other shifts by the lowest
 * set bit and fills the caller's table once, for its inline lookup to read.
 */
#include "raster/bit_fields.h"

#include "pdfcodecs/raster.h"

namespace pdfcodecs {
namespace {

uint32_t BitCount(uint32_t v) {
  return static_cast<uint32_t>(__builtin_popcount(v));
}

uint32_t LowestBit(uint32_t v) {
  // __builtin_ctz is undefined for 0.
  return v ? static_cast<uint32_t>(__builtin_ctz(v)) : 0;
}

}  // namespace

const uint32_t* MasksFor16(uint32_t compression, const uint32_t* masks) {
  return compression == kBmpBitFields && masks ? masks : kDefault16Masks;
}

CountedFields::CountedFields(const uint32_t masks[3]) {
  for (uint32_t c = 0; c < 3; ++c) {
    mask_[c] = masks[c];
    bits_[c] = BitCount(masks[c]);
  }
  shift_[kBlue] = 0;
  shift_[kGreen] = bits_[kBlue];
  shift_[kRed] = bits_[kBlue] + bits_[kGreen];
}

uint8_t CountedFields::Channel(uint32_t c, uint32_t v) const {
  // Up to 48 bits: a 32-bit field shifted left by as much as 8.
  const uint64_t field = shift_[c] < 32 ? (v & mask_[c]) >> shift_[c] : 0;
  // A 5-bit 31 gives (32 << 3) - 1 = 255.
  const uint64_t scaled =
      bits_[c] <= 8 ? (field + 1) << (8 - bits_[c]) : (field + 1) >> (bits_[c] - 8);
  return static_cast<uint8_t>(scaled - 1);
}

ScaledFields::ScaledFields(const uint32_t masks[3], uint8_t* table) : table_(table) {
  for (uint32_t c = 0; c < 3; ++c) {
    mask_[c] = masks[c];
    shift_[c] = LowestBit(masks[c]);
    bits_[c] = BitCount(masks[c]);
    // Channel never reads this part of the table: a zero mask returns early and a wider field is
    // shifted down.
    if (bits_[c] == 0 || bits_[c] > 8) continue;
    const uint32_t top = (1u << bits_[c]) - 1;
    for (uint32_t value = 0; value < 256; ++value) {
      const uint32_t scaled = value * 255 / top;
      table[c * 256 + value] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
    }
  }
}

}  // namespace pdfcodecs
