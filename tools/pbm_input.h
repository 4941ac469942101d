// PBM (P4), PGM (P5) and PPM (P6) files as encoder input: the header read, the geometry
// taken from it.
#ifndef PDFC_TOOLS_PBM_INPUT_H
#define PDFC_TOOLS_PBM_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfcodecs_tool {

// The header may hold comments; longer ones than this are refused.
constexpr size_t kMaxPbmHeader = 4096;

struct PbmHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t dataOffset = 0;  // the first byte of the rows
  uint32_t RowBytes() const { return (width + 7) / 8; }
};

// Whether `data` starts as a binary PBM file does: "P4" and white space.
bool LooksLikePbm(const uint8_t* data, size_t size);
// Reads the header from the first `size` bytes of the file; false with why.
bool ReadPbmHeader(const uint8_t* data, size_t size, PbmHeader* header, std::string* why);

// A PGM or PPM header of 8-bit samples.
struct PixmapHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;  // 1 (P5) or 3 (P6)
  size_t dataOffset = 0;
};

// Whether `data` starts as a binary PGM or PPM file does: "P5" or "P6" and white space.
bool LooksLikePixmap(const uint8_t* data, size_t size);
// Reads the header (maxval 255 only) from the first `size` bytes; false with why.
bool ReadPixmapHeader(const uint8_t* data, size_t size, PixmapHeader* header, std::string* why);

}  // namespace pdfcodecs_tool

#endif
