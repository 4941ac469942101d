// JBIG2 bitmaps: creation limits, fill, XOR, row comparison, and composition held against
// a pixel-by-pixel model over random shapes, offsets and operators.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "jbig2/jbig2_image.h"
#include "pdfcodecs/memory.h"

using namespace pdfcodecs;

namespace {

// Positions outside the bitmap read as 0, so callers need no bounds check here. The top bit of a
// byte is its leftmost pixel: x = 10 is bit 5 of byte 1.
int Pixel(const DJBig2Image& im, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= im.width || y >= im.height) return 0;
  return (im.data[y * im.stride + x / 8] >> (7 - x % 8)) & 1;
}

// Unlike Pixel this has no bounds check: (x, y) must lie inside the bitmap.
void SetPixel(DJBig2Image* im, int64_t x, int64_t y, int v) {
  uint8_t& b = im->data[y * im->stride + x / 8];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  b = static_cast<uint8_t>(v ? b | bit : b & ~bit);
}

// Operands are single bits, 0 or 1. Any operator other than 0 to 4 falls out of the switch and
// keeps the destination, as Jbig2Compose is expected to do.
int Op(int d, int s, int op) {
  switch (op) {
    case 0:
      return d | s;
    case 1:
      return d & s;
    case 2:
      return d ^ s;
    case 3:
      return !(d ^ s);
    case 4:
      return s;
  }
  return d;
}

// Whole rows are filled up to the stride, so the padding bits past the width hold noise too and
// composition has to cope with it.
void Randomize(Jbig2Bitmap* b, std::mt19937* rng) {
  DJBig2Image& im = b->image();
  for (size_t i = 0; i < size_t{im.stride} * im.height; ++i)
    im.data[i] = static_cast<uint8_t>((*rng)());
}

