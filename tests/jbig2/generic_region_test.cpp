// Generic region decoding: random regions coded by the test coder decode back through the
// nominal-AT path and the any-AT path alike, with the same final contexts; typical
// prediction, skipped pixels, hostile AT offsets, empty bitmaps and data, and MMR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "frame/owned.h"
#include "jbig2/generic_region.h"
#include "jbig2_test_bitmaps.h"
#include "pdfcodecs/memory.h"

using namespace pdfcodecs;
using namespace pdfcodecs::test;

namespace {

constexpr int16_t kNominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};

using ArithPath = int32_t (*)(const GenericRegionParams&, uint8_t*, Jbig2MqDecoder*, DJBig2Image*);

// Decodes `coded` into a fresh bitmap of the given size (pre-filled with `fill`), checking
// the final contexts against `contexts` when given.
Jbig2Bitmap Decode(ArithPath path, const GenericRegionParams& p, const std::vector<uint8_t>& coded,
                   uint32_t w, uint32_t h, const std::vector<uint8_t>* contexts = nullptr,
                   int fill = 0) {
  Jbig2Bitmap out;
  EXPECT_EQ(0, out.Create(w, h));
  Jbig2ImageFill(&out.image(), fill);
  std::vector<uint8_t> cx(GenericContextCount(p.GBTEMPLATE), 0);
  Jbig2MqDecoder mq;
  mq.Init(coded.data(), coded.size());
  EXPECT_EQ(0, path(p, cx.data(), &mq, &out.image()));
  if (contexts) {
    EXPECT_TRUE(cx == *contexts);
  }
  return out;
}

// Codes `src` with the test coder and decodes it on both paths: the pixels and the final
// contexts come back on each.
void ExpectBothPathsDecode(const GenericRegionParams& p, const Jbig2Bitmap& src, int trial) {
  const uint32_t w = src.image().width, h = src.image().height;
  MqTestEncoder mq;
  std::vector<uint8_t> contexts;
  EncodeGeneric(p, src.image(), &mq, &contexts);
  const std::vector<uint8_t> coded = mq.Finish();
  EXPECT_TRUE(
      SamePixels(src.image(), Decode(DecodeGenericArith, p, coded, w, h, &contexts, 1).image()))
      << trial;
  EXPECT_TRUE(
      SamePixels(src.image(), Decode(DecodeGenericArithAnyAt, p, coded, w, h, &contexts).image()))
      << trial;
}

void RandomAt(GenericRegionParams* p, std::mt19937* rng) {
  for (int i = 0; i < 4; ++i) {
    int dy = -static_cast<int>((*rng)() % 4);
    int dx = static_cast<int>((*rng)() % 256) - 128;
    if ((*rng)() % 2) dx = static_cast<int>((*rng)() % 9) - 4;  // mostly near the pixel
    if (dy == 0 && dx >= 0) dx = -1 - dx % 100;
    p->GBAT[2 * i] = static_cast<int8_t>(dx);
    p->GBAT[2 * i + 1] = static_cast<int8_t>(dy);
  }
}

TEST(Jbig2Generic, RandomRegionsRoundTripOnBothPaths) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 160; ++trial) {
    GenericRegionParams p;
    p.GBTEMPLATE = static_cast<uint8_t>(trial % 4);
    p.TPGDON = (trial / 4) % 2;
    const bool nominal = (trial / 8) % 2;
    if (nominal)
      std::copy(kNominal[p.GBTEMPLATE], kNominal[p.GBTEMPLATE] + 8, p.GBAT);
    else
      RandomAt(&p, &rng);
    const uint32_t w = 1 + rng() % 77, h = 1 + rng() % 40;
    Jbig2Bitmap src;
    ASSERT_EQ(0, src.Create(w, h));
    RandomPicture(&src, &rng, 1 + rng() % 8);
    MqTestEncoder mq;
    std::vector<uint8_t> contexts;
    EncodeGeneric(p, src.image(), &mq, &contexts);
    const std::vector<uint8_t> coded = mq.Finish();
    const Jbig2Bitmap fast = Decode(DecodeGenericArith, p, coded, w, h, &contexts);
    const Jbig2Bitmap any = Decode(DecodeGenericArithAnyAt, p, coded, w, h, &contexts, 1);
    EXPECT_TRUE(SamePixels(src.image(), fast.image())) << trial;
    EXPECT_TRUE(SamePixels(src.image(), any.image())) << trial;
    // Whole rows match too: the decoders leave the padding bits clear.
    for (uint32_t y = 0; y < h; ++y)
      EXPECT_EQ(0, std::memcmp(fast.Row(y), any.Row(y), (w + 7) / 8)) << trial;
  }
}

