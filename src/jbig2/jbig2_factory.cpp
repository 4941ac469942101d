/*
 * Turns a parsed segment header into an object of the class that handles its type. The switch
 * picks the class, and a small template allocates it, handing over the owner and the header. The
 * caller gets a base class pointer and needs no knowledge of the concrete classes.
 */
#include "jbig2/jbig2_factory.h"

#include <utility>

#include "jbig2/end_of_stripe_segment.h"
#include "jbig2/generic_region_segment.h"
#include "jbig2/halftone_region_segment.h"
#include "jbig2/page_info_segment.h"
#include "jbig2/pattern_dict_segment.h"
#include "jbig2/plain_segment.h"
#include "jbig2/refinement_region_segment.h"
#include "jbig2/symbol_dict_segment.h"
#include "jbig2/tables_segment.h"
#include "jbig2/text_region_segment.h"

namespace pdfcodecs {
namespace {

// `Kind` must derive from Jbig2Segment and be constructible from the owner and a header. The
// header travels by reference up to that constructor, so the type can still be read before it.
template <class Kind>
Jbig2Segment* Make(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header) {
  return new Kind(owner, std::move(header));
}

}  // namespace

Jbig2Segment* CreateJbig2Segment(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header) {
  switch (header.type()) {
    case kJbig2SymbolDictionary:
      return Make<Jbig2SymbolDictSegment>(owner, std::move(header));
    // The intermediate, immediate and lossless forms of a region share one class; the type that
    // tells them apart goes along in the header.
    case kJbig2IntermediateTextRegion:
    case kJbig2ImmediateTextRegion:
    case kJbig2ImmediateLosslessTextRegion:
      return Make<Jbig2TextRegionSegment>(owner, std::move(header));
    case kJbig2PatternDictionary:
      return Make<Jbig2PatternDictSegment>(owner, std::move(header));
    case kJbig2IntermediateHalftoneRegion:
    case kJbig2ImmediateHalftoneRegion:
    case kJbig2ImmediateLosslessHalftoneRegion:
      return Make<Jbig2HalftoneRegionSegment>(owner, std::move(header));
    case kJbig2IntermediateGenericRegion:
    case kJbig2ImmediateGenericRegion:
    case kJbig2ImmediateLosslessGenericRegion:
      return Make<Jbig2GenericRegionSegment>(owner, std::move(header));
    case kJbig2IntermediateRefinementRegion:
    case kJbig2ImmediateRefinementRegion:
    case kJbig2ImmediateLosslessRefinementRegion:
      return Make<Jbig2RefinementRegionSegment>(owner, std::move(header));
    case kJbig2PageInformation:
      return Make<Jbig2PageInfoSegment>(owner, std::move(header));
    case kJbig2EndOfStripe:
      return Make<Jbig2EndOfStripeSegment>(owner, std::move(header));
    case kJbig2Tables:
      return Make<Jbig2TablesSegment>(owner, std::move(header));
    default:  // end of page, end of file, profiles, extension and unknown kinds
      // An unlisted type still gets an object, so a null result does not mean an unknown kind.
      return Make<Jbig2PlainSegment>(owner, std::move(header));
  }
}

}  // namespace pdfcodecs
