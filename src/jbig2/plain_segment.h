// Segments with nothing to decode: end of page, end of file, profiles, extensions and
// kinds the decoder does not know. Their data is received and kept.
#ifndef PDFC_JBIG2_PLAIN_SEGMENT_H
#define PDFC_JBIG2_PLAIN_SEGMENT_H

#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2PlainSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

 protected:
  int32_t Decode(Jbig2Page*) override { return 0; }
  bool KeepsData() const override { return true; }
};

}  // namespace pdfcodecs

#endif
