// Pattern dictionaries and halftone regions through DJbig2Codec: streams written here
// decode to the pages a pixel model of T.88 draws and to jbig2dec's pages; hostile sizes,
// grids and truncations fail cleanly or draw only what lies inside.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "jbig2_region_model.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/memory.h"
#include "support/alloc_limit.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;

struct HalftoneCase {
  const char* name;
  HalftoneGrid grid;
  uint32_t pw, ph, count;
  bool dictMmr;
  uint8_t dictTemplate;
  uint32_t rw, rh, rx, ry;
  uint8_t op;
  uint8_t pageDefault;
  bool anyGray;  // gray values beyond GRAYMAX too (no pattern: nothing drawn)
  bool peer;     // jbig2dec decodes it as T.88 does
};

// Field order of HalftoneGrid: mmr, template, skip, HCOMBOP, HDEFPIXEL, HGW, HGH, HGX, HGY,
// HRX, HRY.
// clang-format off
const HalftoneCase kHalftones[] = {
    {"tiled", {false, 0, false, 0, 0, 10, 8, 0, 0, 4 * 256, 0}, 4, 4, 16, false, 0, 40, 32, 3, 5, 0, 0, false, true},
    {"hgx -300 unit grid", {false, 1, false, 0, 0, 12, 9, -300, 100, 256, 0}, 1, 1, 4, false, 1, 16, 12, 0, 0, 0, 0, false, true},
    {"fractional vectors, T2", {false, 2, false, 2, 0, 9, 9, -517, 301, 3 * 256 + 77, 41}, 3, 4, 8, false, 2, 30, 29, 1, 2, 4, 0, false, true},
    {"turned grid skipped, T3", {false, 3, true, 0, 0, 20, 20, -2000, 1000, 620, 300}, 5, 5, 11, false, 3, 50, 44, 0, 0, 0, 0, false, true},
    {"turned grid skipped, T0", {false, 0, true, 3, 0, 16, 18, 1500, -2500, 700, 500}, 4, 6, 32, false, 0, 45, 40, 6, 0, 2, 1, false, true},
    // jbig2dec 0.19 does not leave the pixels no cell covers at HDEFPIXEL 1.
    {"uncovered pixels keep HDEFPIXEL", {false, 0, true, 0, 1, 16, 18, 1500, -2500, 700, 500}, 4, 6, 32, false, 0, 45, 40, 6, 0, 2, 0, false, false},
    {"three MMR planes", {true, 0, false, 0, 0, 11, 7, 0, 0, 5 * 256, 0}, 5, 3, 8, true, 0, 55, 21, 0, 2, 4, 0, false, true},
    {"ten MMR planes", {true, 0, false, 1, 1, 6, 5, 128, 0, 3 * 256, 0}, 3, 3, 1000, true, 0, 18, 15, 0, 0, 0, 1, false, true},
    {"overlapping cells, XNOR", {false, 0, false, 3, 0, 6, 5, 0, 0, 512, 128}, 6, 6, 4, false, 0, 20, 20, 2, 2, 3, 0, false, true},
    {"REPLACE over default black", {false, 1, false, 4, 1, 7, 7, 0, 0, 3 * 256, 0}, 3, 3, 2, false, 1, 21, 21, 0, 0, 4, 0, false, true},
    {"one pattern, no planes", {false, 0, false, 0, 0, 4, 3, 0, 0, 4 * 256, 0}, 4, 4, 1, false, 0, 16, 12, 0, 0, 0, 0, false, false},
    {"gray values beyond GRAYMAX", {false, 0, false, 0, 0, 8, 6, 0, 0, 3 * 256, 0}, 3, 3, 5, false, 0, 24, 18, 0, 0, 0, 0, true, false},
    {"region beyond the page", {false, 0, false, 0, 0, 8, 8, 0, 0, 4 * 256, 0}, 4, 4, 4, false, 0, 32, 32, 20, 25, 0, 0, false, true},
    {"wide patterns", {false, 0, false, 0, 0, 3, 2, 0, 0, 128 * 256, 0}, 128, 5, 3, false, 0, 48, 10, 0, 0, 0, 0, false, true},
    {"extreme vectors", {false, 0, true, 0, 0, 30, 30, INT32_MIN, INT32_MAX, 0xFFFF, 0xFFFF}, 2, 2, 4, false, 0, 20, 20, 0, 0, 0, 0, false, false},
    {"extreme vectors, no skip", {false, 2, false, 2, 0, 30, 30, INT32_MAX, INT32_MIN, 0xFFFF, 0x8000}, 2, 2, 4, false, 0, 20, 20, 0, 0, 0, 0, false, false},
};
// clang-format on

