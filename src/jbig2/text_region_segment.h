// The text region segment (intermediate, immediate, immediate lossless): instances of the
// symbols its referred-to symbol dictionaries export, placed and composed into a region.
#ifndef PDFC_JBIG2_TEXT_REGION_SEGMENT_H
#define PDFC_JBIG2_TEXT_REGION_SEGMENT_H

#include "jbig2/region_segment.h"

namespace pdfcodecs {

class Jbig2TextRegionSegment : public Jbig2RegionSegment {
 public:
  using Jbig2RegionSegment::Jbig2RegionSegment;

  // The region, its coding, instance count, strips and placement.
  void Describe(DJbig2SegmentFields* fields) const override;

 protected:
  // -1 for a referred-to segment that fails, no symbols, a reserved or missing table, a
  // symbol ID table that does not build, a region bitmap that cannot be had, or broken
  // instance data (what was decoded up to there is still placed).
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
