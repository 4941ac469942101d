// The halftone region segment: a grid of cells, each drawing the pattern its gray value
// names from the referred pattern dictionary; the gray values are coded as Gray-coded bit
// planes, MMR or arithmetic.
#ifndef PDFC_JBIG2_HALFTONE_REGION_SEGMENT_H
#define PDFC_JBIG2_HALFTONE_REGION_SEGMENT_H

#include <cstddef>
#include <cstdint>

#include "jbig2/region_segment.h"

namespace pdfcodecs {

// Region information, flags, HGW, HGH, HGX, HGY, HRX, HRY; the bit planes follow.
constexpr size_t kJbig2HalftoneHeaderSize = 38;

// A grid's cells, each counted as its pattern's pixels plus its bits per cell, may come to
// at most this many times the pixels of the region that show (on the page, for an
// immediate region), plus kJbig2HalftoneSlack. Real grids tile their region about once,
// two or three times when turned or overlapping; more means cells piled up by the thousand
// or far outside, which only a hostile stream holds. What the data can hold bounds nothing
// (arithmetic data reads on as 0xFF bytes), so this is what bounds the planes' memory and
// the decoding and drawing time, by the page's size.
constexpr uint64_t kJbig2HalftoneCoverLimit = 16;
constexpr uint64_t kJbig2HalftoneSlack = uint64_t{1} << 20;

struct HalftoneRegionParams {
  bool HMMR = false;
  uint8_t HTEMPLATE = 0;
  bool HENABLESKIP = false;
  int32_t HCOMBOP = 0;
  uint8_t HDEFPIXEL = 0;
  uint32_t HGW = 0, HGH = 0;
  int32_t HGX = 0, HGY = 0;
  uint16_t HRX = 0, HRY = 0;
};

// Reads the fields after the region information; bytes missing count as 0.
HalftoneRegionParams ReadHalftoneParams(const uint8_t* data, size_t size);

class Jbig2HalftoneRegionSegment : public Jbig2RegionSegment {
 public:
  using Jbig2RegionSegment::Jbig2RegionSegment;

 protected:
  // Too few bytes, no pattern dictionary, a grid beyond the limit above or no memory: -1.
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
