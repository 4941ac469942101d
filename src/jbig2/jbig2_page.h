// A page of the stream: what its page information says, its bitmap and its segments.
#ifndef PDFC_JBIG2_JBIG2_PAGE_H
#define PDFC_JBIG2_JBIG2_PAGE_H

#include <cstdint>
#include <utility>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_image.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

class Jbig2Segment;

// A page height of this value: the page is striped and its height comes from its stripes.
constexpr uint32_t kJbig2UnknownHeight = 0xFFFFFFFF;
// The last row an end of stripe may name; the page can grow no taller than this + 1.
constexpr uint32_t kJbig2MaxStripeEndRow = 0xFFFF;

struct Jbig2Page : MKAllocated {
  explicit Jbig2Page(uint32_t pageNumber) : number(pageNumber) {}

  uint32_t number;
  uint32_t width = 0;  // 0 until the page information has been read
  uint32_t height = 0;
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  uint16_t maxStripeSize = 0;
  bool striped = false;
  uint8_t flags = 0;
  bool mayContainRefinements = false;  // flags bit 1
  uint8_t defaultPixel = 0;            // flags bit 2
  int32_t defaultOperator = 0;         // flags bits 3-4
  bool operatorOverridden = false;     // flags bit 6
  uint32_t lastStripeRow = 0;          // the largest end row of its end of stripe segments

  Jbig2Bitmap bitmap;
  bool hasBitmap = false;
  // The bitmap holds the default pixel only: nothing drawn on it, nor its bits handed out.
  bool blank = false;
  // Counts the bitmaps made for the page, so that regions draw once onto each.
  uint32_t generation = 0;
  Jbig2Array<Jbig2Segment*> segments;  // in stream order; the decoder owns them

  // Combines a region onto the page bitmap at (x, y); parts outside the page are dropped.
  void Compose(const DJBig2Image& region, uint32_t x, uint32_t y, int32_t op) {
    if (!hasBitmap) return;
    Jbig2Compose(&bitmap.image(), region, x, y, op);
    blank = false;
  }
  // Whether a region of width x height at (x, y) drawn with `op` leaves the page bitmap
  // as the region itself: the page is blank white and the region covers it.
  bool TakenWhole(uint32_t width, uint32_t height, uint32_t x, uint32_t y, int32_t op) const {
    const bool keepsRegion =
        op == kJbig2ComposeOr || op == kJbig2ComposeXor || op == kJbig2ComposeReplace;
    const DJBig2Image& p = bitmap.image();
    return hasBitmap && blank && defaultPixel == 0 && keepsRegion && x == 0 && y == 0 && p.data &&
           width == p.width && height == p.height;
  }
  // Compose for a region that is done with: one taken whole becomes the page bitmap (its
  // padding cleared, as the page's is), which saves a pass over the page.
  void Place(Jbig2Bitmap&& region, uint32_t x, uint32_t y, int32_t op) {
    const DJBig2Image& r = region.image();
    if (r.data && TakenWhole(r.width, r.height, x, y, op)) {
      Jbig2ImageClearPadding(&region.image());
      bitmap = std::move(region);
      blank = false;
      return;
    }
    Compose(r, x, y, op);
  }
};

}  // namespace pdfcodecs

#endif
