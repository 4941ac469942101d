// The tool's JBIG2Decode row: an embedded stream decoded as a PDF reader does, with the
// global segments from --JBIG2Globals=FILE, and pictures of the page; encoding of raw rows
// or of a PBM file.
#ifndef PDFC_TOOLS_JBIG2_ENTRIES_H
#define PDFC_TOOLS_JBIG2_ENTRIES_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// The filter's bytes: rows of (width + 7) / 8 bytes, 0 = black.
int32_t Jbig2DecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s);
// The same, saying the page's shape for a picture.
int32_t Jbig2DecodeShaping(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                           const Settings& s, PictureShape* shape, std::string* note);
// Encoding a page of raw rows (Columns pixels, 0 = black, Rows of them or as many as the
// input holds) or of a PBM file, by --mode, as an embedded stream or with --file a
// standalone JBIG2 file.
int32_t Jbig2EncodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s);
// Decoding: that the globals file can be read; encoding: the rows the input holds; both
// before any output is opened.
int32_t Jbig2CheckInput(Command direction, const Settings& s, pdfcodecs::DSIO* in, int64_t length,
                        int64_t start, std::string* why);

}  // namespace pdfcodecs_tool

#endif
