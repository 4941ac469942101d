// The end of stripe segment: the last row of a stripe, which gives a page of unknown
// height its height.
#ifndef PDFC_JBIG2_END_OF_STRIPE_SEGMENT_H
#define PDFC_JBIG2_END_OF_STRIPE_SEGMENT_H

#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2EndOfStripeSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

 protected:
  // On a page still of unknown height: -1 for a row beyond the limit, else the page's
  // last stripe row grows to it.
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