constexpr uint32_t kPageW = 48, kPageH = 40;

struct Written {
  Bytes stream;
  Jbig2Bitmap page;  // as the model draws it
};

Written WriteHalftone(const HalftoneCase& c, uint32_t seed) {
  std::mt19937 rng(seed);
  const PatternSet patterns = RandomPatterns(c.pw, c.ph, c.count, &rng);
  const HalftoneGrid& g = c.grid;
  std::vector<uint32_t> gray(size_t{g.gw} * g.gh);
  const uint32_t bpp = PlanesFor(c.count);
  for (uint32_t m = 0; m < g.gh; ++m)
    for (uint32_t n = 0; n < g.gw; ++n) {
      uint32_t v = c.anyGray ? rng() % (1u << bpp) : rng() % c.count;
      if (g.skip && CellOutside(g, patterns, c.rw, c.rh, m, n)) v = 0;
      gray[size_t{m} * g.gw + n] = v;
    }
  Written w;
  const uint8_t pageFlags = static_cast<uint8_t>(c.pageDefault << 2);
  w.stream = Stream(Organisation::kEmbedded,
                    {PageInfo(1, 1, PageInfoData(kPageW, kPageH, pageFlags)),
                     Segment(2, 16, {}, PatternDictData(patterns, c.dictMmr, c.dictTemplate)),
                     Segment(3, 22, {2},
                             HalftoneData(RegionInfoData(c.rw, c.rh, c.rx, c.ry, c.op), g, patterns,
                                          c.rw, c.rh, gray))});
  w.page = NewBitmap(kPageW, kPageH, c.pageDefault);
  const Jbig2Bitmap region = ModelHalftone(g, patterns, c.rw, c.rh, gray);
  ModelCompose(&w.page.image(), region.image(), c.rx, c.ry, c.rw, c.rh, 0, 0, c.op);
  return w;
}

TEST(Jbig2HalftoneTest, WrittenHalftonesGiveTheModelsPageAndJbig2decs) {
  for (const HalftoneCase& c : kHalftones) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      const Written w = WriteHalftone(c, seed);
      ExpectPage(w.stream, w.page.image(), seed == 1, c.peer);
    }
  }
}