// Narrow regions as symbols are, each width's last byte holding 1 to 8 pixels and widths
// around the word boundaries: the nominal path holds the rows above of regions up to 56
// pixels wide in words and decodes the last pixels of a row apart from its whole bytes, and
// gives the pixels and contexts the any-AT path gives.
TEST(Jbig2Generic, NarrowRegionsOfEveryLastByteDecodeAlike) {
  constexpr uint32_t kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  15, 16,
                                  17, 31, 32, 33, 55, 56, 57, 63, 64, 65};
  std::mt19937 rng(5);
  int trial = 0;
  for (const uint32_t w : kWidths)
    for (uint8_t t = 0; t < 4; ++t)
      for (const bool tpgdon : {false, true}) {
        GenericRegionParams p;
        p.GBTEMPLATE = t;
        p.TPGDON = tpgdon;
        std::copy(kNominal[t], kNominal[t] + 8, p.GBAT);
        Jbig2Bitmap src;
        ASSERT_EQ(0, src.Create(w, 3 + rng() % 30));
        RandomPicture(&src, &rng, 1 + rng() % 8);
        ExpectBothPathsDecode(p, src, trial++);
      }
}

// Wide rows mostly white with sparse dots, rows of noise, and white rows: the nominal path
// takes its calm-row, busy-row and white-run forms on them, and all give the pixels the
// any-AT path gives.
TEST(Jbig2Generic, CalmBusyAndWhiteRowsDecodeAlike) {
  std::mt19937 rng(8);
  for (int trial = 0; trial < 12; ++trial) {
    GenericRegionParams p;
    p.GBTEMPLATE = static_cast<uint8_t>(trial % 4);
    p.TPGDON = trial % 3 == 1;
    std::copy(kNominal[p.GBTEMPLATE], kNominal[p.GBTEMPLATE] + 8, p.GBAT);
    const uint32_t w = 300 + rng() % 64, h = 36;
    Jbig2Bitmap src;
    ASSERT_EQ(0, src.Create(w, h));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t kind = (y / 6 + trial / 4) % 3;
        const bool dot = rng() % 97 == 0;
        SetPixel(&src.image(), x, y, kind == 0 ? dot : kind == 1 ? static_cast<int>(rng() & 1) : 0);
      }
    ExpectBothPathsDecode(p, src, trial);
  }
}

// Regions large enough for the wide contexts of every template, with white, sparse and
// busy stretches, and with typical prediction on some: the pixels and final contexts are
// the any-AT path's.
TEST(Jbig2Generic, LargeRegionsDecodeOnWideContextsAlike) {
  std::mt19937 rng(5);
  for (uint8_t t = 0; t < 4; ++t) {
    GenericRegionParams p;
    p.GBTEMPLATE = t;
    p.TPGDON = t % 2;
    std::copy(kNominal[t], kNominal[t] + 8, p.GBAT);
    const uint32_t w = 1029, h = 520;  // over 8 pixels per context of template 0
    Jbig2Bitmap src;
    ASSERT_EQ(0, src.Create(w, h));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t kind = (y / 40 + x / 300) % 4;
        const int v = kind == 0   ? 0
                      : kind == 1 ? rng() % 61 == 0
                      : kind == 2 ? (x ^ y) / 3 % 2
                                  : rng() & 1;
        SetPixel(&src.image(), x, y, v);
      }
    ExpectBothPathsDecode(p, src, t);
  }
}

// The first AT pixel anywhere a row register reaches (the row itself up to 31 pixels back,
// the rows above up to 8 pixels either way) and just beyond, the others nominal, as pattern
// dictionaries and halftone planes have them: the pixels and contexts of the any-AT path.
TEST(Jbig2Generic, FirstAtPixelInRegisterReachDecodesAlike) {
  std::mt19937 rng(17);
  const int16_t firsts[][2] = {{-1, 0},  {-4, 0}, {-17, 0}, {-31, 0}, {-32, 0},
                               {-8, -1}, {8, -1}, {-9, -1}, {9, -1},  {0, -2},
                               {-8, -2}, {8, -2}, {2, -1},  {3, -1},  {5, -3}};
  int trial = 0;
  for (const auto& first : firsts)
    for (uint8_t t = 0; t < 4; ++t, ++trial) {
      GenericRegionParams p;
      p.GBTEMPLATE = t;
      p.TPGDON = trial % 3 == 0;
      std::copy(kNominal[t], kNominal[t] + 8, p.GBAT);
      p.GBAT[0] = first[0];
      p.GBAT[1] = first[1];
      const uint32_t w = 70 + rng() % 90, h = 1 + rng() % 30;
      Jbig2Bitmap src;
      ASSERT_EQ(0, src.Create(w, h));
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          SetPixel(&src.image(), x, y, (y / 5) % 2 ? static_cast<int>(rng() & 1) : rng() % 53 == 0);
      ExpectBothPathsDecode(p, src, trial);
    }
}