TEST(Jbig2Image, CreateSizesAndLimits) {
  // Taken before the first bitmap and compared once `b` is gone, so bits kept by a failed Create
  // would show as a difference.
  const int64_t live = MKLiveAllocations();
  {
    Jbig2Bitmap b;
    ASSERT_EQ(0, b.Create(33, 3));
    // 33 pixels need two 32-bit words, so a row is 8 bytes and the three rows make the 24 zero
    // bytes checked next.
    EXPECT_EQ(8u, b.image().stride);
    for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(0, b.image().data[i]);
    EXPECT_EQ(4u, Jbig2Stride(1));
    EXPECT_EQ(4u, Jbig2Stride(32));
    EXPECT_EQ(8u, Jbig2Stride(33));
    EXPECT_EQ(0u, Jbig2Stride(0));
    // width x height beyond 32 bits: no bits, -1, without allocating.
    EXPECT_EQ(-1, b.Create(0x10000, 0x10001));
    EXPECT_EQ(nullptr, b.image().data);
    // 1 pixel wide: within 32 bits as pixels, but 4 bytes a row are 16 GiB.
    EXPECT_EQ(-1, b.Create(1, 0xFFFFFFFF));
    // 0x40000000 rows of 4 bytes come to exactly 2^32 bytes, the first size that 32 bits cannot
    // hold.
    EXPECT_EQ(-1, b.Create(1, 0x40000000));
    EXPECT_EQ(nullptr, b.image().data);
    EXPECT_EQ(0, b.Create(0, 10));  // empty, but made
    EXPECT_EQ(nullptr, b.image().data);
    // The limit has to go back to -1 right after the one Create that should fail, or later
    // allocations would fail as well.
    MKSetAllocLimit(0);
    EXPECT_EQ(-1, b.Create(8, 8));
    MKSetAllocLimit(-1);
    EXPECT_EQ(nullptr, b.image().data);
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(Jbig2Image, FillXorAndRowCompare) {
  Jbig2Bitmap a, b;
  ASSERT_EQ(0, a.Create(13, 3));
  ASSERT_EQ(0, b.Create(13, 3));
  Jbig2ImageFill(&a.image(), 7);
  // Byte 11 is the last padding byte of row 2 (stride 4): a fill with a value other than 0 sets
  // whole bytes, not only the 13 pixels.
  EXPECT_EQ(0xFF, a.image().data[11]);
  b.Row(1)[0] = 0x81;
  Jbig2ImageXor(&a.image(), b.image());
  EXPECT_EQ(0x7E, a.Row(1)[0]);
  EXPECT_EQ(0xFF, a.Row(0)[0]);
  // Rows 0 and 2 differ only in padding bits past pixel 12.
  a.Row(2)[1] = 0xF8;
  EXPECT_TRUE(Jbig2RowsEqual(a.image(), 0, 2));
  // In byte 1 of a 13-pixel row the top five bits are pixels 8 to 12. 0xF8 keeps them all black
  // like row 0, while 0xF0 turns pixel 12 white.
  a.Row(2)[1] = 0xF0;
  EXPECT_FALSE(Jbig2RowsEqual(a.image(), 0, 2));
  EXPECT_FALSE(Jbig2RowsEqual(a.image(), 0, 3));
  Jbig2Bitmap other;
  ASSERT_EQ(0, other.Create(12, 3));
  Jbig2ImageFill(&other.image(), 1);
  Jbig2ImageXor(&a.image(), other.image());  // another shape: unchanged
  EXPECT_EQ(0x7E, a.Row(1)[0]);
}

TEST(Jbig2Image, ComposeMatchesThePixelModel) {
  // The fixed seed makes every run draw the same shapes, so a reported round number can be
  // reproduced.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    Jbig2Bitmap dst, src;
    // Every other round wide enough for several whole words a row.
    const uint32_t span = round % 2 ? 70 : 300;
    ASSERT_EQ(0, dst.Create(1 + rng() % span, 1 + rng() % 9));
    ASSERT_EQ(0, src.Create(1 + rng() % span, 1 + rng() % 9));
    Randomize(&dst, &rng);
    Randomize(&src, &rng);
    Jbig2Bitmap expect;
    ASSERT_EQ(0, expect.Create(dst.image().width, dst.image().height));
    std::memcpy(expect.image().data, dst.image().data,
                size_t{dst.image().stride} * dst.image().height);
    // x runs from -40 to span - 11 and y from -6 to 9, so windows start left of, above, inside and
    // below the destination.
    const int64_t x = static_cast<int64_t>(rng() % (span + 30)) - 40;
    const int64_t y = static_cast<int64_t>(rng() % 16) - 6;
    const uint32_t w = rng() % (span + 10), h = rng() % 12, sx = rng() % (span / 3), sy = rng() % 4;
    // Gives 0 to 5, so the unknown operator 5 is drawn as well.
    const int op = static_cast<int>(rng() % 6);
    Jbig2Compose(&dst.image(), src.image(), x, y, w, h, sx, sy, op);
    for (int64_t r = 0; r < h; ++r) {
      for (int64_t c = 0; c < w; ++c) {
        const int64_t dx = x + c, dy = y + r, px = sx + c, py = sy + r;
        // The model clips a pixel on either side: one that falls off the destination, or one the
        // source does not have, leaves the destination as it was.
        if (dx < 0 || dy < 0 || dx >= dst.image().width || dy >= dst.image().height) continue;
        if (px >= src.image().width || py >= src.image().height) continue;
        SetPixel(&expect.image(), dx, dy,
                 Op(Pixel(expect.image(), dx, dy), Pixel(src.image(), px, py), op));
      }
    }
    for (uint32_t r = 0; r < dst.image().height; ++r)
      for (uint32_t c = 0; c < dst.image().width; ++c)
        ASSERT_EQ(Pixel(expect.image(), c, r), Pixel(dst.image(), c, r))
            << "round " << round << " at " << c << "," << r;
  }
}

TEST(Jbig2Image, ComposeEdgeCases) {
  Jbig2Bitmap page, region;
  ASSERT_EQ(0, page.Create(32, 2));
  ASSERT_EQ(0, region.Create(16, 1));
  region.Row(0)[0] = 0xFF;  // pixels 0-7 black, 8-15 white
  region.Row(0)[1] = 0x00;
  // At x = -5 the region's pixels 5..15 land on columns 0..10.
  Jbig2Compose(&page.image(), region.image(), -5, 0, kJbig2ComposeOr);
  EXPECT_EQ(0xE0, page.Row(0)[0]);
  EXPECT_EQ(0x00, page.Row(0)[1]);
  // REPLACE writes the white pixels too, inside the window only.
  Jbig2ImageFill(&page.image(), 1);
  Jbig2Compose(&page.image(), region.image(), 4, 1, kJbig2ComposeReplace);
  // Row 1 was all black. The region covers columns 4 to 19: its black half lands on 4 to 11, its
  // white half on 12 to 19, giving 0xFF, 0xF0, 0x0F.
  EXPECT_EQ(0xFF, page.Row(1)[0]);
  EXPECT_EQ(0xF0, page.Row(1)[1]);
  EXPECT_EQ(0x0F, page.Row(1)[2]);
  EXPECT_EQ(0xFF, page.Row(0)[1]);
  // Empty windows, windows off the page and unknown operators change nothing.
  Jbig2Bitmap empty;
  ASSERT_EQ(0, empty.Create(0, 4));
  const uint8_t before = page.Row(1)[2];
  Jbig2Compose(&page.image(), empty.image(), 0, 0, kJbig2ComposeReplace);
  // Each window here just misses: column 32 is the first past the page, row 2 the first below it,
  // and at x = -16 the region's last pixel lands on column -1.
  Jbig2Compose(&page.image(), region.image(), 32, 0, kJbig2ComposeReplace);
  Jbig2Compose(&page.image(), region.image(), 0, 2, kJbig2ComposeReplace);
  Jbig2Compose(&page.image(), region.image(), -16, 1, kJbig2ComposeReplace);
  Jbig2Compose(&page.image(), region.image(), 0, 1, 5);
  EXPECT_EQ(before, page.Row(1)[2]);
  EXPECT_EQ(0xFF, page.Row(1)[0]);
}

}  // namespace
