// Bitmaps for the JBIG2 tests: pixel access, random content, and coders of generic and
// refinement regions that form every context pixel by pixel from the neighbour positions
// of ITU-T T.88 Figures 3-6 and 12-13, independent of the decoders' row registers.
#ifndef PDFC_TESTS_JBIG2_JBIG2_TEST_BITMAPS_H
#define PDFC_TESTS_JBIG2_JBIG2_TEST_BITMAPS_H

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "jbig2/generic_region.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/refinement_region.h"
#include "mq_test_encoder.h"
#include "pdfcodecs/fax.h"
#include "support/streams.h"

namespace pdfcodecs {
namespace test {

inline int Pixel(const DJBig2Image& im, int64_t x, int64_t y) {
  if (!im.data || x < 0 || y < 0 || x >= im.width || y >= im.height) return 0;
  return (im.data[y * im.stride + x / 8] >> (7 - x % 8)) & 1;
}

inline void SetPixel(DJBig2Image* im, int64_t x, int64_t y, int v) {
  uint8_t& b = im->data[y * im->stride + x / 8];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  b = static_cast<uint8_t>(v ? b | bit : b & ~bit);
}

inline bool SamePixels(const DJBig2Image& a, const DJBig2Image& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
  return true;
}

// Random pixels in blobs, with runs of repeated rows, so that every context and the typical
// prediction both occur.
inline void RandomPicture(Jbig2Bitmap* b, std::mt19937* rng, uint32_t density = 8) {
  DJBig2Image& im = b->image();
  for (uint32_t y = 0; y < im.height; ++y) {
    if (y > 0 && (*rng)() % 4 == 0) {
      for (uint32_t x = 0; x < im.width; ++x) SetPixel(&im, x, y, Pixel(im, x, y - 1));
      continue;
    }
    for (uint32_t x = 0; x < im.width; ++x) {
      const int above = Pixel(im, x, int64_t{y} - 1);
      const int v = (*rng)() % 16 < density ? 1 - above : above;
      SetPixel(&im, x, y, (*rng)() % 3 ? v : static_cast<int>((*rng)() & 1));
    }
  }
}

struct Offset {
  int x, y;
};

// Neighbours of each generic template, bit 0 first; {99, n} stands for AT pixel n.
inline std::vector<Offset> GenericNeighbours(int t) {
  switch (t) {
    case 0:
      return {{-1, 0},  {-2, 0},  {-3, 0}, {-4, 0}, {99, 0}, {2, -1}, {1, -1},  {0, -1},
              {-1, -1}, {-2, -1}, {99, 1}, {99, 2}, {1, -2}, {0, -2}, {-1, -2}, {99, 3}};
    case 1:
      return {{-1, 0},  {-2, 0},  {-3, 0}, {99, 0}, {2, -1}, {1, -1}, {0, -1},
              {-1, -1}, {-2, -1}, {2, -2}, {1, -2}, {0, -2}, {-1, -2}};
    case 2:
      return {{-1, 0},  {-2, 0},  {99, 0}, {1, -1}, {0, -1},
              {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}};
    default:
      return {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  {99, 0},
              {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}};
  }
}

// A pixel of the region as the decoder sees it when it decodes (x, y): pixels not yet
// decoded read 0.
inline int Known(const DJBig2Image& im, int64_t x0, int64_t y0, int dx, int dy) {
  if (dy > 0 || (dy == 0 && dx >= 0)) return 0;
  return Pixel(im, x0 + dx, y0 + dy);
}

inline uint32_t GenericContext(const GenericRegionParams& p, const DJBig2Image& im, int64_t x,
                               int64_t y) {
  const std::vector<Offset> n = GenericNeighbours(p.GBTEMPLATE);
  uint32_t ctx = 0;
  for (size_t bit = 0; bit < n.size(); ++bit) {
    Offset o = n[bit];
    if (o.x == 99) o = {p.GBAT[2 * o.y], p.GBAT[2 * o.y + 1]};
    ctx |= static_cast<uint32_t>(Known(im, x, y, o.x, o.y)) << bit;
  }
  return ctx;
}

constexpr uint32_t kGenericSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

inline bool RowsSame(const DJBig2Image& im, int64_t y) {
  for (uint32_t x = 0; x < im.width; ++x)
    if (Pixel(im, x, y) != Pixel(im, x, y - 1)) return false;
  return true;
}

// Codes `im` as an arithmetic generic region; `contexts` ends as the decoder's should.
inline void EncodeGeneric(const GenericRegionParams& p, const DJBig2Image& im, MqTestEncoder* mq,
                          std::vector<uint8_t>* contexts) {
  contexts->assign(GenericContextCount(p.GBTEMPLATE), 0);
  int ltp = 0;
  for (uint32_t y = 0; y < im.height; ++y) {
    if (p.TPGDON) {
      const int same = RowsSame(im, y);
      mq->Encode(same ^ ltp, &(*contexts)[kGenericSltp[p.GBTEMPLATE]]);
      ltp = same;
      if (ltp) continue;
    }
    for (uint32_t x = 0; x < im.width; ++x) {
      if (p.USESKIP && p.SKIP && Pixel(*p.SKIP, x, y)) continue;
      mq->Encode(Pixel(im, x, y), &(*contexts)[GenericContext(p, im, x, y)]);
    }
  }
}

inline std::vector<uint8_t> EncodeGeneric(const GenericRegionParams& p, const DJBig2Image& im) {
  MqTestEncoder mq;
  std::vector<uint8_t> contexts;
  EncodeGeneric(p, im, &mq, &contexts);
  return mq.Finish();
}

// Neighbours of the refinement templates: {x, y, from the reference}, bit 0 first; x = 99
// stands for AT pixel y.
struct RefOffset {
  int x, y;
  bool reference;
};

inline std::vector<RefOffset> RefinementNeighbours(int t) {
  if (t == 0)
    return {{-1, 0, false}, {1, -1, false}, {0, -1, false}, {99, 0, false}, {1, 1, true},
            {0, 1, true},   {-1, 1, true},  {1, 0, true},   {0, 0, true},   {-1, 0, true},
            {1, -1, true},  {0, -1, true},  {99, 1, true}};
  return {{-1, 0, false}, {1, -1, false}, {0, -1, false}, {-1, -1, false}, {1, 1, true},
          {0, 1, true},   {1, 0, true},   {0, 0, true},   {-1, 0, true},   {0, -1, true}};
}

inline uint32_t RefinementContext(const RefinementRegionParams& p, const DJBig2Image& im, int64_t x,
                                  int64_t y) {
  const std::vector<RefOffset> n = RefinementNeighbours(p.GRTEMPLATE);
  const int64_t rx = x - p.GRREFERENCEDX, ry = y - p.GRREFERENCEDY;
  uint32_t ctx = 0;
  for (size_t bit = 0; bit < n.size(); ++bit) {
    RefOffset o = n[bit];
    if (o.x == 99) o = {p.GRAT[2 * o.y], p.GRAT[2 * o.y + 1], o.reference};
    const int v =
        o.reference ? Pixel(*p.GRREFERENCE, rx + o.x, ry + o.y) : Known(im, x, y, o.x, o.y);
    ctx |= static_cast<uint32_t>(v) << bit;
  }
  return ctx;
}

constexpr uint32_t kRefinementSltp[2] = {0x0100, 0x0080};

// The value all nine reference pixels around (x, y) share, or -1.
inline int UniformReference(const RefinementRegionParams& p, int64_t x, int64_t y) {
  const int64_t rx = x - p.GRREFERENCEDX, ry = y - p.GRREFERENCEDY;
  const int v = Pixel(*p.GRREFERENCE, rx, ry);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Pixel(*p.GRREFERENCE, rx + dx, ry + dy) != v) return -1;
  return v;
}

// Codes `im` as a refinement of p.GRREFERENCE. With TPGRON a row is marked typical when
// every pixel with a uniform reference neighbourhood has that value.
// This one goes on with the coder and contexts (RefinementContextCount bytes) of the
// bitmaps before it.
inline void EncodeRefinementMore(const RefinementRegionParams& p, const DJBig2Image& im,
                                 MqTestEncoder* coder, std::vector<uint8_t>* contexts) {
  MqTestEncoder& mq = *coder;
  int ltp = 0;
  for (uint32_t y = 0; y < im.height; ++y) {
    if (p.TPGRON) {
      int typical = 1;
      for (uint32_t x = 0; x < im.width && typical; ++x) {
        const int u = UniformReference(p, x, y);
        if (u >= 0 && u != Pixel(im, x, y)) typical = 0;
      }
      mq.Encode(typical ^ ltp, &(*contexts)[kRefinementSltp[p.GRTEMPLATE]]);
      ltp = typical;
    }
    for (uint32_t x = 0; x < im.width; ++x) {
      if (ltp && UniformReference(p, x, y) >= 0) continue;
      mq.Encode(Pixel(im, x, y), &(*contexts)[RefinementContext(p, im, x, y)]);
    }
  }
}

inline std::vector<uint8_t> EncodeRefinement(const RefinementRegionParams& p, const DJBig2Image& im,
                                             std::vector<uint8_t>* contexts) {
  MqTestEncoder mq;
  contexts->assign(RefinementContextCount(p.GRTEMPLATE), 0);
  EncodeRefinementMore(p, im, &mq, contexts);
  return mq.Finish();
}

// MMR data from the library's CCITT encoder (K < 0, with EOFB), whose rows are 1 = white.
inline std::vector<uint8_t> EncodeMmr(const DJBig2Image& im) {
  pdfcodecs_test::Bytes raw;
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t i = 0; i < (im.width + 7) / 8; ++i)
      raw.push_back(static_cast<uint8_t>(~im.data[y * im.stride + i]));
  DSizedMemoryBlock in, out;
  pdfcodecs_test::Fill(in, raw);
  out.Create(0, 0);
  if (Compress_CCITT(&out, &in, im.width, im.height, -1, 0, 0, 1) != 0) return {};
  return pdfcodecs_test::Contents(out);
}

}  // namespace test
}  // namespace pdfcodecs

#endif
