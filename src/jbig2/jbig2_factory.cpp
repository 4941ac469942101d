#include "jbig2/jbig2_factory.h"

#include <utility>

#include "jbig2/end_of_stripe_segment.h"
#include "jbig2/generic_region_segment.h"
#include "jbig2/page_info_segment.h"
#include "jbig2/plain_segment.h"

namespace pdfcodecs {
namespace {

template <class Kind>
Jbig2Segment* Make(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header) {
  return new Kind(owner, std::move(header));
}

}  // namespace

Jbig2Segment* CreateJbig2Segment(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header) {
  switch (header.type()) {
    case kJbig2IntermediateGenericRegion:
    case kJbig2ImmediateGenericRegion:
    case kJbig2ImmediateLosslessGenericRegion:
      return Make<Jbig2GenericRegionSegment>(owner, std::move(header));
    case kJbig2PageInformation:
      return Make<Jbig2PageInfoSegment>(owner, std::move(header));
    case kJbig2EndOfStripe:
      return Make<Jbig2EndOfStripeSegment>(owner, std::move(header));
    default:  // end of page, end of file, profiles, extension and unknown kinds
      return Make<Jbig2PlainSegment>(owner, std::move(header));
  }
}

}  // namespace pdfcodecs
