// `pdfcodecs info` on a JPEG stream: what its headers say, read by the library's own
// decoder in header mode.
#ifndef PDFC_TOOLS_JPEG_INFO_H
#define PDFC_TOOLS_JPEG_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

// Whether `data` begins like a JPEG stream (its SOI marker).
bool LooksLikeJpeg(std::vector<uint8_t>& data);
// Prints the frame type, precision, size, components with their sampling, colour space,
// resolution and Adobe marker of the JPEG stream in `data`, read from `name`; the exit
// status.
int PrintJpegInfo(const std::string& name, std::vector<uint8_t>& data);

}  // namespace pdfcodecs_tool

#endif
