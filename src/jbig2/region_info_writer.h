// The region segment information every region segment's data starts with, as written.
#ifndef PDFC_JBIG2_REGION_INFO_WRITER_H
#define PDFC_JBIG2_REGION_INFO_WRITER_H

#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"

namespace pdfcodecs {

// Width, height, x, y (4 bytes each, big-endian) and the flags byte with the external
// combination operator. False when the buffer cannot grow.
inline bool Jbig2WriteRegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                                 uint8_t combinationOperator, Jbig2OutBuffer* out) {
  return out->PutBE(width, 4) && out->PutBE(height, 4) && out->PutBE(x, 4) && out->PutBE(y, 4) &&
         out->Put(combinationOperator);
}

}  // namespace pdfcodecs

#endif
