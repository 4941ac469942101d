/*
 * Records stripe ends for pages whose height is still unknown.
 */
#include "jbig2/end_of_stripe_segment.h"

#include <algorithm>

#include "jbig2/jbig2_page.h"

namespace pdfcodecs {

int32_t Jbig2EndOfStripeSegment::Decode(Jbig2Page* page) {
  // Other pages ignore the segment without an error.
  if (!page || page->number != this->page() || page->height != kJbig2UnknownHeight) return 0;
  const uint32_t endRow = Jbig2ReadBE(data(), received(), 0, 4);
  if (endRow > kJbig2MaxStripeEndRow) return -1;
  // An earlier row never shrinks it.
  page->lastStripeRow = std::max(page->lastStripeRow, endRow);
  return 0;
}

}  // namespace pdfcodecs
