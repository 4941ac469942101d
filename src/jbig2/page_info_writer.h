// The page information segment's data as the encoders write it.
#ifndef PDFC_JBIG2_PAGE_INFO_WRITER_H
#define PDFC_JBIG2_PAGE_INFO_WRITER_H

#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"

namespace pdfcodecs {

// The page flag that says the page is eventually lossless.
constexpr uint8_t kJbig2PageLossless = 0x01;

// Width, height, X and Y resolution (4 bytes each), the page flags and striping 0: 19
// bytes. False when the buffer cannot grow.
inline bool Jbig2WritePageInfo(uint32_t width, uint32_t height, uint32_t xResolution,
                               uint32_t yResolution, uint8_t flags, Jbig2OutBuffer* out) {
  return out->PutBE(width, 4) && out->PutBE(height, 4) && out->PutBE(xResolution, 4) &&
         out->PutBE(yResolution, 4) && out->Put(flags) && out->PutBE(0, 2);
}

}  // namespace pdfcodecs

#endif
