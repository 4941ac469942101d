/*
 * Reads the 17-byte region header, limits decoding work and routes finished bitmaps. A region type
 * either decodes into a bitmap of its own and hands it to Place, or asks Canvas for a target and
 * finishes with PlaceCanvas. Both ways end on the segment's own page for immediate regions and in
 * region_ for intermediate ones, where RegionBitmap lets later segments find it.
 */
#include "jbig2/region_segment.h"

#include <algorithm>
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

// Without a page bitmap only the slack of 16,777,216 pixels counts. A 1000 x 1000 page allows 16 x
// 1,000,000 more, 32,777,216 in all.
bool Jbig2WithinPageBound(const Jbig2Page* page, uint64_t pixels) {
  uint64_t pagePixels = 0;
  if (page && page->hasBitmap)
    pagePixels = uint64_t{page->bitmap.image().width} * page->bitmap.image().height;
  return pixels <= kJbig2PageBoundFactor * pagePixels + kJbig2PageBoundSlack;
}

void Jbig2RegionSegment::Describe(DJbig2SegmentFields* fields) const {
  // A short header leaves the fields as the caller set them, rather than reporting zeros.
  if (received() < kJbig2RegionInfoSize) return;
  const Jbig2RegionInfo info = ReadRegionInfo(data(), received());
  fields->region = true;
  fields->regionWidth = info.width;
  fields->regionHeight = info.height;
  fields->regionX = info.x;
  fields->regionY = info.y;
  fields->combinationOperator = info.combinationOperator();
}

const DJBig2Image* Jbig2RegionSegment::RegionBitmap() const {
  return hasRegion_ ? &region_.image() : nullptr;
}

bool Jbig2RegionSegment::ShownPart(const Jbig2Page* page, const Jbig2RegionInfo& info,
                                   uint32_t* width, uint32_t* height) const {
  *width = info.width;
  *height = info.height;
  if (!DrawsOnPage() || !page || !page->hasBitmap || page->number != this->page()) return true;
  const DJBig2Image& onPage = page->bitmap.image();
  // Testing the corner first keeps the subtractions below from wrapping. On a page 100 wide, a
  // region at x 90 with width 30 shows 10 columns.
  if (info.x >= onPage.width || info.y >= onPage.height) return false;
  *width = std::min(*width, onPage.width - info.x);
  *height = std::min(*height, onPage.height - info.y);
  return true;
}

void Jbig2RegionSegment::Place(Jbig2Page* page, const Jbig2RegionInfo& info, Jbig2Bitmap&& region) {
  if (DrawsOnPage()) {
    // Only onto its own page, whoever asked for it.
    if (page && page->number == this->page())
      page->Place(std::move(region), info.x, info.y, info.combinationOperator());
    return;
  }
  region_ = std::move(region);
  hasRegion_ = true;
}

DJBig2Image* Jbig2RegionSegment::Canvas(Jbig2Page* page, const Jbig2RegionInfo& info,
                                        uint32_t width, uint32_t height, Jbig2Bitmap* own) {
  if (DrawsOnPage() && page && page->number == this->page() &&
      page->TakenWhole(width, height, info.x, info.y, info.combinationOperator()))
    return &page->bitmap.image();
  return own->Create(width, height) < 0 ? nullptr : &own->image();
}

void Jbig2RegionSegment::PlaceCanvas(Jbig2Page* page, const Jbig2RegionInfo& info,
                                     DJBig2Image* canvas, Jbig2Bitmap&& own) {
  // The pointer tells which bitmap Canvas gave. Here the pixels are already on the page, so
  // nothing is composed and `own` goes unused.
  if (page && canvas == &page->bitmap.image()) {
    Jbig2ImageClearPadding(canvas);
    page->blank = false;
    return;
  }
  Place(page, info, std::move(own));
}

}  // namespace pdfcodecs
