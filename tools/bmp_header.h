// The headers of a bitmap file: file header, info header (OS/2 core and 2.x, Windows
// BITMAPINFOHEADER, V2, V3, V4, V5), bit-field masks and palette.
#ifndef PDFC_TOOLS_BMP_HEADER_H
#define PDFC_TOOLS_BMP_HEADER_H

#include <cstdint>
#include <string>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/raster.h"

namespace pdfcodecs_tool {

// The most pixels a header may claim: the picture is held whole, 4 bytes a pixel (1 GiB),
// before it is written.
constexpr uint64_t kMaxBmpPixels = (uint64_t{1} << 30) / 4;

struct BmpHeader {
  uint32_t headerSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;  // rows stored top first (a negative height)
  uint32_t bitsPerPixel = 0;
  uint32_t compression = 0;
  bool hasMasks = false;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  uint32_t paletteEntries = 0;
  pdfcodecs::RGBQUAD palette[256] = {};  // the entries not in the file stay zero
  int64_t pixelOffset = 0;               // from the start of the file
  int32_t stride = 0;                    // bytes between stored rows, negative when top first

  // Bytes of uncompressed pixel data; 0 for run-length data, whose size is its own.
  int64_t PixelBytes() const;
};

// Reads the headers from the start of `in`; 0, or a result code with `why` in words
// (kErrFormat for a malformed or unsupported header, kErrLimits for a picture too large).
int32_t ReadBmpHeader(pdfcodecs::DSIO* in, BmpHeader* header, std::string* why);

}  // namespace pdfcodecs_tool

#endif
