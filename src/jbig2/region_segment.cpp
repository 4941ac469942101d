#include "jbig2/region_segment.h"

#include <utility>

#include "jbig2/jbig2_page.h"

namespace pdfcodecs {

Jbig2RegionInfo ReadRegionInfo(const uint8_t* data, size_t size) {
  Jbig2RegionInfo info;
  info.width = Jbig2ReadBE(data, size, 0, 4);
  info.height = Jbig2ReadBE(data, size, 4, 4);
  info.x = Jbig2ReadBE(data, size, 8, 4);
  info.y = Jbig2ReadBE(data, size, 12, 4);
  info.flags = static_cast<uint8_t>(Jbig2ReadBE(data, size, 16, 1));
  return info;
}

const DJBig2Image* Jbig2RegionSegment::RegionBitmap() const {
  return hasRegion_ ? &region_.image() : nullptr;
}

void Jbig2RegionSegment::Place(Jbig2Page* page, const Jbig2RegionInfo& info, Jbig2Bitmap&& region) {
  if (DrawsOnPage()) {
    // Only onto its own page, whoever asked for it.
    if (page && page->number == this->page())
      page->Compose(region.image(), info.x, info.y, info.combinationOperator());
    return;
  }
  region_ = std::move(region);
  hasRegion_ = true;
}

}  // namespace pdfcodecs
