// Decoded rows written as pictures: PNM (PBM, PGM, PPM, PAM) or PNG.
#ifndef PDFC_TOOLS_IMAGE_OUTPUT_H
#define PDFC_TOOLS_IMAGE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"
#include "predictor_rows.h"

namespace pdfcodecs_tool {

// Rows of `geometry.rowBytes` bytes in PDF sample order (1-bit: 0 is black); a short last
// row is padded with zeros.
struct Picture {
  RowGeometry geometry;
  const uint8_t* data = nullptr;
  size_t size = 0;

  int64_t Rows() const {
    return (static_cast<int64_t>(size) + geometry.rowBytes - 1) / geometry.rowBytes;
  }
};

// Writes all `len` bytes, in pieces a DSIO takes; a result code.
int32_t WriteAll(pdfcodecs::DSIO* out, const void* data, size_t len);

// Whether `format` can show pixels of this kind; false with why.
bool CanWritePicture(const RowGeometry& geometry, Format format, std::string* why);

// Write the picture; a result code (kErrFormat when it holds no row).
int32_t WritePnm(const Picture& picture, pdfcodecs::DSIO* out);
int32_t WritePng(const Picture& picture, pdfcodecs::DSIO* out);
int32_t WritePicture(const Picture& picture, Format format, pdfcodecs::DSIO* out);
// Writes the picture to `path` ("-": standard output); a result code, with *what saying
// what failed. A failed file keeps what was written (command_files.h).
int32_t WritePictureFile(const Picture& picture, Format format, const std::string& path,
                         std::string* what);
// Writes a PNG file; a result code, with *what saying what failed.
int32_t WritePngFile(const Picture& picture, const std::string& path, std::string* what);

}  // namespace pdfcodecs_tool

#endif
