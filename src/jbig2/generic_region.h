// Generic region decoding of JBIG2 (ITU-T T.88 6.2): arithmetic with templates 0-3, AT
// pixels, typical prediction and skipped pixels, or MMR through the CCITT decoder.
#ifndef PDFC_JBIG2_GENERIC_REGION_H
#define PDFC_JBIG2_GENERIC_REGION_H

#include <cstddef>
#include <cstdint>

#include "jbig2/mq_decoder.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

struct GenericRegionParams {
  bool MMR = false;
  uint8_t GBTEMPLATE = 0;
  bool TPGDON = false;
  bool USESKIP = false;
  const DJBig2Image* SKIP = nullptr;  // pixels set here are not coded and stay 0
  // AT pixel offsets as (x, y) pairs: four for template 0, one otherwise. y <= 0, and a
  // pixel on the row being decoded lies to the left; pixels not yet decoded count as 0.
  // Segments give signed bytes; a pattern dictionary's first x is -HDPW, down to -255.
  int16_t GBAT[8] = {};
};

// Context bytes the arithmetic decoding of a template uses (0 for an unknown template).
constexpr size_t GenericContextCount(uint8_t gbTemplate) {
  return gbTemplate == 0 ? 65536 : gbTemplate == 1 ? 8192 : gbTemplate <= 3 ? 1024 : 0;
}

// Decodes the region from `length` coded bytes into `bitmap` (already created, any size):
// 0, or -1 for an unknown template, a bitmap without data, or no memory for the contexts.
// Coded data that ends early is no error: arithmetic data reads on as 0xFF bytes, MMR rows
// after the end stay white.
int32_t DecodeGenericRegion(const GenericRegionParams& p, const uint8_t* data, size_t length,
                            DJBig2Image* bitmap);

// Arithmetic decoding with caller-held contexts (GenericContextCount(GBTEMPLATE) bytes) and
// decoder, so that dictionaries and halftone planes can share them. 0 or -1.
int32_t DecodeGenericArith(const GenericRegionParams& p, uint8_t* contexts, Jbig2MqDecoder* mq,
                           DJBig2Image* bitmap);

// MMR decoding (T.6 two-dimensional coding, 1 = black). With `consumed` the end-of-block
// code after the rows is read too and `*consumed` is the count of bytes up to the byte
// boundary after it, where the next block starts. 0 or -1.
int32_t DecodeGenericMmr(const uint8_t* data, size_t length, DJBig2Image* bitmap,
                         size_t* consumed = nullptr);

// The arithmetic decoding of any AT pixels, also where the nominal ones have the faster
// path; the tests hold the two against each other.
int32_t DecodeGenericArithAnyAt(const GenericRegionParams& p, uint8_t* contexts, Jbig2MqDecoder* mq,
                                DJBig2Image* bitmap);

}  // namespace pdfcodecs

#endif
