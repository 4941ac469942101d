// Colour channels packed into 16- and 32-bit pixels under red, green and blue masks.
#ifndef PDFC_RASTER_BIT_FIELDS_H
#define PDFC_RASTER_BIT_FIELDS_H

#include <cstdint>

namespace pdfcodecs {

constexpr uint32_t kRed = 0;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kBlue = 2;

// The masks of a 16-bit pixel when the file gives none: 5 bits each.
constexpr uint32_t kDefault16Masks[3] = {0x7C00, 0x03E0, 0x001F};

// The masks in force: `masks` under bit-field compression when given, else the defaults.
const uint32_t* MasksFor16(uint32_t compression, const uint32_t* masks);

// The memory decoder's rule: the fields are taken as contiguous by their bit counts, blue
// lowest, and a field of n bits becomes ((field + 1) << (8 - n)) - 1, so a 5-bit 0 is 7.
class CountedFields {
 public:
  explicit CountedFields(const uint32_t masks[3]);
  // Blue, green, red of pixel `v`.
  void Store(uint32_t v, uint8_t* bgr) const {
    for (uint32_t c = 0; c < 3; ++c) bgr[2 - c] = Channel(c, v);
  }

 private:
  uint8_t Channel(uint32_t c, uint32_t v) const;

  uint32_t mask_[3];
  uint32_t shift_[3];  // by the counts of the fields below, not the mask's own position
  uint32_t bits_[3];
};

// The stream decoder's rule: each field is shifted down from its lowest mask bit and scaled
// to 8 bits (value x 255 / (2^n - 1) through a table up to 8 bits, a shift above); a zero
// mask gives 0. A mask with holes can hold values above 2^n - 1: they saturate at 255.
class ScaledFields {
 public:
  static constexpr uint32_t kTableBytes = 3 * 256;
  // `table` holds kTableBytes bytes and outlives this object.
  ScaledFields(const uint32_t masks[3], uint8_t* table);
  uint8_t Channel(uint32_t c, uint32_t v) const {
    if (!mask_[c]) return 0;
    const uint32_t value = (v & mask_[c]) >> shift_[c];
    if (bits_[c] > 8) {
      const uint32_t down = value >> (bits_[c] - 8);
      return down > 255 ? 255 : static_cast<uint8_t>(down);
    }
    return table_[c * 256 + (value > 255 ? 255 : value)];
  }

 private:
  uint32_t mask_[3];
  uint32_t shift_[3];
  uint32_t bits_[3];
  const uint8_t* table_;
};

}  // namespace pdfcodecs

#endif
