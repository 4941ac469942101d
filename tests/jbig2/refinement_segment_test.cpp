// Generic refinement region segments through DJbig2Codec: refining the page under the
// region, keeping an intermediate refinement and refining it again, with both templates,
// AT pixels and typical prediction; the pages are a pixel model's and jbig2dec's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jbig2/refinement_region.h"
#include "jbig2_region_model.h"
#include "pdfcodecs/memory.h"
#include "support/alloc_limit.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::RefinementRegionParams;

struct Rect {
  uint32_t x, y, w, h;
};

struct RefineCase {
  const char* name;
  uint8_t tmpl;
  bool tpgron;
  int8_t at[4];
  uint8_t pageDefault;
  Rect first;  // refines the page here with firstOp
  uint8_t firstOp;
  Rect kept;  // an intermediate refinement of the page here, refined again with lastOp
  uint8_t lastOp;
  uint8_t lastType;    // 42 or 43
  uint32_t flipsOf64;  // how much each refinement changes its reference
  bool peer;
  bool keptGeneric = false;  // the kept region is an intermediate generic region instead
};

// clang-format off
const RefineCase kRefinements[] = {
    {"nominal T0", 0, false, {-1, -1, -1, -1}, 0, {10, 5, 48, 30}, 4, {0, 0, 90, 50}, 0, 42, 6, true},
    {"T1 XNOR, lossless", 1, false, {}, 0, {60, 20, 33, 41}, 4, {0, 0, 100, 70}, 3, 43, 9, true},
    {"far AT pixels", 0, false, {-128, -128, 127, 127}, 0, {10, 10, 50, 50}, 4, {0, 0, 60, 70}, 1, 42, 5, true},
    {"uniform reference under TPGRON", 0, true, {-1, -1, -1, -1}, 0, {100, 80, 1, 1}, 0, {5, 5, 80, 60}, 0, 42, 0, true},
    // jbig2dec 0.19 predicts typical rows otherwise where the reference is not uniform (it
    // differs on the public bitmap-refine-tpgron and bitmap-refine-template1-tpgron too).
    {"T0 AT pixels, TPGRON, black page", 0, true, {-3, -1, 2, 1}, 1, {30, 20, 40, 20}, 0, {0, 0, 70, 53}, 2, 42, 3, false},
    {"T1 TPGRON XOR", 1, true, {}, 0, {3, 7, 77, 44}, 2, {0, 0, 64, 64}, 3, 43, 2, false},
    {"region beyond the page", 1, false, {}, 0, {150, 85, 30, 20}, 0, {0, 0, 200, 100}, 4, 42, 7, true},
    // jbig2dec 0.19 refines a page area away from the page's origin against other pixels
    // than those under it (it differs on the public bitmap-refine-page-subrect too).
    {"page area at (100, 50)", 0, false, {-1, -1, -1, -1}, 0, {90, 40, 50, 30}, 4, {100, 50, 48, 30}, 0, 42, 6, false},
    {"page area at (20, 10), TPGRON", 1, true, {}, 1, {0, 0, 60, 40}, 2, {20, 10, 70, 33}, 3, 43, 3, false},
    // jbig2dec 0.19 does not refine a kept generic region as T.88 does (it differs on the
    // public bitmap-refine and its kin too).
    {"kept generic region", 0, false, {-1, -1, -1, -1}, 0, {10, 5, 48, 30}, 4, {30, 20, 90, 50}, 2, 42, 6, false, true},
    {"kept generic region, T1 TPGRON", 1, true, {}, 1, {10, 5, 48, 30}, 0, {100, 60, 60, 30}, 4, 43, 6, false, true},
};
// clang-format on

constexpr uint32_t kPageW = 160, kPageH = 90;

