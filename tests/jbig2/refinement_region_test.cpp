// Refinement decoding: random refinements coded by the test coder (contexts formed pixel by
// pixel) decode back with the same final contexts, for both templates, typical prediction,
// reference offsets that move the reference partly or wholly outside, and any AT offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "jbig2/refinement_region.h"
#include "jbig2_test_bitmaps.h"

using namespace pdfcodecs;
using namespace pdfcodecs::test;

namespace {

// Decodes into a bitmap already filled with `fill`, which must not show in the result, and leaves
// the final context states in `contexts` for comparison with the coder's.
Jbig2Bitmap Decode(const RefinementRegionParams& p, const std::vector<uint8_t>& coded, uint32_t w,
                   uint32_t h, std::vector<uint8_t>* contexts, int fill = 0) {
  Jbig2Bitmap out;
  EXPECT_EQ(0, out.Create(w, h));
  Jbig2ImageFill(&out.image(), fill);
  contexts->assign(RefinementContextCount(p.GRTEMPLATE), 0);
  Jbig2MqDecoder mq;
  mq.Init(coded.data(), coded.size());
  EXPECT_EQ(0, DecodeRefinementArith(p, contexts->data(), &mq, &out.image()));
  return out;
}

// A target close to the reference: the reference moved by (dx, dy) with some pixels flipped.
void NearCopy(const DJBig2Image& ref, int dx, int dy, Jbig2Bitmap* target, std::mt19937* rng) {
  DJBig2Image& im = target->image();
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t x = 0; x < im.width; ++x) {
      // Widened to 64 bits so that positions left of or above the reference stay negative: with dx
      // = 3, target x = 0 reads reference x = -3, which is outside and counts as 0.
      int v = Pixel(ref, int64_t{x} - dx, int64_t{y} - dy);
      // About one pixel in 23 differs, so typical prediction meets both uniform and changed
      // places.
      if ((*rng)() % 23 == 0) v ^= 1;
      SetPixel(&im, x, y, v);
    }
}

TEST(Jbig2Refinement, RandomRefinementsRoundTrip) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 160; ++trial) {
    RefinementRegionParams p;
    // The low three bits of the trial number choose template, prediction and nominal AT pixels, so
    // eight trials cover every combination: trial 5 is template 1, no prediction, nominal.
    p.GRTEMPLATE = static_cast<uint8_t>(trial % 2);
    p.TPGRON = (trial / 2) % 2;
    const bool nominal = (trial / 4) % 2;
    for (int i = 0; i < 4; ++i) p.GRAT[i] = -1;
    if (!nominal) {
      p.GRAT[1] = static_cast<int8_t>(-static_cast<int>(rng() % 3));
      p.GRAT[0] = static_cast<int8_t>(static_cast<int>(rng() % 256) - 128);
      // The first AT pixel lies in the bitmap being decoded and must come before the current
      // pixel. On the current row that means to its left, so an x of 60 becomes -1 - 60 % 50 =
      // -11.
      if (p.GRAT[1] == 0 && p.GRAT[0] >= 0) p.GRAT[0] = static_cast<int8_t>(-1 - p.GRAT[0] % 50);
      // The second AT pixel lies in the reference, which is complete, so any offset is allowed;
      // half of the y offsets stay within -2 to 2.
      p.GRAT[2] = static_cast<int8_t>(rng());
      p.GRAT[3] = static_cast<int8_t>(rng() % 2 ? rng() : rng() % 5 - 2);
    }
    Jbig2Bitmap ref, target;
    ASSERT_EQ(0, ref.Create(1 + rng() % 70, 1 + rng() % 30));
    ASSERT_EQ(0, target.Create(1 + rng() % 70, 1 + rng() % 30));
    RandomPicture(&ref, &rng, 1 + rng() % 4);
    p.GRREFERENCE = &ref.image();
    p.GRREFERENCEDX = static_cast<int32_t>(rng() % 9) - 4;
    p.GRREFERENCEDY = static_cast<int32_t>(rng() % 9) - 4;
    if (trial % 16 == 15) p.GRREFERENCEDX = 1000;  // the reference wholly outside
    NearCopy(ref.image(), p.GRREFERENCEDX, p.GRREFERENCEDY, &target, &rng);
    std::vector<uint8_t> contexts, decoded;
    const std::vector<uint8_t> coded = EncodeRefinement(p, target.image(), &contexts);
    // Every third trial starts from a black bitmap instead of a white one.
    const Jbig2Bitmap out =
        Decode(p, coded, target.image().width, target.image().height, &decoded, trial % 3 == 0);
    EXPECT_TRUE(SamePixels(target.image(), out.image())) << trial;
    // Equal states also catch a wrongly formed context that happened to give the right pixels.
    EXPECT_TRUE(contexts == decoded) << trial;
  }
}

