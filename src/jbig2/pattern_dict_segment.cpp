#include "jbig2/pattern_dict_segment.h"

#include <cstdint>

#include "jbig2/generic_region.h"
#include "jbig2/region_segment.h"

namespace pdfcodecs {

int32_t Jbig2PatternDictSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  if (n < kJbig2PatternDictHeaderSize) return -1;
  const uint8_t flags = d[0];
  const uint32_t width = d[1], height = d[2];
  const uint32_t grayMax = Jbig2ReadBE(d, n, 3, 4);
  // A 0-pixel pattern would put the first AT pixel on the pixel being decoded.
  if (width == 0 || height == 0) return -1;
  const uint64_t collectiveWidth = (uint64_t{grayMax} + 1) * width;
  if (collectiveWidth > UINT32_MAX) return -1;
  if (!Jbig2WithinPageBound(page, collectiveWidth * height)) return -1;
  if (collective_.Create(static_cast<uint32_t>(collectiveWidth), height) < 0) return -1;

  GenericRegionParams p;
  p.MMR = flags & 1;
  p.GBTEMPLATE = (flags >> 1) & 3;
  // The pixel one pattern to the left, then the usual template 0 neighbours.
  const int32_t left = -static_cast<int32_t>(width);
  if (!p.MMR && left < INT8_MIN) return -1;  // an AT offset holds no more than a byte
  const int8_t at[8] = {static_cast<int8_t>(left), 0, -3, -1, 2, -2, -2, -2};
  for (size_t i = 0; i < 8; ++i) p.GBAT[i] = at[i];
  const uint8_t* coded =
      n > kJbig2PatternDictHeaderSize ? d + kJbig2PatternDictHeaderSize : nullptr;
  if (DecodeGenericRegion(p, coded, n - kJbig2PatternDictHeaderSize, &collective_.image()) < 0)
    return -1;
  HDPW_ = width;
  HDPH_ = height;
  grayMax_ = grayMax;
  decoded_ = true;
  return 0;
}

}  // namespace pdfcodecs