// `ref` with some pixels flipped, in short runs so that contexts repeat.
Jbig2Bitmap Vary(const DJBig2Image& ref, uint32_t flipsOf64, std::mt19937* rng) {
  Jbig2Bitmap out = NewBitmap(ref.width, ref.height);
  for (uint32_t y = 0; y < ref.height; ++y)
    for (uint32_t x = 0; x < ref.width; ++x) {
      const bool flip = flipsOf64 && (*rng)() % 64 < flipsOf64;
      SetPixel(&out.image(), x, y, Pixel(ref, x, y) ^ flip);
    }
  return out;
}

Bytes RefinementData(const Rect& r, uint8_t op, const RefineCase& c, const DJBig2Image& reference,
                     const DJBig2Image& target) {
  Bytes d = RegionInfoData(r.w, r.h, r.x, r.y, op);
  d.push_back(static_cast<uint8_t>(c.tmpl | (c.tpgron ? 2 : 0)));
  RefinementRegionParams p;
  p.GRTEMPLATE = c.tmpl;
  p.TPGRON = c.tpgron;
  p.GRREFERENCE = &reference;
  if (c.tmpl == 0)
    for (int i = 0; i < 4; ++i) {
      p.GRAT[i] = c.at[i];
      d.push_back(static_cast<uint8_t>(c.at[i]));
    }
  std::vector<uint8_t> contexts;
  const Bytes coded = pdfcodecs::test::EncodeRefinement(p, target, &contexts);
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// An intermediate generic region, template 0 with its nominal AT pixels.
Bytes GenericData(const Rect& r, const DJBig2Image& im) {
  Bytes d = RegionInfoData(r.w, r.h, r.x, r.y, 0);
  d.push_back(0);
  pdfcodecs::GenericRegionParams p;
  const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  for (int i = 0; i < 8; ++i) {
    p.GBAT[i] = at[i];
    d.push_back(static_cast<uint8_t>(at[i]));
  }
  const Bytes coded = pdfcodecs::test::EncodeGeneric(p, im);
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

Jbig2Bitmap PageArea(const DJBig2Image& page, const Rect& r) {
  Jbig2Bitmap area = NewBitmap(r.w, r.h);
  ModelCompose(&area.image(), page, 0, 0, r.w, r.h, r.x, r.y, 4);
  return area;
}

struct Written {
  Bytes stream;
  Jbig2Bitmap page;
};

Written WriteRefinements(const RefineCase& c, uint32_t seed) {
  std::mt19937 rng(seed);
  Written w;
  w.page = NewBitmap(kPageW, kPageH, c.pageDefault);
  DJBig2Image& page = w.page.image();
  // 2: the page under `first`, refined and composed.
  const Jbig2Bitmap ref1 = PageArea(page, c.first);
  Jbig2Bitmap target1 = NewBitmap(c.first.w, c.first.h);
  pdfcodecs::test::RandomPicture(&target1, &rng);
  const Bytes first = RefinementData(c.first, c.firstOp, c, ref1.image(), target1.image());
  ModelCompose(&page, target1.image(), c.first.x, c.first.y, c.first.w, c.first.h, 0, 0, c.firstOp);
  // 3: the page under `kept`, refined and kept; 4: that refined again and composed.
  const Jbig2Bitmap ref2 = PageArea(page, c.kept);
  const Jbig2Bitmap target2 = Vary(ref2.image(), c.flipsOf64, &rng);
  const Jbig2Bitmap target3 = Vary(target2.image(), c.flipsOf64, &rng);
  const Bytes kept = c.keptGeneric ? GenericData(c.kept, target2.image())
                                   : RefinementData(c.kept, 0, c, ref2.image(), target2.image());
  const Bytes last = RefinementData(c.kept, c.lastOp, c, target2.image(), target3.image());
  ModelCompose(&page, target3.image(), c.kept.x, c.kept.y, c.kept.w, c.kept.h, 0, 0, c.lastOp);
  const uint8_t flags = static_cast<uint8_t>(c.pageDefault << 2 | 0x02);
  w.stream =
      Stream(Organisation::kEmbedded,
             {PageInfo(1, 1, PageInfoData(kPageW, kPageH, flags)), Segment(2, 42, {}, first),
              Segment(3, c.keptGeneric ? 36 : 40, {}, kept), Segment(4, c.lastType, {3}, last)});
  return w;
}

TEST(Jbig2RefinementSegmentTest, WrittenRefinementsGiveTheModelsPageAndJbig2decs) {
  for (const RefineCase& c : kRefinements) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      const Written w = WriteRefinements(c, seed);
      ExpectPage(w.stream, w.page.image(), seed == 1, c.peer);
    }
  }
}

