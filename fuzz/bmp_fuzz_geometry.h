// The first bytes of a bitmap fuzz input chosen as geometry, compression, masks and flags; the
// rest is the pixel data.
#ifndef PDFC_FUZZ_BMP_FUZZ_GEOMETRY_H
#define PDFC_FUZZ_BMP_FUZZ_GEOMETRY_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/raster.h"

namespace pdfcodecs_fuzz {

constexpr size_t kBmpFuzzHeader = 20;
constexpr size_t kMaxBmpFuzzData = 1 << 18;

//   0  depth: 1, 4, 8, 16, 24, 32, or the unsupported 2
//   1  compression (bits 0-1); masks (bits 2-3): none, 5-5-5, 8-8-8, bytes 8-19
//   2  width 0..63          3  height 0..31
//   4  stride: the stored row plus -4..3 bytes; bit 7 stores rows top first
//   5  flags: bit 0 expand, bit 1 palette, bits 2-3 frame-buffer depth, bits 4-7 alpha
//   6  frame-buffer width: the image's -8..7     7  frame-buffer height: the image's -4..3
struct BmpFuzzGeometry {
  uint32_t bitsPerPixel;
  uint32_t compression;
  uint32_t width;
  uint32_t height;
  int32_t stride;
  uint32_t masks[3];
  bool hasMasks;
  uint32_t flags;
  bool palette;
  uint32_t frameBits;
  uint32_t frameWidth;
  uint32_t frameHeight;
};

inline uint32_t FuzzWord(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t AtLeastZero(int64_t v) {
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

inline BmpFuzzGeometry ReadBmpFuzzGeometry(const uint8_t* h) {
  static constexpr uint32_t kDepths[] = {1, 4, 8, 16, 24, 32, 2};
  static constexpr uint32_t kFrameBits[] = {1, 8, 24, 32};
  static constexpr uint32_t kMasks[2][3] = {{0x7C00, 0x03E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF}};
  BmpFuzzGeometry g{};
  g.bitsPerPixel = kDepths[h[0] % 7];
  g.compression = h[1] & 3;
  const uint32_t maskChoice = (h[1] >> 2) & 3;
  g.hasMasks = maskChoice != 0;
  for (int c = 0; c < 3; ++c)
    g.masks[c] = maskChoice == 3 ? FuzzWord(h + 8 + 4 * c)
                 : maskChoice    ? kMasks[maskChoice - 1][c]
                                 : 0;
  g.width = h[2] % 64;
  g.height = h[3] % 32;
  const int64_t row = (int64_t{g.width} * g.bitsPerPixel + 31) / 32 * 4;
  const int64_t stride = row + (h[4] & 7) - 4;
  g.stride = static_cast<int32_t>((h[4] & 0x80) ? -stride : stride);
  g.flags = (h[5] & 1) | static_cast<uint32_t>(h[5] >> 4) << 28;
  g.palette = h[5] & 2;
  g.frameBits = kFrameBits[(h[5] >> 2) & 3];
  g.frameWidth = AtLeastZero(int64_t{g.width} + (h[6] & 15) - 8);
  g.frameHeight = AtLeastZero(int64_t{g.height} + (h[7] & 7) - 4);
  return g;
}

// A palette of 256 distinct entries.
inline void FillFuzzPalette(pdfcodecs::RGBQUAD* palette) {
  for (uint32_t i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7),
                  0};
}

}  // namespace pdfcodecs_fuzz

#endif