Bytes DictData(uint8_t flags, uint8_t pw, uint8_t ph, uint32_t grayMax,
               Bytes coded = {0xFF, 0xAC}) {
  Bytes d = {flags, pw, ph};
  PutBE(d, grayMax, 4);
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// A halftone of `gw` x `gh` cells and the given vectors over a 16 x 16 region; its planes
// are whatever the data leaves (all 1 as the arithmetic decoder reads past the end).
Bytes GridData(uint32_t gw, uint32_t gh, int32_t gx = 0, int32_t gy = 0, uint16_t rx = 1024,
               uint16_t ry = 0, uint8_t flags = 0, uint32_t regionSize = 16) {
  Bytes d = RegionInfoData(regionSize, regionSize, 0, 0, 0);
  d.push_back(flags);
  PutBE(d, gw, 4);
  PutBE(d, gh, 4);
  PutBE(d, static_cast<uint32_t>(gx), 4);
  PutBE(d, static_cast<uint32_t>(gy), 4);
  PutBE(d, rx, 2);
  PutBE(d, ry, 2);
  return d;
}

// DecodePage's result for a page, a pattern dictionary and a halftone region referring to
// `referred`; the blocks live after it as before.
int32_t DecodeResult(const Bytes& dict, const Bytes& halftone,
                     std::vector<uint32_t> referred = {2}) {
  const Bytes in = Stream(Organisation::kEmbedded,
                          {PageInfo(1, 1, PageInfoData(16, 16)), Segment(2, 16, {}, dict),
                           Segment(3, 22, std::move(referred), halftone)});
  const int64_t live = pdfcodecs::MKLiveAllocations();
  int32_t result = 1;
  {
    const PeerPage page = OurPage(in, SIZE_MAX, &result);
    EXPECT_TRUE(page.ok);
  }
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
  return result;
}

TEST(Jbig2HalftoneTest, HostileDictionariesAndGridsFailCleanly) {
  const Bytes dict = DictData(0, 4, 4, 3);
  const Bytes grid = GridData(4, 4);
  EXPECT_EQ(0, DecodeResult(dict, grid));
  EXPECT_EQ(0, DecodeResult(DictData(0, 16, 1, (1 << 20) + 255), grid)) << "at the limit";
  const struct {
    const char* name;
    Bytes dict, halftone;
    std::vector<uint32_t> referred;
  } cases[] = {
      {"dictionary of 6 bytes", Bytes(dict.begin(), dict.begin() + 6), grid, {2}},
      {"0-pixel-wide patterns", DictData(0, 0, 4, 3), grid, {2}},
      {"0-row patterns", DictData(1, 4, 0, 3), grid, {2}},
      {"GRAYMAX + 1 beyond 32 bits", DictData(0, 4, 4, 0xFFFFFFFF), grid, {2}},
      {"collective width beyond 32 bits", DictData(1, 255, 1, 0x01010102), grid, {2}},
      {"collective bitmap beyond 32 bits", DictData(0, 255, 255, 0x7FFFFF), grid, {2}},
      // 16 x 16 x 16 page pixels and 2^24 more at most.
      {"patterns beyond the page's limit", DictData(0, 16, 1, (1 << 20) + 256), grid, {2}},
      // Left for now: the generic decoder takes AT offsets of a byte, -128 at most.
      {"patterns wider than 128 pixels, arithmetic", DictData(0, 129, 1, 1), grid, {2}},
      {"halftone of 37 bytes", dict, Bytes(grid.begin(), grid.begin() + 37), {2}},
      {"no pattern dictionary", dict, grid, {}},
      {"giant grid", dict, GridData(0xFFFFFFFF, 0xFFFFFFFF), {2}},
      // 4 x 4 patterns and 2 planes: 18 per cell, (16 x 256 + 2^20) / 18 = 58481 cells.
      {"grid beyond the cover limit", dict, GridData(58482, 1), {2}},
      // The limit counts the pixels the page shows.
      {"grid beyond the limit, giant region", dict, GridData(242, 242, 0, 0, 1024, 0, 0, ~0u), {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(-1, DecodeResult(c.dict, c.halftone, c.referred));
  }
  // What the data can hold bounds nothing (the arithmetic data reads on as 0xFF bytes), so
  // a grid within the limit decodes whatever its vectors.
  for (const Bytes& ok :
       {GridData(58481, 1), GridData(241, 241, INT32_MIN, INT32_MAX, 0xFFFF, 0xFFFF, 8),
        GridData(241, 241, INT32_MAX, INT32_MIN, 0, 0xFFFF, 0x70),
        GridData(64, 64, -5000, -5000, 0, 0, 1), GridData(241, 241, 0, 0, 1024, 0, 8, ~0u)}) {
    EXPECT_EQ(0, DecodeResult(dict, ok));
  }
}

TEST(Jbig2HalftoneTest, EveryTruncationDecodesOrFailsCleanly) {
  for (const HalftoneCase& c : {kHalftones[4], kHalftones[6]}) {
    const Bytes in = WriteHalftone(c, 7).stream;
    for (size_t n = 0; n <= in.size(); ++n) {
      const Bytes part(in.begin(), in.begin() + n);
      int32_t result = 1;
      const int64_t live = pdfcodecs::MKLiveAllocations();
      OurPage(part, SIZE_MAX, &result);
      EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
      EXPECT_TRUE(result == 0 || result == -1 || result == 1) << n;
    }
  }
}

TEST(Jbig2HalftoneTest, EveryAllocationFailureIsCleanAndNeverAWrongPage) {
  for (const HalftoneCase& c : {kHalftones[3], kHalftones[7]}) {
    SCOPED_TRACE(c.name);
    const Written w = WriteHalftone(c, 5);
    const PeerPage expected = PageOf(w.page.image());
    SweepAllocations(0, -1, [&](const Limited& limited) {
      DJbig2Codec codec;
      const int32_t result = limited([&] {
        if (codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr) <
                0 ||
            codec.PumpData(w.stream.data(), static_cast<uint32_t>(w.stream.size())) < 0 ||
            codec.PreDecode() < 0)
          return -1;
        return codec.DecodePage(0);
      });
      if (result != 0) return result;
      // The halftone is the page's last segment: its failure is DecodePage's result.
      PeerPage page = PageOf(DJBig2Image{kPageW, kPageH, pdfcodecs::Jbig2Stride(kPageW),
                                         const_cast<uint8_t*>(codec.GetPageData(0))});
      return DifferentPixels(expected, page) == 0 ? 0 : -2;
    });
  }
}

}  // namespace
}  // namespace pdfcodecs_test
