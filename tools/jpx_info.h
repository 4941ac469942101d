// `pdfcodecs info` on JPEG 2000: a JP2 file's boxes, the code stream's size, components
// and tiles, the colour space, and what J2K_GetStreamInfo reports.
#ifndef PDFC_TOOLS_JPX_INFO_H
#define PDFC_TOOLS_JPX_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

// Whether `data` begins as a JP2 file (its signature box) or a code stream (SOC, SIZ).
bool LooksLikeJpx(const std::vector<uint8_t>& data);
// Prints what the headers of the JP2 file or code stream in `data`, read from `name`, say;
// the exit status.
int PrintJpxInfo(const std::string& name, std::vector<uint8_t>& data);

}  // namespace pdfcodecs_tool

#endif
