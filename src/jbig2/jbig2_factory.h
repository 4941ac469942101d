// The one place where a segment header becomes the object of its kind.
#ifndef PDFC_JBIG2_JBIG2_FACTORY_H
#define PDFC_JBIG2_JBIG2_FACTORY_H

#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

// The segment object for the header's type (a plain segment for kinds without decoding),
// or null when memory runs out.
Jbig2Segment* CreateJbig2Segment(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header);

}  // namespace pdfcodecs

#endif
