// The tool's DCTDecode row with --decoder=jfif: the library's own JPEG decoder fed the input
// in chunks, its rows written as they come. Raw output is the component samples as the
// decoder writes them (frame order, one byte each); pictures show them as RGB or grey.
#ifndef PDFC_TOOLS_JFIF_ENTRIES_H
#define PDFC_TOOLS_JFIF_ENTRIES_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jfif.h"

namespace pdfcodecs_tool {

// The samples; a warning with `note` when the data ends early, a failure with it when the
// decoder stops (what it wrote before stays written).
int32_t JfifDecodeNoting(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s, std::string* note);
int32_t JfifDecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                        const Settings& s);
// The pixels of a picture: RGB or grey rows of the image's width.
int32_t JfifDecodeShaping(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                          const Settings& s, PictureShape* shape, std::string* note);
// Before any output: that the input begins like a JPEG stream.
int32_t JfifCheckInput(Command direction, const Settings& s, pdfcodecs::DSIO* in, int64_t length,
                       int64_t start, std::string* why);
// Why the decoder cannot give meaningful samples of the frame it has read (arithmetic
// coding, lossless, 12-bit samples, no height); empty when it can.
std::string JfifFrameRefusal(pdfcodecs::DJFIFDecoder& d);

}  // namespace pdfcodecs_tool

#endif
