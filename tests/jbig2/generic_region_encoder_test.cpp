// Template-0 generic region encoding: what it codes decodes with our decoder to the same
// pixels, whatever the shape, with the bits after each row's last pixel ignored, and with
// contexts shared between bitmaps as a dictionary shares them; it agrees bit for bit with
// the tests' pixel-by-pixel coder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "jbig2/generic_region.h"
#include "jbig2/generic_region_encoder.h"
#include "jbig2/jbig2_image.h"
#include "jbig2_test_bitmaps.h"
#include "support/alloc_limit.h"

using namespace pdfcodecs;

namespace {

GenericRegionParams Template0() {
  GenericRegionParams p;
  std::copy(kJbig2Template0NominalAt, kJbig2Template0NominalAt + 8, p.GBAT);
  return p;
}

// Sets every bit after the last pixel of each row, and every padding byte.
void DirtyPadding(DJBig2Image* im) {
  const uint32_t bytes = (im->width + 7) / 8;
  for (uint32_t y = 0; y < im->height; ++y) {
    uint8_t* row = im->data + size_t{y} * im->stride;
    if (im->width % 8) row[bytes - 1] |= static_cast<uint8_t>(0xFF >> (im->width % 8));
    std::memset(row + bytes, 0xFF, im->stride - bytes);
  }
}

struct Shape {
  uint32_t width, height, density;
};

TEST(GenericRegionEncoder, DecodesToTheSamePixels) {
  // Sparse rows wider than 2000 pixels go through rows copied to the heap, and through long
  // white runs ending near a row's last byte.
  const Shape shapes[] = {{1, 1, 8},    {1, 1, 16},    {1, 70, 8},    {70, 1, 8},
                          {13, 9, 8},   {64, 64, 0},   {64, 64, 16},  {333, 77, 4},
                          {8, 200, 12}, {2500, 40, 1}, {2047, 30, 1}, {75, 20, 1}};
  std::mt19937 rng(5);
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    Jbig2Bitmap b;
    ASSERT_EQ(0, b.Create(s.width, s.height));
    test::RandomPicture(&b, &rng, s.density);
    if (s.density == 16) Jbig2ImageFill(&b.image(), 1);
    Jbig2Bitmap clean;
    ASSERT_EQ(0, clean.Create(s.width, s.height));
    Jbig2Compose(&clean.image(), b.image(), 0, 0, kJbig2ComposeReplace);
    DirtyPadding(&b.image());

    Jbig2OutBuffer coded;
    ASSERT_EQ(0, EncodeGenericRegion(b.image(), &coded));
    EXPECT_EQ(0xAC, coded.back());
    // The tests' own coder forms every context pixel by pixel from the template.
    EXPECT_EQ(test::EncodeGeneric(Template0(), clean.image()),
              std::vector<uint8_t>(coded.data(), coded.data() + coded.size()));
    Jbig2Bitmap back;
    ASSERT_EQ(0, back.Create(s.width, s.height));
    ASSERT_EQ(0, DecodeGenericRegion(Template0(), coded.data(), coded.size(), &back.image()));
    EXPECT_TRUE(test::SamePixels(clean.image(), back.image()));
  }
}

// Large enough for the wide contexts, with a second bitmap on the same contexts and coder.
TEST(GenericRegionEncoder, SharedContextsAcrossBitmaps) {
  std::mt19937 rng(9);
  Jbig2Bitmap a, b;
  ASSERT_EQ(0, a.Create(1000, 600));
  ASSERT_EQ(0, b.Create(37, 21));
  test::RandomPicture(&a, &rng, 3);
  test::RandomPicture(&b, &rng, 6);
  std::vector<uint8_t> cx(kJbig2Template0Contexts, 0);
  Jbig2OutBuffer coded;
  Jbig2MqEncoder mq;
  mq.Init(&coded);
  EncodeGenericTemplate0(a.image(), cx.data(), &mq);
  EncodeGenericTemplate0(b.image(), cx.data(), &mq);
  ASSERT_TRUE(mq.Flush());

  std::vector<uint8_t> dcx(kJbig2Template0Contexts, 0);
  Jbig2MqDecoder d;
  d.Init(coded.data(), coded.size());
  Jbig2Bitmap a2, b2;
  ASSERT_EQ(0, a2.Create(1000, 600));
  ASSERT_EQ(0, b2.Create(37, 21));
  ASSERT_EQ(0, DecodeGenericArith(Template0(), dcx.data(), &d, &a2.image()));
  ASSERT_EQ(0, DecodeGenericArith(Template0(), dcx.data(), &d, &b2.image()));
  EXPECT_TRUE(test::SamePixels(a.image(), a2.image()));
  EXPECT_TRUE(test::SamePixels(b.image(), b2.image()));
  EXPECT_EQ(cx, dcx);
}

TEST(GenericRegionEncoder, SegmentDataAndMemoryFailure) {
  Jbig2Bitmap b;
  ASSERT_EQ(0, b.Create(10, 3));
  Jbig2ImageFill(&b.image(), 1);
  Jbig2OutBuffer data;
  ASSERT_EQ(0, Jbig2WriteGenericRegionData(b.image(), 5, 7, &data));
  const std::vector<uint8_t> head(data.data(), data.data() + 26);
  EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 10, 0, 0, 0,    3,    0,    0, 0,    5,    0,
                                  0, 0, 7, 0,  0, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}),
            head);
  for (int64_t n = 0; n < 2; ++n) {
    Jbig2OutBuffer out;
    pdfcodecs_test::ScopedAllocLimit limit(n);
    EXPECT_EQ(kErrNoMemory, Jbig2WriteGenericRegionData(b.image(), 0, 0, &out));
  }
  // A wide region also needs its row copies.
  Jbig2Bitmap wide;
  ASSERT_EQ(0, wide.Create(2500, 3));
  Jbig2ImageFill(&wide.image(), 1);
  for (int64_t n = 0; n < 3; ++n) {
    Jbig2OutBuffer out;
    pdfcodecs_test::ScopedAllocLimit limit(n);
    EXPECT_EQ(kErrNoMemory, Jbig2WriteGenericRegionData(wide.image(), 0, 0, &out)) << n;
  }
}

}  // namespace
