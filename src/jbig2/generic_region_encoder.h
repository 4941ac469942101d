// Generic region encoding as both encoders write it: arithmetic coding with template 0 and
// its nominal AT pixels, no typical prediction, pixels outside the bitmap (and the bits
// after a row's last pixel) counting as 0.
#ifndef PDFC_JBIG2_GENERIC_REGION_ENCODER_H
#define PDFC_JBIG2_GENERIC_REGION_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/mq_encoder.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// The context bytes template 0 uses.
constexpr size_t kJbig2Template0Contexts = 65536;
// The nominal AT pixels of template 0 as the segment data gives them (signed bytes).
constexpr int8_t kJbig2Template0NominalAt[8] = {3, -1, -3, -1, 2, -2, -2, -2};

// Codes every pixel of `bitmap` with `mq` and caller-held contexts (kJbig2Template0Contexts
// bytes), so that a symbol dictionary can share them between its bitmaps. No flush. 0, or
// kErrNoMemory (nothing coded).
int32_t EncodeGenericTemplate0(const DJBig2Image& bitmap, uint8_t* contexts, Jbig2MqEncoder* mq);

// The coded bitmap of a region of its own (fresh contexts, flushed, ending 0xFF 0xAC),
// appended to `out`: 0, or kErrNoMemory.
int32_t EncodeGenericRegion(const DJBig2Image& bitmap, Jbig2OutBuffer* out);

// The data of an immediate generic region segment showing `bitmap` at (x, y): region
// information (operator OR), flags 0, the nominal AT pixels, the coded bitmap. 0, or
// kErrNoMemory.
int32_t Jbig2WriteGenericRegionData(const DJBig2Image& bitmap, uint32_t x, uint32_t y,
                                    Jbig2OutBuffer* out);

}  // namespace pdfcodecs

#endif