TEST(Jbig2Refinement, TypicalRowsOfUniformReferenceCodeNoPixel) {
  for (uint8_t t = 0; t < 2; ++t) {
    RefinementRegionParams p;
    p.GRTEMPLATE = t;
    p.TPGRON = true;
    for (int8_t& a : p.GRAT) a = -1;
    Jbig2Bitmap ref;
    ASSERT_EQ(0, ref.Create(30, 10));
    Jbig2ImageFill(&ref.image(), 1);
    p.GRREFERENCE = &ref.image();
    p.GRREFERENCEDX = p.GRREFERENCEDY = 0;
    Jbig2Bitmap target;
    ASSERT_EQ(0, target.Create(30, 10));
    Jbig2ImageFill(&target.image(), 1);
    // Pixels on the reference's edge see outside (0) pixels and are coded; inner ones not.
    std::vector<uint8_t> contexts, decoded;
    const std::vector<uint8_t> coded = EncodeRefinement(p, target.image(), &contexts);
    const Jbig2Bitmap out = Decode(p, coded, 30, 10, &decoded);
    EXPECT_TRUE(SamePixels(target.image(), out.image()));
    EXPECT_TRUE(contexts == decoded);
    // The low four bits of a context are pixels already decoded and the rest are reference pixels:
    // nine for template 0 (0x1FF0), six for template 1 (0x3F0).
    const uint32_t uniformBlack = t == 0 ? 0x1FF0 : 0x3F0;  // all reference bits set
    // A state still at its initial 0 shows that no pixel was decoded in that context, whatever its
    // four decoded neighbours were.
    for (uint32_t low = 0; low < 16; ++low) EXPECT_EQ(0, decoded[uniformBlack | low]) << low;
  }
}

TEST(Jbig2Refinement, HostileOffsetsAndArguments) {
  std::mt19937 rng(17);
  const int8_t extremes[] = {-128, -2, -1, 0, 1, 2, 127};
  for (int trial = 0; trial < 100; ++trial) {
    RefinementRegionParams p;
    p.GRTEMPLATE = static_cast<uint8_t>(trial % 2);
    p.TPGRON = trial % 3 == 0;
    // The first AT pixel may now point at pixels not yet decoded, such as (1, 0).
    for (int8_t& a : p.GRAT) a = extremes[rng() % 7];
    Jbig2Bitmap ref;
    ASSERT_EQ(0, ref.Create(rng() % 12, rng() % 5));  // also 0 wide or 0 high
    if (ref.image().data) RandomPicture(&ref, &rng);
    p.GRREFERENCE = &ref.image();
    // With offsets at the ends of the range, a position minus the offset no longer fits 32 bits.
    const int32_t far[] = {INT32_MIN, -70000, -3, 0, 5, 70000, INT32_MAX};
    p.GRREFERENCEDX = far[rng() % 7];
    p.GRREFERENCEDY = far[rng() % 7];
    std::vector<uint8_t> noise(rng() % 30), c1, c2;
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    const uint32_t w = 1 + rng() % 20, h = 1 + rng() % 5;
    // The same noise decoded over white and over black must agree, so no pixel is left unwritten
    // and no earlier content of the bitmap reaches a context.
    const Jbig2Bitmap a = Decode(p, noise, w, h, &c1, 0), b = Decode(p, noise, w, h, &c2, 1);
    EXPECT_TRUE(SamePixels(a.image(), b.image())) << trial;
  }
  RefinementRegionParams p;
  Jbig2Bitmap im;
  ASSERT_EQ(0, im.Create(4, 4));
  // Room for the 13-bit contexts of template 0, the larger of the two sets.
  uint8_t cx[8192] = {};
  Jbig2MqDecoder mq;
  mq.Init(nullptr, 0);
  EXPECT_EQ(-1, DecodeRefinementArith(p, cx, &mq, &im.image()));  // no reference
  p.GRREFERENCE = &im.image();
  p.GRTEMPLATE = 2;
  EXPECT_EQ(-1, DecodeRefinementArith(p, cx, &mq, &im.image()));
  EXPECT_EQ(0u, RefinementContextCount(2));
  p.GRTEMPLATE = 1;
  Jbig2Bitmap empty;
  ASSERT_EQ(0, empty.Create(0, 7));
  // A bitmap without pixels is no error, even with no coded data.
  EXPECT_EQ(0, DecodeRefinementArith(p, cx, &mq, &empty.image()));
}

}  // namespace