TEST(Jbig2Generic, TypicalPredictionCopiesRowsWithoutCodingPixels) {
  // Every row like the one above: SLTP is 1 once, then 0; no pixel context is touched.
  for (uint8_t t = 0; t < 4; ++t) {
    GenericRegionParams p;
    p.GBTEMPLATE = t;
    p.TPGDON = true;
    std::memcpy(p.GBAT, kNominal[t], 8);
    Jbig2Bitmap src;
    ASSERT_EQ(0, src.Create(40, 12));
    MqTestEncoder mq;
    std::vector<uint8_t> contexts;
    EncodeGeneric(p, src.image(), &mq, &contexts);
    const std::vector<uint8_t> coded = mq.Finish();
    const Jbig2Bitmap out = Decode(DecodeGenericArith, p, coded, 40, 12, &contexts, 1);
    EXPECT_TRUE(SamePixels(src.image(), out.image()));
    for (size_t i = 0; i < contexts.size(); ++i) {
      if (i != kGenericSltp[t]) {
        ASSERT_EQ(0, contexts[i]) << i;
      }
    }
    EXPECT_NE(0, contexts[kGenericSltp[t]]);
  }
}

TEST(Jbig2Generic, SkippedPixelsStayWhiteAndAreNotCoded) {
  std::mt19937 rng(8);
  for (int trial = 0; trial < 24; ++trial) {
    GenericRegionParams p;
    p.GBTEMPLATE = static_cast<uint8_t>(trial % 4);
    if (trial % 8 < 4)
      std::copy(kNominal[p.GBTEMPLATE], kNominal[p.GBTEMPLATE] + 8, p.GBAT);
    else
      RandomAt(&p, &rng);
    const uint32_t w = 1 + rng() % 50, h = 1 + rng() % 20;
    Jbig2Bitmap src, skip;
    ASSERT_EQ(0, src.Create(w, h));
    // A SKIP smaller than the region: pixels beyond it are coded.
    ASSERT_EQ(0, skip.Create(w - rng() % (w / 2 + 1), h - rng() % (h / 2 + 1)));
    RandomPicture(&src, &rng);
    RandomPicture(&skip, &rng);
    for (uint32_t y = 0; y < skip.image().height; ++y)
      for (uint32_t x = 0; x < skip.image().width; ++x)
        if (Pixel(skip.image(), x, y)) SetPixel(&src.image(), x, y, 0);
    p.USESKIP = true;
    p.SKIP = &skip.image();
    MqTestEncoder mq;
    std::vector<uint8_t> contexts;
    EncodeGeneric(p, src.image(), &mq, &contexts);
    const std::vector<uint8_t> coded = mq.Finish();
    EXPECT_TRUE(
        SamePixels(src.image(), Decode(DecodeGenericArith, p, coded, w, h, &contexts, 1).image()));
    EXPECT_TRUE(SamePixels(src.image(),
                           Decode(DecodeGenericArithAnyAt, p, coded, w, h, &contexts).image()));
  }
}

TEST(Jbig2Generic, AnyAtOffsetStaysInsideAndReadsOnlyDecodedPixels) {
  // AT pixels below, right on the row itself, or far outside: no access outside the bitmap
  // (the sanitizers watch), and the bitmap's earlier content never shows through.
  std::mt19937 rng(99);
  const int8_t extremes[] = {-128, -127, -9, -1, 0, 1, 8, 126, 127};
  for (int trial = 0; trial < 200; ++trial) {
    GenericRegionParams p;
    p.GBTEMPLATE = static_cast<uint8_t>(trial % 4);
    p.TPGDON = trial % 3 == 0;
    for (int16_t& a : p.GBAT) a = extremes[rng() % 9];
    const uint32_t w = 1 + rng() % 20, h = 1 + rng() % 6;
    std::vector<uint8_t> noise(rng() % 40);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    const Jbig2Bitmap white = Decode(DecodeGenericArith, p, noise, w, h, nullptr, 0);
    const Jbig2Bitmap black = Decode(DecodeGenericArith, p, noise, w, h, nullptr, 1);
    const Jbig2Bitmap any = Decode(DecodeGenericArithAnyAt, p, noise, w, h, nullptr, 1);
    EXPECT_TRUE(SamePixels(white.image(), black.image())) << trial;
    EXPECT_TRUE(SamePixels(white.image(), any.image())) << trial;
  }
}

