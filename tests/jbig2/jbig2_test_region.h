// A region segment kind for the tests only: its data is the region segment information
// followed by the region's rows, uncompressed ((width + 7) / 8 bytes each). It lets the
// page machinery be tested apart from any coding procedure.
#ifndef PDFC_TESTS_JBIG2_JBIG2_TEST_REGION_H
#define PDFC_TESTS_JBIG2_JBIG2_TEST_REGION_H

#include <algorithm>
#include <cstring>
#include <utility>

#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/region_segment.h"

namespace pdfcodecs_test {

class RawRegion : public pdfcodecs::Jbig2RegionSegment {
 public:
  using Jbig2RegionSegment::Jbig2RegionSegment;
  int decodes = 0;

 protected:
  int32_t Decode(pdfcodecs::Jbig2Page* page) override {
    ++decodes;
    const pdfcodecs::Jbig2RegionInfo info = pdfcodecs::ReadRegionInfo(data(), received());
    const int32_t referred = ProcessReferred(page);
    if (referred < 0) return referred;
    pdfcodecs::Jbig2Bitmap region;
    if (region.Create(info.width, info.height) < 0) return -1;
    const size_t rowBytes = (size_t{info.width} + 7) / 8;
    size_t at = pdfcodecs::kJbig2RegionInfoSize;
    for (uint32_t y = 0; y < info.height && at < received(); ++y, at += rowBytes)
      std::memcpy(region.Row(y), data() + at, std::min(rowBytes, received() - at));
    Place(page, info, std::move(region));
    return 0;
  }
};

// Puts a RawRegion in place of the segment at `index` (parsed as a plain segment), with
// the same header and data.
inline RawRegion* AdoptAsRawRegion(pdfcodecs::Jbig2DecoderState* state, size_t index) {
  pdfcodecs::Jbig2Segment* old = state->segments[index];
  pdfcodecs::Jbig2SegmentHeader header;
  header.number = old->number();
  header.flags = old->flags();
  header.page = old->page();
  header.dataLength = old->dataLength();
  for (uint32_t r : old->referred()) header.referred.Push(r);
  RawRegion* raw = new RawRegion(state, std::move(header));
  raw->ReceiveData(old->data(), old->received());
  raw->setPosition(index);
  delete old;
  state->segments[index] = raw;
  return raw;
}

}  // namespace pdfcodecs_test

#endif