// DecodePage's result for a 16 x 16 page and one refinement region of `data` (an
// intermediate one refined by an immediate one when `kept`).
int32_t DecodeOne(const Bytes& data, bool kept = false) {
  std::vector<TestSegment> segments = {PageInfo(1, 1, PageInfoData(16, 16))};
  segments.push_back(Segment(2, kept ? 40 : 42, {}, data));
  if (kept) segments.push_back(Segment(3, 42, {2}, data));
  const Bytes in = Stream(Organisation::kEmbedded, segments);
  const int64_t live = pdfcodecs::MKLiveAllocations();
  int32_t result = 1;
  OurPage(in, SIZE_MAX, &result);
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
  return result;
}

TEST(Jbig2RefinementSegmentTest, HostileRegionsFailCleanly) {
  auto data = [](uint32_t w, uint32_t h, uint8_t flags, size_t extra) {
    Bytes d = RegionInfoData(w, h, 0, 0, 0);
    d.push_back(flags);
    d.insert(d.end(), extra, 0xFF);
    return d;
  };
  EXPECT_EQ(0, DecodeOne(data(8, 8, 0, 6)));
  EXPECT_EQ(0, DecodeOne(data(8, 8, 1, 2)));
  EXPECT_EQ(-1, DecodeOne(data(8, 8, 0, 4))) << "AT pixels and no coded data";
  EXPECT_EQ(-1, DecodeOne(data(8, 8, 1, 0))) << "no coded data";
  EXPECT_EQ(-1, DecodeOne(data(0x10000, 0x10000, 1, 2), true)) << "kept, beyond 32 bits";
  // Only the rows the page shows are decoded, and nothing of a region beside the page.
  EXPECT_EQ(0, DecodeOne(data(0x10000, 0x10000, 1, 2))) << "immediate, beyond 32 bits";
  // Columns beyond the page are still decoded (they are in the contexts): a region far
  // wider than its page fails.
  EXPECT_EQ(-1, DecodeOne(data(0x1000000, 0x10000, 1, 2))) << "beyond the page bound";
  Bytes beside = data(0x10000, 0x10000, 1, 2);
  beside[11] = 16;  // x = 16
  EXPECT_EQ(0, DecodeOne(beside));
}

TEST(Jbig2RefinementSegmentTest, EveryAllocationFailureIsCleanAndNeverAWrongPage) {
  const Written w = WriteRefinements(kRefinements[1], 9);
  const PeerPage expected = PageOf(w.page.image());
  SweepAllocations(0, -1, [&](const Limited& limited) {
    pdfcodecs::DJbig2Codec codec;
    const int32_t result = limited([&] {
      if (codec.InitDecoder(pdfcodecs::DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr,
                            nullptr) < 0 ||
          codec.PumpData(w.stream.data(), static_cast<uint32_t>(w.stream.size())) < 0 ||
          codec.PreDecode() < 0)
        return -1;
      return codec.DecodePage(0);
    });
    if (result != 0) return result;
    // The last region refers to the one before: any failure shows in the result.
    const PeerPage page = PageOf(DJBig2Image{kPageW, kPageH, pdfcodecs::Jbig2Stride(kPageW),
                                             const_cast<uint8_t*>(codec.GetPageData(0))});
    return DifferentPixels(expected, page) == 0 ? 0 : -2;
  });
}

}  // namespace
}  // namespace pdfcodecs_test
