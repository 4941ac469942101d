// DBlockData (declared with the public headers) and the one row copier that every linear
// output of the JFIF decoder goes through.
#ifndef PDFC_JPEG_BLOCK_DATA_H
#define PDFC_JPEG_BLOCK_DATA_H

#include <cstdint>

#include "pdfcodecs/block_data.h"

namespace pdfcodecs {

// Appends the rows *row up to `endRow` (exclusive; image row numbers, as in src.rect) of
// `src`, each from column `left` to `right` (exclusive), to the linear buffer `chunk`,
// beginning *offset bytes into row *row. *row and *offset follow the progress, so a full
// chunk is continued exactly at the next byte. kDone when the rows are all copied,
// kNeedOutput when the chunk fills first (or has no data). The caller keeps the columns and
// rows within src.rect.
int32_t JfifAppendRows(const DBlockData& src, int32_t left, int32_t right, int32_t endRow,
                       int32_t* row, uint32_t* offset, DBlockData& chunk);

}  // namespace pdfcodecs

#endif
