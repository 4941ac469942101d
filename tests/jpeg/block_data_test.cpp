// DBlockData: geometry queries on the edges of the rect, owned and viewed memory, and the
// copies into rectangles and into linear buffers given in pieces.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "jpeg/block_data.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

// Checks the block type that pairs a pointer and stride with a rect, first as owner or viewer of
// its memory, then as source and target of copies. The live allocation count shows when memory is
// taken and given back. Rectangle copies compare each destination byte with the source byte at the
// same image coordinates. Linear copies are resumed with fresh targets until the source reports it
// is done, so the source has to keep the position between calls.
TEST(DBlockData, CreateResetAndViews) {
  // Taken as a baseline so that the later checks measure only what this test allocates.
  const int64_t live = MKLiveAllocations();
  {
    DBlockData block;
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.bytesPerPixel, 1u);
    block.Create(3, 2, 4);
    ASSERT_FALSE(block.IsEmpty());
    // 3 pixels of 4 bytes give 12, so rows are packed without padding.
    EXPECT_EQ(block.stride, 12u);
    EXPECT_EQ(block.rect.right, 3);
    EXPECT_EQ(block.rect.bottom, 2);
    EXPECT_EQ(block.ownsData, 1);
    EXPECT_EQ(MKLiveAllocations(), live + 1);

    DBlockData view(block);  // a copy views the same memory and never frees it
    EXPECT_EQ(view.data, block.data);
    EXPECT_EQ(view.ownsData, 0);
    DBlockData assigned;
    assigned = block;
    assigned = assigned;  // assigning to itself changes nothing
    EXPECT_EQ(assigned.data, block.data);
    EXPECT_EQ(assigned.ownsData, 0);
    view.Reset();
    EXPECT_FALSE(block.IsEmpty());

    block.Reset();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.stride, 0u);
    EXPECT_EQ(MKLiveAllocations(), live);

    block.Create(4, 4, 1);
    unsigned char mine[16];
    block.Attach(mine, 4, 0, 0, 4, 4, 1);  // the owned block is released, not leaked
    EXPECT_EQ(MKLiveAllocations(), live);
    block.Create(0, 5, 3);  // nothing to allocate
    EXPECT_TRUE(block.IsEmpty());
    // 70000 * 70000 * 4 is 19,600,000,000, which wraps to 2,420,130,816 in 32 bits; a wrapped size
    // would look usable, so the block has to stay empty.
    block.Create(70000, 70000, 4);  // beyond 32 bits
    EXPECT_TRUE(block.IsEmpty());
  }
  EXPECT_EQ(MKLiveAllocations(), live);
}

TEST(DBlockData, EdgesOfTheRect) {
  unsigned char pixels[100];
  DBlockData block;
  // The stride of 20 is wider than the 5 * 2 = 10 bytes of a row, so address checks can tell
  // stride from row width.
  block.Attach(pixels, 20, 10, 20, 15, 25, 2);  // rect (10, 20, 15, 25)
  EXPECT_TRUE(block.ContainPoint({10, 20}));
  EXPECT_TRUE(block.ContainPoint({15, 25}));  // right and bottom edges included
  EXPECT_FALSE(block.ContainPoint({16, 22}));
  EXPECT_FALSE(block.ContainPoint({12, 19}));
  EXPECT_TRUE(block.ContainRect({10, 20, 15, 25}));
  EXPECT_FALSE(block.ContainRect({9, 20, 15, 25}));
  EXPECT_TRUE(block.IsIntersect({14, 24, 30, 30}));
  // Sharing only the edge x = 15 is no overlap here, although ContainPoint accepts a point on that
  // edge.
  EXPECT_FALSE(block.IsIntersect({15, 20, 30, 30}));  // touching only
  EXPECT_FALSE(block.IsIntersect({0, 0, 10, 20}));
  // Offsets are relative to the rect's corner: 2 pixels of 2 bytes plus 3 rows of 20 make 64.
  EXPECT_EQ(block.GetAddressForPoint({12, 23}), pixels + 2 * 2 + 3 * 20);
  EXPECT_EQ(block.GetAddressForRect({11, 21, 13, 22}), pixels + 2 + 20);
  EXPECT_EQ(block.GetAddressForRect({11, 21, 16, 22}), nullptr);
  EXPECT_EQ(block.GetAddressForPoint({9, 21}), nullptr);
  block.activeRow = 4;
  EXPECT_FALSE(block.IsPosActiveFinished());
  // activeRow counts from the rect's top, so 5 rows are finished at 5, not at bottom = 25.
  block.activeRow = 5;
  EXPECT_TRUE(block.IsPosActiveFinished());
  block.ResetPosActive();
  EXPECT_EQ(block.activeRow, 0);
  DBlockData none;
  EXPECT_EQ(none.GetAddressForPoint({0, 0}), nullptr);
}

