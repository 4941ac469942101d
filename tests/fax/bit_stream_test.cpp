/*
 * Small hand-made buffers drive DSBitStream through reading, seeking, writing and run counting,
 * and the free functions ReverseBuffer and PutBits are checked at the end. Bits are numbered from
 * the most significant bit of the first byte. Calls that move bits return how many they handled,
 * so a request beyond the buffer shows up as a smaller count.
 */
#include <gtest/gtest.h>

#include "pdfcodecs/fax.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSBitStream;

TEST(BitStream, ReadsAreRightAlignedAndClipped) {
  uint8_t data[5] = {0xDE, 0xAD, 0xBE, 0xEF, 0x5A};
  DSBitStream s;
  s.SetBuffer(data, 5);
  uint32_t v = 7;
  EXPECT_EQ(s.ReadBits(&v, 0), 0u);
  EXPECT_EQ(v, 7u);
  // Though 40 bits remain, one read gives at most the 32 that fit in v.
  EXPECT_EQ(s.ReadBits(&v, 40), 32u);
  EXPECT_EQ(v, 0xDEADBEEFu);
  s.SetBuffer(data, 5);
  s.SkipBits(30);
  // 10 of 40 bits remain: the last two of 0xEF, then 0x5A, giving 11 0101 1010 = 0x35A. Peeking
  // does not move, so the read below gets the same 10.
  EXPECT_EQ(s.PeakBits(&v, 16), 10u);
  EXPECT_EQ(v, 0x35Au);  // 11 then 0x5A
  EXPECT_EQ(s.ReadBits(&v, 16), 10u);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.ReadOneBit(), DSBitStream::kNoBit);

  DSBitStream empty;
  empty.SetBuffer(data, 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.ReadOneBit(), DSBitStream::kNoBit);
  EXPECT_EQ(empty.PeakOneBit(), DSBitStream::kNoBit);
}

TEST(BitStream, SeekRefusesTargetsOutsideTheBuffer) {
  uint8_t data[8] = {};
  DSBitStream s;
  s.SetBuffer(data, 8);
  ASSERT_EQ(s.Seek(0, 0, 5), 0u);
  // The first argument picks the origin: 0 the start, 1 the current position, 2 the end. One bit
  // back from bit 40 is bit 39, which is byte 4, bit 7.
  EXPECT_EQ(s.Seek(1, -1, 0), 0u);
  EXPECT_EQ(s.BytePos(), 4u);
  EXPECT_EQ(s.BitPos(), 7u);
  EXPECT_EQ(s.Seek(0, 0, 8), DSBitStream::kNoBit);
  // 39 - 40 would be before the start; a refused seek leaves the position at 39.
  EXPECT_EQ(s.Seek(1, -40, 0), DSBitStream::kNoBit);
  EXPECT_EQ(s.BitPosFromBegin(), 39u);
  EXPECT_EQ(s.Seek(2, -1, 0), 0u);
  EXPECT_EQ(s.BitPosFromBegin(), 63u);
  DSBitStream other = s;
  other.SkipBits(1);
  EXPECT_EQ(other - s, 1);
  EXPECT_EQ(s - other, -1);
}

TEST(BitStream, WritesAssignAtByteStartsAndOrInside) {
  uint8_t data[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  DSBitStream s;
  s.SetBuffer(data, 4);
  s.WriteBits(0, 6);  // assigns byte 0 (stale ones are gone)
  // 101 is split: 10 ends byte 0 (0x02), and the last 1 starts byte 1, which is assigned as 0x80.
  EXPECT_EQ(s.WriteBits(0x5, 3), 3u);
  EXPECT_EQ(data[0], 0x02);
  EXPECT_EQ(data[1], 0x80);

  uint8_t ones[4] = {0x0F, 0x00, 0x00, 0x55};
  s.SetBuffer(ones, 4);
  s.SkipBits(4);
  EXPECT_EQ(s.WriteMultiBits(1, 20), 20u);
  EXPECT_EQ(ones[0], 0x0F);
  EXPECT_EQ(ones[1], 0xFF);
  EXPECT_EQ(ones[2], 0xFF);
  s.SetBuffer(ones, 4);
  // Only 32 of the 100 bits fit; the writes after it find the buffer full and return 0.
  EXPECT_EQ(s.WriteMultiBits(1, 100), 32u);
  EXPECT_EQ(ones[3], 0xFF);
  EXPECT_EQ(s.WriteMultiBits(1, 1), 0u);
  EXPECT_EQ(s.WriteOneBit(1), 0u);
  EXPECT_EQ(s.WriteMultiBits(0, 0x80000000u), 0u);

  // A cut write keeps the most significant bits.
  uint8_t one[1] = {0};
  s.SetBuffer(one, 1);
  s.SkipBits(6);
  EXPECT_EQ(s.WriteBits(0x7, 3), 2u);
  EXPECT_EQ(one[0], 0x03);
}

// A run ends at the first other bit, at the count or at the buffer's end. From bit 4 of F0 00 00
// 01 it is 4 + 16 + 7 = 27 zeros.
TEST(BitStream, SkipSpecBitsCountsRunsAcrossBytes) {
  const struct {
    uint8_t bytes[4];
    uint32_t size, startBit, bit, count, expected;
  } cases[] = {
      {{0x00, 0x00, 0x1F, 0}, 3, 0, 0, 0xFFFFFFFF, 19},
      {{0x00, 0x00, 0x1F, 0}, 3, 0, 0, 10, 10},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 3, 1, 0xFFFFFFFF, 29},
      {{0xF0, 0x00, 0x00, 0x01}, 4, 4, 0, 0xFFFFFFFF, 27},
      {{0xF0, 0, 0, 0}, 1, 0, 0, 5, 0},
      {{0xE7, 0, 0, 0}, 1, 1, 1, 8, 2},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    uint8_t data[4];
    std::copy(cases[i].bytes, cases[i].bytes + 4, data);
    DSBitStream s;
    s.SetBuffer(data, cases[i].size);
    s.SkipBits(cases[i].startBit);
    EXPECT_EQ(s.SkipSpecBits(cases[i].bit, cases[i].count), cases[i].expected) << "case " << i;
    EXPECT_EQ(s.BitPosFromBegin(), cases[i].startBit + cases[i].expected) << "case " << i;
  }
}

TEST(BitStream, ReverseBufferAndPutBits) {
  uint8_t data[3] = {0x01, 0xB0, 0xFF};
  uint8_t out[3];
  pdfcodecs::ReverseBuffer(out, data, 3);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x0D);
  EXPECT_EQ(out[2], 0xFF);
  // The overload without a source reverses in place; reversing twice restores the data.
  pdfcodecs::ReverseBuffer(out, 3);
  EXPECT_EQ(Bytes(out, out + 3), Bytes(data, data + 3));

  uint8_t bits[3] = {0x80, 0, 0};
  // Nine ones from bit 6: two end byte 0 beside the 0x80 already there, seven start byte 1.
  pdfcodecs::PutBits(bits, 6, 0x1FF, 9);
  EXPECT_EQ(bits[0], 0x83);
  EXPECT_EQ(bits[1], 0xFE);
  EXPECT_EQ(bits[2], 0x00);
}

}  // namespace
}  // namespace pdfcodecs_test
