// The generic refinement region segment (intermediate, immediate, immediate lossless): a
// region coded against a reference, the intermediate region it refers to or, without one,
// the page under it.
#ifndef PDFC_JBIG2_REFINEMENT_REGION_SEGMENT_H
#define PDFC_JBIG2_REFINEMENT_REGION_SEGMENT_H

#include "jbig2/region_segment.h"

namespace pdfcodecs {

class Jbig2RefinementRegionSegment : public Jbig2RegionSegment {
 public:
  using Jbig2RegionSegment::Jbig2RegionSegment;

 protected:
  // No coded data after the header, no reference to be had (neither a referred region nor
  // a page bitmap) or no memory: -1.
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
