// The tool's LZW rows: decoding with EarlyChange, encoding with either early change.
#ifndef PDFC_TOOLS_LZW_ENTRIES_H
#define PDFC_TOOLS_LZW_ENTRIES_H

#include <cstdint>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

int32_t LzwDecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);
// EarlyChange 1 (the default) is LZWEncode; 0 runs LZW_Encoder, which can write both.
int32_t LzwEncodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                       const Settings& s);

}  // namespace pdfcodecs_tool

#endif
