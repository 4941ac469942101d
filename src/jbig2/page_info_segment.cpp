#include "jbig2/page_info_segment.h"

#include "jbig2/jbig2_page.h"

namespace pdfcodecs {

int32_t Jbig2PageInfoSegment::Decode(Jbig2Page* page) {
  // The first page information of a page describes it; a later one would change the
  // page's size under its bitmap, and changes nothing.
  if (!page || page->number != this->page() || page->width != 0) return 0;
  const uint8_t* d = data();
  const size_t n = received();
  page->width = Jbig2ReadBE(d, n, 0, 4);
  page->height = Jbig2ReadBE(d, n, 4, 4);
  page->xResolution = Jbig2ReadBE(d, n, 8, 4);
  page->yResolution = Jbig2ReadBE(d, n, 12, 4);
  const uint8_t flags = static_cast<uint8_t>(Jbig2ReadBE(d, n, 16, 1));
  page->flags = flags;
  page->mayContainRefinements = flags & 0x02;
  page->defaultPixel = (flags >> 2) & 1;
  page->defaultOperator = (flags >> 3) & 3;
  page->operatorOverridden = flags & 0x40;
  const uint32_t striping = Jbig2ReadBE(d, n, 17, 2);
  page->maxStripeSize = static_cast<uint16_t>(striping & 0x7FFF);
  page->striped = (striping & 0x8000) || page->height == kJbig2UnknownHeight;
  return 0;
}

}  // namespace pdfcodecs
