// The tool's DCTDecode row: decoding with the library's libjpeg-based codec (or with
// --decoder=jfif its own decoder, jfif_entries.h), encoding with DCT_Encode. Raw output is
// the decoded stream a PDF reader gets: grey, R, G, B, or CMYK as stored, with
// ColorTransform (or, without it, the Adobe marker) deciding whether YCbCr and YCCK are
// converted. Pictures show RGB or grey.
#ifndef PDFC_TOOLS_DCT_ENTRIES_H
#define PDFC_TOOLS_DCT_ENTRIES_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// libjpeg's limit on each side of an image.
constexpr uint32_t kMaxJpegSide = 65500;

int32_t DctDecodeNoting(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                        const Settings& s, std::string* note);
int32_t DctDecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);
int32_t DctDecodeShaping(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s, PictureShape* shape, std::string* note);
int32_t DctEncodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);
// Before any output: a JPEG stream to decode, or rows to encode.
int32_t DctCheckInput(Command direction, const Settings& s, pdfcodecs::DSIO* in, int64_t length,
                      int64_t start, std::string* why);
// --ColorTransform needs the libjpeg-based decoder.
bool DctSupported(Command direction, const Settings& s, std::string* why);

}  // namespace pdfcodecs_tool

#endif
