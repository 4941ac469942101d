// Fax parameters from the first bytes of a fuzz input, shared by the CCITT fuzz targets.
#ifndef PDFC_FUZZ_CCITT_FUZZ_PARAMS_H
#define PDFC_FUZZ_CCITT_FUZZ_PARAMS_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs_fuzz {

// Wide enough for the extended make-up codes; the output per coded bit stays bounded.
constexpr uint32_t kMaxFaxWidth = 3000;

// Byte 0: K (bits 0-1: 0 -> 0, 1 -> -1, else 1..), EndOfLine (bit 2), BlackIs1 (bit 3),
// EncodedByteAlign or its wider forms (bits 6-7); bytes 1-2: the width.
struct FaxParams {
  int32_t k = 0;
  bool endOfLine = false;
  bool blackIs1 = false;
  uint32_t codedAlign = 0;  // 0, 8, 16 or 32
  uint32_t width = 1;
};

constexpr size_t kFaxParamBytes = 3;

inline FaxParams ReadFaxParams(const uint8_t* data) {
  FaxParams p;
  const uint32_t kBits = data[0] & 3;
  p.k = kBits == 0 ? 0 : kBits == 1 ? -1 : static_cast<int32_t>(kBits - 1);
  p.endOfLine = (data[0] & 4) != 0;
  p.blackIs1 = (data[0] & 8) != 0;
  const uint32_t align = data[0] >> 6;
  p.codedAlign = align ? 4u << align : 0;
  p.width = 1 + (static_cast<uint32_t>(data[1]) << 8 | data[2]) % kMaxFaxWidth;
  return p;
}

}  // namespace pdfcodecs_fuzz

#endif
