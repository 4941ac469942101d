// The tool's JPXDecode row: J2K_Decode, its rows as PDF's decoded stream (R, G, B, grey, or
// 1-bit rows) or as a picture; encoding with the codec class as J2K_Encode does (a code
// stream) or, with --jp2, in its JP2 form.
#ifndef PDFC_TOOLS_JPX_ENTRIES_H
#define PDFC_TOOLS_JPX_ENTRIES_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

int32_t JpxDecodeNoting(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                        const Settings& s, std::string* note);
int32_t JpxDecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);
int32_t JpxDecodeShaping(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s, PictureShape* shape, std::string* note);
int32_t JpxEncodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);
// Before any output: a JP2 file or code stream to decode, or rows to encode.
int32_t JpxCheckInput(Command direction, const Settings& s, pdfcodecs::DSIO* in, int64_t length,
                      int64_t start, std::string* why);

}  // namespace pdfcodecs_tool

#endif
