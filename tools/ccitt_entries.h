// The tool's CCITTFaxDecode row: decoding with every PDF parameter, pictures of the decoded
// page, and encoding of raw rows or of a PBM file.
#ifndef PDFC_TOOLS_CCITT_ENTRIES_H
#define PDFC_TOOLS_CCITT_ENTRIES_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// PDF's default Columns for CCITTFaxDecode.
constexpr int32_t kFaxColumns = 1728;

int32_t CcittDecodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s);
// The same; when the decoder repaired damage, kWarnDamaged with `note` saying how much.
int32_t CcittDecodeNoting(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                          const Settings& s, std::string* note);
// Raw rows of Columns pixels (1 white, or 1 black with BlackIs1), each padded to a byte,
// Rows of them (0: as many as the input holds); or a PBM file, recognised by its P4 header.
int32_t CcittEncodeEntry(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start,
                         const Settings& s);
// The decoded page: one-bit rows of Columns pixels.
PictureShape CcittPicture(const Settings& s);
// Encoding: the rows the input holds against Columns and Rows, or the PBM header.
int32_t CcittCheckInput(Command direction, const Settings& s, pdfcodecs::DSIO* in, int64_t length,
                        int64_t start, std::string* why);

}  // namespace pdfcodecs_tool

#endif