TEST(Jbig2Generic, EmptyBitmapsDataAndBadArguments) {
  const int64_t live = MKLiveAllocations();
  GenericRegionParams p;
  std::memcpy(p.GBAT, kNominal[0], 8);
  for (uint32_t w : {0u, 5u})
    for (uint32_t h : {0u, 3u}) {
      Jbig2Bitmap b;
      ASSERT_EQ(0, b.Create(w, h));
      EXPECT_EQ(0, DecodeGenericRegion(p, nullptr, 0, &b.image())) << w << "x" << h;
    }
  // No data at all decodes all rows as if 0xFF bytes followed.
  {
    Jbig2Bitmap b;
    ASSERT_EQ(0, b.Create(70, 9));
    EXPECT_EQ(0, DecodeGenericRegion(p, nullptr, 0, &b.image()));
    const std::vector<uint8_t> ff(64, 0xFF);
    EXPECT_TRUE(SamePixels(b.image(), Decode(DecodeGenericArith, p, ff, 70, 9).image()));
    p.GBTEMPLATE = 4;
    EXPECT_EQ(-1, DecodeGenericRegion(p, ff.data(), ff.size(), &b.image()));
    EXPECT_EQ(0u, GenericContextCount(4));
    p.GBTEMPLATE = 1;
    EXPECT_EQ(-1, DecodeGenericRegion(p, ff.data(), ff.size(), nullptr));
    DJBig2Image noData{8, 8, 4, nullptr};
    EXPECT_EQ(-1, DecodeGenericRegion(p, ff.data(), ff.size(), &noData));
    p.MMR = true;
    EXPECT_EQ(-1, DecodeGenericRegion(p, ff.data(), ff.size(), &noData));
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(Jbig2Generic, TruncatedArithmeticDataStillFillsEveryRow) {
  std::mt19937 rng(4);
  GenericRegionParams p;
  std::memcpy(p.GBAT, kNominal[0], 8);
  Jbig2Bitmap src;
  ASSERT_EQ(0, src.Create(64, 64));
  RandomPicture(&src, &rng);
  std::vector<uint8_t> coded = EncodeGeneric(p, src.image());
  coded.resize(coded.size() / 2);
  std::vector<uint8_t> padded = coded;
  padded.resize(coded.size() + 4096, 0xFF);
  const Jbig2Bitmap cut = Decode(DecodeGenericArith, p, coded, 64, 64);
  EXPECT_TRUE(SamePixels(cut.image(), Decode(DecodeGenericArith, p, padded, 64, 64).image()));
  // The first rows are intact.
  for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(Pixel(src.image(), x, 0), Pixel(cut.image(), x, 0));
}

TEST(Jbig2Generic, MmrRegionsBlocksAndTruncation) {
  std::mt19937 rng(12);
  Jbig2Bitmap a, b;
  ASSERT_EQ(0, a.Create(93, 31));
  ASSERT_EQ(0, b.Create(93, 31));
  RandomPicture(&a, &rng, 2);
  RandomPicture(&b, &rng, 3);
  const std::vector<uint8_t> ca = EncodeMmr(a.image()), cb = EncodeMmr(b.image());
  std::vector<uint8_t> both = ca;
  both.insert(both.end(), cb.begin(), cb.end());
  GenericRegionParams p;
  p.MMR = true;
  Jbig2Bitmap out;
  ASSERT_EQ(0, out.Create(93, 31));
  Jbig2ImageFill(&out.image(), 1);
  ASSERT_EQ(0, DecodeGenericRegion(p, ca.data(), ca.size(), &out.image()));
  EXPECT_TRUE(SamePixels(a.image(), out.image()));
  // Blocks one after another, each up to its end code and byte boundary.
  size_t used = 0;
  ASSERT_EQ(0, DecodeGenericMmr(both.data(), both.size(), &out.image(), &used));
  EXPECT_EQ(ca.size(), used);
  EXPECT_TRUE(SamePixels(a.image(), out.image()));
  size_t used2 = 0;
  ASSERT_EQ(0, DecodeGenericMmr(both.data() + used, both.size() - used, &out.image(), &used2));
  EXPECT_EQ(cb.size(), used2);
  EXPECT_TRUE(SamePixels(b.image(), out.image()));
  // Data that runs out leaves the remaining rows white; nothing is read past the end.
  for (size_t cut : {size_t{0}, size_t{1}, ca.size() / 3, ca.size() / 2}) {
    std::vector<uint8_t> part(ca.begin(), ca.begin() + cut);
    Jbig2ImageFill(&out.image(), 1);
    size_t n = 99;
    ASSERT_EQ(0, DecodeGenericMmr(part.data(), part.size(), &out.image(), &n));
    EXPECT_LE(n, cut);
    EXPECT_EQ(0, out.image().data[out.image().stride * 30]) << cut;
  }
}

}  // namespace
