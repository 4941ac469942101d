#include "jbig2/refinement_region_segment.h"

#include <cstring>
#include <utility>

#include "frame/owned.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/refinement_region.h"

namespace pdfcodecs {
namespace {

constexpr size_t kFlagsAt = kJbig2RegionInfoSize;

// The region of the first referred-to segment that holds one, else null.
const DJBig2Image* ReferredRegion(const Jbig2Segment& segment) {
  for (size_t i = 0; i < segment.referred().size(); ++i) {
    const Jbig2Segment* s = segment.Referred(i);
    if (s && s->RegionBitmap()) return s->RegionBitmap();
  }
  return nullptr;
}

// The pixels of its own page under the region's first `rows` rows; those beyond the page
// are 0.
int32_t CopyPageArea(const Jbig2Page* page, uint32_t pageNumber, const Jbig2RegionInfo& info,
                     uint32_t rows, Jbig2Bitmap* out) {
  if (!page || !page->hasBitmap || page->number != pageNumber) return -1;
  if (out->Create(info.width, rows) < 0) return -1;
  Jbig2Compose(&out->image(), page->bitmap.image(), 0, 0, info.width, rows, info.x, info.y,
               kJbig2ComposeReplace);
  return 0;
}

}  // namespace

int32_t Jbig2RefinementRegionSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  const Jbig2RegionInfo info = ReadRegionInfo(d, n);
  const int32_t referred = ProcessReferred(page);
  if (referred < 0) return referred;

  const uint8_t flags = static_cast<uint8_t>(Jbig2ReadBE(d, n, kFlagsAt, 1));
  RefinementRegionParams p;
  p.GRTEMPLATE = flags & 1;
  p.TPGRON = flags & 2;
  size_t start = kFlagsAt + 1;
  if (p.GRTEMPLATE == 0) {
    for (size_t i = 0; i < 4; ++i) p.GRAT[i] = static_cast<int8_t>(Jbig2ReadBE(d, n, start + i, 1));
    start += 4;
  }
  if (start >= n) return -1;

  // Rows below the page never show and cannot change the rows above: they are not
  // decoded, nor is a region wholly outside the page. (Columns right of the page are in
  // the contexts of those that show.)
  uint32_t width = 0, rows = 0;
  if (!ShownPart(page, info, &width, &rows)) return 0;
  if (!Jbig2WithinPageBound(page, uint64_t{info.width} * rows)) return -1;
  Jbig2Bitmap pageArea;
  p.GRREFERENCE = ReferredRegion(*this);
  if (!p.GRREFERENCE) {
    if (CopyPageArea(page, this->page(), info, rows, &pageArea) < 0) return -1;
    p.GRREFERENCE = &pageArea.image();
  }
  Jbig2Bitmap region;
  if (region.Create(info.width, rows) < 0) return -1;
  const size_t count = RefinementContextCount(p.GRTEMPLATE);
  MKBlock contexts(count);
  if (!contexts) return -1;
  std::memset(contexts.get(), 0, count);
  Jbig2MqDecoder mq;
  mq.Init(d + start, n - start);
  if (DecodeRefinementArith(p, contexts.get(), &mq, &region.image()) < 0) return -1;
  Place(page, info, std::move(region));
  return 0;
}

}  // namespace pdfcodecs
