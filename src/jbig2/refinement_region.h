// Generic refinement region decoding of JBIG2 (ITU-T T.88 6.3): a bitmap coded against a
// reference bitmap, with templates 0 and 1, AT pixels and typical prediction.
#ifndef PDFC_JBIG2_REFINEMENT_REGION_H
#define PDFC_JBIG2_REFINEMENT_REGION_H

#include <cstddef>
#include <cstdint>

#include "jbig2/mq_decoder.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

struct RefinementRegionParams {
  uint8_t GRTEMPLATE = 0;
  bool TPGRON = false;
  // Pixel (x, y) of the region is refined from pixel (x - DX, y - DY) of the reference;
  // reference pixels outside it count as 0.
  const DJBig2Image* GRREFERENCE = nullptr;
  int32_t GRREFERENCEDX = 0, GRREFERENCEDY = 0;
  // Template 0's AT pixels: (x, y) on the region (y <= 0, left of x on its own row; pixels
  // not yet decoded count as 0), then (x, y) on the reference, any offset.
  int8_t GRAT[4] = {};
};

// Context bytes of a template (0 for an unknown template).
constexpr size_t RefinementContextCount(uint8_t grTemplate) {
  return grTemplate == 0 ? 8192 : grTemplate == 1 ? 1024 : 0;
}

// Decodes into `bitmap` (already created) with caller-held contexts and decoder: 0, or -1
// for an unknown template, a missing reference or a bitmap without data.
int32_t DecodeRefinementArith(const RefinementRegionParams& p, uint8_t* contexts,
                              Jbig2MqDecoder* mq, DJBig2Image* bitmap);

}  // namespace pdfcodecs

#endif
