#include <cstdint>

#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Views of a row as a run of samples; Put keeps the value modulo the sample's range.
struct ByteSamples {
  uint8_t* row;
  uint32_t Get(uint64_t i) const { return row[i]; }
  void Put(uint64_t i, uint32_t v) const { row[i] = static_cast<uint8_t>(v); }
};

// Most significant byte first, as PDF stores them.
struct WordSamples {
  uint8_t* row;
  uint32_t Get(uint64_t i) const { return static_cast<uint32_t>(row[2 * i]) << 8 | row[2 * i + 1]; }
  void Put(uint64_t i, uint32_t v) const {
    row[2 * i] = static_cast<uint8_t>(v >> 8);
    row[2 * i + 1] = static_cast<uint8_t>(v);
  }
};

// Samples of 1, 2 or 4 bits, the first in the most significant bits of its byte; the bits
// of other samples are kept.
template <uint32_t Bits>
struct PackedSamples {
  static constexpr uint32_t kPerByte = 8 / Bits;
  static constexpr uint32_t kMask = (1u << Bits) - 1;
  uint8_t* row;
  static uint32_t Shift(uint64_t i) {
    return 8 - Bits - static_cast<uint32_t>(i % kPerByte) * Bits;
  }
  uint32_t Get(uint64_t i) const { return row[i / kPerByte] >> Shift(i) & kMask; }
  void Put(uint64_t i, uint32_t v) const {
    uint8_t& byte = row[i / kPerByte];
    byte = static_cast<uint8_t>((byte & ~(kMask << Shift(i))) | (v & kMask) << Shift(i));
  }
};

// Undoing runs left to right so that the left neighbour is already restored; applying
// runs right to left so that it is still the raw value.
template <class Samples>
void Difference(Samples s, uint64_t count, uint64_t colors, bool undo) {
  if (undo) {
    for (uint64_t i = colors; i < count; ++i) s.Put(i, s.Get(i) + s.Get(i - colors));
  } else {
    for (uint64_t i = count; i-- > colors;) s.Put(i, s.Get(i) - s.Get(i - colors));
  }
}

int32_t HorizontalDifferencing(uint32_t columns, uint32_t colors, uint8_t bitsPerComponent,
                               uint8_t* row, bool undo) {
  if (colors == 0) return kErrArgument;
  if (columns == 0) return kOk;
  if (!row) return kErrArgument;
  const uint64_t count = static_cast<uint64_t>(columns) * colors;
  switch (bitsPerComponent) {
    case 1:
      Difference(PackedSamples<1>{row}, count, colors, undo);
      return kOk;
    case 2:
      Difference(PackedSamples<2>{row}, count, colors, undo);
      return kOk;
    case 4:
      Difference(PackedSamples<4>{row}, count, colors, undo);
      return kOk;
    case 8:
      Difference(ByteSamples{row}, count, colors, undo);
      return kOk;
    case 16:
      Difference(WordSamples{row}, count, colors, undo);
      return kOk;
    default:
      return kErrArgument;
  }
}

}  // namespace

int32_t UnPredict_TIFF_row(uint32_t columns, uint32_t colors, uint8_t bitsPerComponent,
                           uint8_t* row) {
  return HorizontalDifferencing(columns, colors, bitsPerComponent, row, true);
}

int32_t Predict_TIFF_row(uint32_t columns, uint32_t colors, uint8_t bitsPerComponent,
                         uint8_t* row) {
  return HorizontalDifferencing(columns, colors, bitsPerComponent, row, false);
}

}  // namespace pdfcodecs
