// `pdfcodecs info` on a JPEG stream: what its headers say, read by the library's own
// decoder in header mode.
#ifndef PDFC_TOOLS_JPEG_INFO_H
#define PDFC_TOOLS_JPEG_INFO_H

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jpeg_color_space.h"

namespace pdfcodecs_tool {

// DCT_GetStreamInfo or J2K_GetStreamInfo.
using StreamInfoFunction = int32_t (*)(pdfcodecs::DSIO* in, int64_t offset, uint32_t& width,
                                       uint32_t& height, uint32_t& components, uint32_t& bits,
                                       pdfcodecs::JPEG_COLOR_SPACE& space);
// What the function reads of the headers in `data`: "W x H, N components, B bits, colour
// space S", or that it refused them.
std::string StreamInfoText(StreamInfoFunction info, std::vector<uint8_t>& data);

// Whether `data` begins like a JPEG stream (its SOI marker).
bool LooksLikeJpeg(std::vector<uint8_t>& data);
// The sample precision of the stream's frame header, 0 when the headers end before it.
uint32_t JpegFramePrecision(std::vector<uint8_t>& data);
// Prints the frame type, precision, size, components with their sampling, colour space,
// resolution and Adobe marker of the JPEG stream in `data`, read from `name`; the exit
// status.
int PrintJpegInfo(const std::string& name, std::vector<uint8_t>& data);

}  // namespace pdfcodecs_tool

#endif
