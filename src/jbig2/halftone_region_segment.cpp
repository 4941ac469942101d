#include "jbig2/halftone_region_segment.h"

#include <cstring>
#include <utility>

#include "frame/owned.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/pattern_dict_segment.h"

namespace pdfcodecs {
namespace {

constexpr size_t kFlagsAt = kJbig2RegionInfoSize;
constexpr uint32_t kMaxPlanes = 32;

// Where cell (m, n) draws its pattern. The grid vectors are in 1/256 pixel; 64 bits hold
// every product, so no grid wraps around.
struct CellPlace {
  int64_t x, y;
};
CellPlace PlaceOf(const HalftoneRegionParams& h, uint32_t m, uint32_t n) {
  const int64_t x = int64_t{h.HGX} + int64_t{m} * h.HRY + int64_t{n} * h.HRX;
  const int64_t y = int64_t{h.HGY} + int64_t{m} * h.HRX - int64_t{n} * h.HRY;
  return {x >> 8, y >> 8};  // floor, also below 0
}

// Bits needed for the gray values 0 .. count - 1.
uint32_t BitsFor(uint64_t count) {
  uint32_t bits = 0;
  while (bits < kMaxPlanes && (uint64_t{1} << bits) < count) ++bits;
  return bits;
}

// Each cell costs a decoded bit per plane and the drawing of its pattern.
bool GridWithinLimit(const HalftoneRegionParams& h, uint64_t shownPixels, uint64_t costPerCell) {
  const uint64_t cells = uint64_t{h.HGW} * h.HGH;
  const uint64_t limit = kJbig2HalftoneCoverLimit * shownPixels + kJbig2HalftoneSlack;
  return cells <= limit / costPerCell;
}

void SetPixel(DJBig2Image* image, uint32_t x, uint32_t y) {
  image->data[size_t{y} * image->stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// Marks the cells whose pattern would lie wholly outside the (whole) region.
void MarkSkipped(const HalftoneRegionParams& h, const Jbig2RegionInfo& region, uint32_t pw,
                 uint32_t ph, DJBig2Image* skip) {
  for (uint32_t m = 0; m < h.HGH; ++m) {
    for (uint32_t n = 0; n < h.HGW; ++n) {
      const CellPlace c = PlaceOf(h, m, n);
      if (c.x + pw <= 0 || c.x >= region.width || c.y + ph <= 0 || c.y >= region.height)
        SetPixel(skip, n, m);
    }
  }
}

// Decodes the planes from the most significant down and undoes the Gray code, so that
// plane j holds bit j of each cell's gray value.
int32_t DecodePlanes(const HalftoneRegionParams& h, const uint8_t* data, size_t size,
                     const DJBig2Image* skip, Jbig2Bitmap* planes, uint32_t bpp) {
  GenericRegionParams p;
  p.GBTEMPLATE = h.HTEMPLATE;
  p.USESKIP = skip != nullptr;
  p.SKIP = skip;
  const int8_t gbat[8] = {static_cast<int8_t>(h.HTEMPLATE <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
  std::memcpy(p.GBAT, gbat, sizeof gbat);
  const size_t count = h.HMMR ? 0 : GenericContextCount(h.HTEMPLATE);
  MKBlock contexts(count);
  if (!h.HMMR && !contexts) return -1;
  if (count) std::memset(contexts.get(), 0, count);
  // One arithmetic decoder and one set of contexts run through all the planes.
  Jbig2MqDecoder mq;
  if (!h.HMMR) mq.Init(data, size);
  size_t at = 0;
  for (uint32_t j = bpp; j-- > 0;) {
    if (planes[j].Create(h.HGW, h.HGH) < 0) return -1;
    DJBig2Image* plane = &planes[j].image();
    if (h.HMMR) {
      // Each plane ends with its end-of-block code; the next starts at the byte after.
      size_t used = 0;
      if (DecodeGenericMmr(at < size ? data + at : nullptr, size - at, plane, &used) < 0) return -1;
      at += used;
    } else if (DecodeGenericArith(p, contexts.get(), &mq, plane) < 0) {
      return -1;
    }
    if (j + 1 < bpp) Jbig2ImageXor(plane, planes[j + 1].image());
  }
  return 0;
}

uint32_t GrayAt(const Jbig2Bitmap* planes, uint32_t bpp, uint32_t n, uint32_t m) {
  uint32_t gray = 0;
  for (uint32_t j = 0; j < bpp; ++j) {
    const uint8_t* row = planes[j].Row(m);
    gray |= static_cast<uint32_t>((row[n / 8] >> (7 - (n & 7))) & 1) << j;
  }
  return gray;
}

void Render(const HalftoneRegionParams& h, const Jbig2PatternDictSegment& dict,
            const Jbig2Bitmap* planes, uint32_t bpp, DJBig2Image* region) {
  const uint32_t pw = dict.patternWidth(), ph = dict.patternHeight();
  const uint64_t patterns = dict.patternCount();
  for (uint32_t m = 0; m < h.HGH; ++m) {
    for (uint32_t n = 0; n < h.HGW; ++n) {
      const uint32_t gray = GrayAt(planes, bpp, n, m);
      if (gray >= patterns) continue;  // names no pattern
      const CellPlace c = PlaceOf(h, m, n);
      Jbig2Compose(region, dict.collective(), c.x, c.y, pw, ph, gray * pw, 0, h.HCOMBOP);
    }
  }
}

const Jbig2PatternDictSegment* FirstPatternDict(const Jbig2Segment& segment) {
  for (size_t i = 0; i < segment.referred().size(); ++i) {
    const Jbig2Segment* s = segment.Referred(i);
    if (s && s->type() == kJbig2PatternDictionary) {
      const auto* dict = static_cast<const Jbig2PatternDictSegment*>(s);
      return dict->decoded() ? dict : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

HalftoneRegionParams ReadHalftoneParams(const uint8_t* d, size_t n) {
  HalftoneRegionParams h;
  const uint32_t flags = Jbig2ReadBE(d, n, kFlagsAt, 1);
  h.HMMR = flags & 1;
  h.HTEMPLATE = (flags >> 1) & 3;
  h.HENABLESKIP = flags & 8;
  h.HCOMBOP = (flags >> 4) & 7;
  h.HDEFPIXEL = (flags >> 7) & 1;
  h.HGW = Jbig2ReadBE(d, n, kFlagsAt + 1, 4);
  h.HGH = Jbig2ReadBE(d, n, kFlagsAt + 5, 4);
  h.HGX = static_cast<int32_t>(Jbig2ReadBE(d, n, kFlagsAt + 9, 4));
  h.HGY = static_cast<int32_t>(Jbig2ReadBE(d, n, kFlagsAt + 13, 4));
  h.HRX = static_cast<uint16_t>(Jbig2ReadBE(d, n, kFlagsAt + 17, 2));
  h.HRY = static_cast<uint16_t>(Jbig2ReadBE(d, n, kFlagsAt + 19, 2));
  return h;
}

int32_t Jbig2HalftoneRegionSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  if (n < kJbig2HalftoneHeaderSize) return -1;
  const Jbig2RegionInfo info = ReadRegionInfo(d, n);
  const int32_t referred = ProcessReferred(page);
  if (referred < 0) return referred;
  const HalftoneRegionParams h = ReadHalftoneParams(d, n);
  const Jbig2PatternDictSegment* dict = FirstPatternDict(*this);
  if (!dict) return -1;

  // Each pixel depends only on the cells over it: only the part the page shows is drawn.
  uint32_t width = 0, height = 0;
  if (!ShownPart(page, info, &width, &height)) return 0;
  const uint32_t pw = dict->patternWidth(), ph = dict->patternHeight();
  const uint32_t bpp = BitsFor(dict->patternCount());
  if (!GridWithinLimit(h, uint64_t{width} * height, uint64_t{pw} * ph + bpp)) return -1;
  Jbig2Bitmap region;
  if (region.Create(width, height) < 0) return -1;
  Jbig2ImageFill(&region.image(), h.HDEFPIXEL);

  Jbig2Bitmap skip;
  const bool useSkip = h.HENABLESKIP && !h.HMMR;
  if (useSkip) {
    if (skip.Create(h.HGW, h.HGH) < 0) return -1;
    if (skip.image().data) MarkSkipped(h, info, pw, ph, &skip.image());
  }
  Jbig2Bitmap planes[kMaxPlanes];
  const uint8_t* coded = d + kJbig2HalftoneHeaderSize;
  if (DecodePlanes(h, coded, n - kJbig2HalftoneHeaderSize, useSkip ? &skip.image() : nullptr,
                   planes, bpp) < 0)
    return -1;
  if (region.image().data) Render(h, *dict, planes, bpp, &region.image());
  Place(page, info, std::move(region));
  return 0;
}

}  // namespace pdfcodecs
