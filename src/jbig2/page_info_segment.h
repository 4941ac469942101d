// The page information segment: the size, resolution, flags and striping of its page.
#ifndef PDFC_JBIG2_PAGE_INFO_SEGMENT_H
#define PDFC_JBIG2_PAGE_INFO_SEGMENT_H

#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2PageInfoSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

 protected:
  // Fills in the page record of its own page; missing bytes count as 0.
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