TEST(DBlockData, AddDataStopsAtTheEnd) {
  unsigned char buffer[5] = {};
  DBlockData linear;
  linear.Attach(buffer, 5);
  EXPECT_TRUE(linear.IsLinear());
  const unsigned char src[4] = {1, 2, 3, 4};
  EXPECT_EQ(linear.AddData(src, 4), 4u);
  // Only one byte of room is left, so the call takes src[0] and reports 1 instead of failing.
  EXPECT_EQ(linear.AddData(src, 4), 1u);
  EXPECT_EQ(linear.AddData(src, 4), 0u);
  EXPECT_EQ(linear.linearWritten, 5u);
  EXPECT_EQ(buffer[4], 1);
}

TEST(DBlockData, CopyIntoARectangleClipped) {
  // Source rect (2, 1, 6, 4) with 3 bytes a pixel; destination (4, 0, 9, 3).
  std::vector<unsigned char> src(4 * 3 * 3);
  std::iota(src.begin(), src.end(), 1);
  DBlockData from;
  from.Attach(src.data(), 12, 2, 1, 6, 4, 3);
  // The source holds 1 to 36, so the filler 0xEE cannot be mistaken for a copied byte.
  std::vector<unsigned char> dst(5 * 3 * 3, 0xEE);
  DBlockData to;
  to.Attach(dst.data(), 15, 4, 0, 9, 3, 3);
  ASSERT_EQ(from.CopyDataTo(to), kDone);
  for (int y = 0; y < 3; ++y) {
    for (int x = 4; x < 9; ++x) {
      for (int b = 0; b < 3; ++b) {
        // The rects share x 4 to 5 and y 1 to 2; pixel (4, 1), for example, starts at src[6].
        const bool common = x < 6 && y >= 1;
        const unsigned char want = common ? src[(y - 1) * 12 + (x - 2) * 3 + b] : 0xEE;
        EXPECT_EQ(dst[y * 15 + (x - 4) * 3 + b], want) << x << "," << y;
      }
    }
  }
  DBlockData apart;
  apart.Attach(dst.data(), 15, 100, 100, 105, 103, 3);
  // Rects with nothing in common count as a finished copy, not an error.
  EXPECT_EQ(from.CopyDataTo(apart), kDone);
  DBlockData narrower;
  narrower.Attach(dst.data(), 15, 4, 0, 9, 3, 1);
  EXPECT_EQ(from.CopyDataTo(narrower), kErrUnsupported);
  DBlockData empty;
  EXPECT_EQ(from.CopyDataTo(empty), kNeedOutput);
  unsigned char buffer[4];
  DBlockData linear;
  linear.Attach(buffer, 4);
  EXPECT_EQ(linear.CopyDataTo(to), kErrUnsupported);
}

TEST(DBlockData, CopyIntoLinearBuffersInPieces) {
  // Rows of a 5 x 3 rect of 2 bytes a pixel inside a wider buffer.
  std::vector<unsigned char> src(16 * 3);
  std::iota(src.begin(), src.end(), 0);
  std::vector<unsigned char> want;
  for (int y = 0; y < 3; ++y) {
    want.insert(want.end(), src.begin() + y * 16, src.begin() + y * 16 + 10);
  }
  // The sizes split pixels (1, 3), match a row (10), straddle rows (7), fit all 30 bytes (30) and
  // exceed them (100).
  for (uint32_t piece : {1u, 3u, 10u, 7u, 30u, 100u}) {
    DBlockData from;
    from.Attach(src.data(), 16, 0, 7, 5, 10, 2);
    std::vector<unsigned char> got;
    int32_t result = kNeedOutput;
    int calls = 0;
    // One-byte pieces need about 30 calls, so the cap of 100 turns a copy that never advances into
    // a failure instead of a hang.
    while (result == kNeedOutput && calls++ < 100) {
      std::vector<unsigned char> chunk(piece);
      DBlockData to;
      to.Attach(chunk.data(), piece);
      result = from.CopyDataTo(to);
      // The last piece may be partly filled: with 7, four full chunks give 28 bytes and the fifth
      // only 2.
      got.insert(got.end(), chunk.begin(), chunk.begin() + to.linearWritten);
    }
    EXPECT_EQ(result, kDone) << piece;
    EXPECT_EQ(got, want) << piece;
    EXPECT_TRUE(from.IsPosActiveFinished());
  }
}

}  // namespace
}  // namespace pdfcodecs
