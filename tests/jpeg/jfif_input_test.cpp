// The input primitives across caller buffers, the bit reader's handling of 0xFF, the stream
// format check and the user flags.
#include <gtest/gtest.h>

#include "jfif_test_support.h"

namespace pdfcodecs {
namespace {

using jfif_test::Bytes;

TEST(JfifInput, TakeAcrossBuffersGathersTheFieldInTheCarry) {
  DJFIFInput in;
  const Bytes a = {1, 2, 3}, b = {4, 5, 6, 7};
  in.SetBuffer(a.data(), 3, kJfifNoOffset);
  EXPECT_EQ(in.Take(2)[1], 2);
  EXPECT_EQ(in.Take(4), nullptr);  // byte 3 waits in the carry
  EXPECT_EQ(in.position, 2u);
  in.SetBuffer(b.data(), 4, kJfifNoOffset);
  const uint8_t* p = in.Take(4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{3, 4, 5, 6}));
  EXPECT_EQ(in.position, 6u);
  EXPECT_EQ(in.Take(1)[0], 7);
  EXPECT_TRUE(in.Exhausted());
}

TEST(JfifInput, FindDiscardsUpToTheByte) {
  DJFIFInput in;
  const Bytes a = {1, 2, 3}, b = {4, 0xFF, 6};
  in.SetBuffer(a.data(), 3, kJfifNoOffset);
  EXPECT_FALSE(in.Find(0xFF));
  EXPECT_EQ(in.position, 3u);
  in.SetBuffer(b.data(), 3, kJfifNoOffset);
  EXPECT_TRUE(in.Find(0xFF));
  EXPECT_EQ(in.position, 4u);
  EXPECT_EQ(*in.Peek(), 0xFF);
}

TEST(JfifInput, PendingSkipWithAndWithoutOffsets) {
  const Bytes a = {1, 2, 3, 4}, b = {5, 6, 7, 8, 9, 10};
  {
    DJFIFInput in;
    in.SetBuffer(a.data(), 4, kJfifNoOffset);
    EXPECT_FALSE(in.Skip(7));  // 3 bytes beyond this buffer
    EXPECT_EQ(in.pendingSkip, 3u);
    EXPECT_EQ(in.position, 7u);
    EXPECT_EQ(in.SetBuffer(b.data(), 2, kJfifNoOffset), kNeedInput);
    EXPECT_EQ(in.SetBuffer(b.data() + 2, 4, kJfifNoOffset), kDone);
    EXPECT_EQ(in.Take(1)[0], 8);
    EXPECT_EQ(in.position, 8u);
  }
  {
    DJFIFInput in;
    in.SetBuffer(a.data(), 4, 100);
    in.Skip(7);
    // A buffer that ends before the skip's end is ignored; one that reaches it is used from there.
    EXPECT_EQ(in.SetBuffer(b.data(), 2, 104), kNeedInput);
    EXPECT_EQ(in.SetBuffer(b.data(), 6, 104), kDone);
    EXPECT_EQ(in.Take(1)[0], 8);
    // A buffer that starts after the position is ignored too.
    in.Skip(50);
    EXPECT_EQ(in.SetBuffer(b.data(), 6, 200), kNeedInput);
    EXPECT_EQ(in.SetBuffer(b.data(), 6, 155), kDone);
    EXPECT_EQ(in.Take(1)[0], 8);
  }
  {
    DJFIFInput in;  // without a skip an offset sets the position
    in.SetBuffer(a.data(), 4, 1000);
    in.Take(2);
    EXPECT_EQ(in.position, 1002u);
  }
}

TEST(JfifInput, BitReaderStuffedAndMarkerBytes) {
  struct Case {
    std::vector<Bytes> buffers;
    uint32_t bits;  // bit buffer after the last fill
    int32_t count;
    int32_t result;  // of the last fill
    uint32_t position;
  } cases[] = {
      {{{0x12, 0x34, 0x56, 0x78}}, 0x12345678, 32, 0, 4},
      {{{0x12, 0xFF, 0x00, 0x56, 0x78}}, 0x12FF5678, 32, 0, 5},
      {{{0x12, 0xFF}, {0x00, 0x56, 0x78}}, 0x12FF5678, 32, 0, 5},
      {{{0x12, 0xFF}, {0xD0, 0x56}}, 0x12, 8, kJfifBitsMarker, 1},
      {{{0x12, 0xFF, 0xD9}}, 0x12, 8, kJfifBitsMarker, 1},
      {{{0x12}, {0xFF}, {0x00}, {0x34}, {0xFF}, {0xFF, 0x00}}, 0x12FF34, 24, kJfifBitsMarker, 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    DJFIFInput in;
    int32_t r = 0;
    for (const Bytes& b : c.buffers) {
      in.SetBuffer(b.data(), static_cast<uint32_t>(b.size()), kJfifNoOffset);
      r = in.Fill();
    }
    EXPECT_EQ(in.bitBuffer, c.bits) << i;
    EXPECT_EQ(in.bitCount, c.count) << i;
    EXPECT_EQ(r, c.result) << i;
    EXPECT_EQ(in.position, c.position) << i;
    if (r == kJfifBitsMarker) {
      // The marker's 0xFF is left for the marker reader, wherever it came from.
      EXPECT_TRUE(in.Ensure(2)) << i;
      EXPECT_EQ(in.Peek()[0], 0xFF) << i;
      EXPECT_EQ(in.Fill(), kJfifBitsMarker) << i;
    }
  }
}

TEST(JfifDecoderApi, CheckStreamFormat) {
  struct Case {
    Bytes p;
    int32_t expected;
  } cases[] = {{{}, kErrFormat},
               {{0x00}, kErrFormat},
               {{0xFF}, kTooFewToTell},
               {{0xFF, 0xD8}, kDone},
               {{0xFF, 0x00}, kErrFormat},
               {{0xFF, 0xFF}, kErrFormat},
               {{0xFF, 0xC0}, kTooFewToTell},
               {{0xFF, 0xD8, 0xFF}, kDone},
               {{0xFF, 0xD8, 0x00}, kErrFormat},
               {{0xFF, 0xD9, 0xFF}, kErrFormat},
               {{0xFF, 0xD8, 0xFF, 0xE0}, kDone},
               {{0xFF, 0xD8, 0xFF, 0x00}, kErrFormat},
               {{0xFF, 0xD8, 0xFF, 0xFF}, kErrFormat}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    Bytes p = cases[i].p;
    EXPECT_EQ(DJFIFDecoder::CheckStreamFormat(p.data(), static_cast<uint32_t>(p.size())),
              cases[i].expected)
        << i;
  }
}

TEST(JfifDecoderApi, FlagsAndColourSpace) {
  DJFIFDecoder d;
  d.SetFlags(0xFF, 0x31);
  EXPECT_EQ(d.SetFlags(0x0F, 0x04), 0x34u);
  EXPECT_EQ(d.GetFlags(), 0x34u);
  EXPECT_EQ(d.IsFlags(0x30), 0x30u);
  d.Reset();
  EXPECT_EQ(d.GetFlags(), 0x34u);  // Reset keeps the user flags
  EXPECT_EQ(d.GetComponentsCount(), 0u);
  EXPECT_EQ(d.GetColorSpace(), DJFIFDecoder::kColorOther);
  EXPECT_EQ(d.ProcessDecode(), kNeedInput);
}

}  // namespace
}  // namespace pdfcodecs
