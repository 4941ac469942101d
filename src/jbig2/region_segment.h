// What every region segment (generic, refinement, text, halftone) shares: the region
// segment information at the start of its data, and where the decoded region goes.
#ifndef PDFC_JBIG2_REGION_SEGMENT_H
#define PDFC_JBIG2_REGION_SEGMENT_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

// The region segment information: size, place and external combination operator.
struct Jbig2RegionInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint8_t flags = 0;

  int32_t combinationOperator() const { return flags & 7; }
};
constexpr size_t kJbig2RegionInfoSize = 17;

// Bytes missing at the end count as 0.
Jbig2RegionInfo ReadRegionInfo(const uint8_t* data, size_t size);

// What a region or dictionary decodes may hold at most this many times the pixels of the
// page being decoded, plus kJbig2PageBoundSlack. Arithmetic data that ends reads on as 0xFF
// bytes, so the data bounds no decoding time; a bitmap far larger than its page cannot be
// put to use, and this keeps a hostile size from decoding for minutes.
constexpr uint64_t kJbig2PageBoundFactor = 16;
constexpr uint64_t kJbig2PageBoundSlack = uint64_t{1} << 24;
bool Jbig2WithinPageBound(const Jbig2Page* page, uint64_t pixels);

class Jbig2RegionSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

  // Immediate and immediate lossless regions draw on their page.
  bool DrawsOnPage() const override { return (type() & 3) != 0; }
  // The region segment information.
  void Describe(DJbig2SegmentFields* fields) const override;
  // An intermediate region's bitmap once decoded.
  const DJBig2Image* RegionBitmap() const override;

 protected:
  // For an immediate region drawn onto its own page's bitmap: false when none of it
  // shows, else the width and height that do (from its top left corner); any other
  // region shows whole.
  bool ShownPart(const Jbig2Page* page, const Jbig2RegionInfo& info, uint32_t* width,
                 uint32_t* height) const;
  // An immediate region is composed onto its own page at the region's place with its
  // external operator and dropped; an intermediate one stays with the segment.
  void Place(Jbig2Page* page, const Jbig2RegionInfo& info, Jbig2Bitmap&& region);
  // The bitmap a region that shows width x height (see ShownPart) decodes into, white: its
  // page's own bitmap when the region would take the page's place anyway (see
  // Jbig2Page::Place), which saves making one, else `own`, made now. Null when `own`
  // cannot be had.
  DJBig2Image* Canvas(Jbig2Page* page, const Jbig2RegionInfo& info, uint32_t width, uint32_t height,
                      Jbig2Bitmap* own);
  // Place for what was decoded into the bitmap Canvas gave.
  void PlaceCanvas(Jbig2Page* page, const Jbig2RegionInfo& info, DJBig2Image* canvas,
                   Jbig2Bitmap&& own);

 private:
  Jbig2Bitmap region_;
  bool hasRegion_ = false;
};

}  // namespace pdfcodecs

#endif
