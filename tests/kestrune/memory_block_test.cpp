// DSizedMemoryBlock: size, position, growth, the short-read rule, seeks and copies.
#include <gtest/gtest.h>

#include <cstring>

#include "support/alloc_limit.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// The factor 7 is odd, so all 256 byte values occur before the sequence repeats: 3, 10, 17 and so
// on, with byte 36 at 255 and byte 37 at 6.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

TEST(MemoryBlock, StartsEmptyAndCountsBytesWritten) {
  DSizedMemoryBlock block;
  EXPECT_EQ(0, block.GetSize());
  EXPECT_EQ(0, block.GetPosition());
  EXPECT_EQ(5, block.Write("hello", 5));
  EXPECT_EQ(5, block.GetSize());
  EXPECT_EQ(5, block.GetPosition());
  EXPECT_EQ(0, block.Write("x", 0));
  EXPECT_EQ(5, block.GetSize());

  // Reading and writing share one position, which the write left at the end.
  ASSERT_EQ(0, block.Seek(kSeekSet, 0));
  char buf[5];
  EXPECT_EQ(5, block.Read(buf, 5));
  EXPECT_EQ(0, std::memcmp(buf, "hello", 5));
  // A read of no bytes at the end succeeds with 0 instead of reporting the end of the data.
  EXPECT_EQ(0, block.Read(buf, 0));
}

TEST(MemoryBlock, OverwritesInPlaceAndGrowsPastTheEnd) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("abcdef"));
  // From position 4, W and X replace e and f, while Y and Z extend the block to 8 bytes.
  ASSERT_EQ(4, block.Seek(kSeekSet, 4));
  EXPECT_EQ(4, block.Write("WXYZ", 4));
  EXPECT_EQ("abcdWXYZ", ToString(Contents(block)));
}

TEST(MemoryBlock, LargeWritesInPiecesKeepEveryByte) {
  const Bytes data = Pattern(300000);
  DSizedMemoryBlock block;
  for (size_t at = 0; at < data.size();) {
    // The piece size follows the position, starting with 1, 2, 4, 8, so the block grows many times
    // from many different sizes.
    const size_t n = std::min<size_t>(data.size() - at, 1 + at % 9973);
    ASSERT_EQ(static_cast<int64_t>(n), block.Write(data.data() + at, static_cast<int32_t>(n)));
    at += n;
  }
  EXPECT_EQ(data, Contents(block));
}

TEST(MemoryBlock, GapBeforeAWriteIsZeroFilled) {
  DSizedMemoryBlock block;
  Fill(block, Bytes(10, 'A'));
  // Shrinking leaves the old bytes in the block's memory; they must not reappear.
  ASSERT_EQ(2, block.SetSize(2));
  // Seeking past the end is allowed. The write at 6 then makes the size 7, with bytes 2 to 5
  // zeroed, although that memory held 'A' before.
  ASSERT_EQ(6, block.Seek(kSeekSet, 6));
  ASSERT_EQ(1, block.Write("B", 1));
  EXPECT_EQ((Bytes{'A', 'A', 0, 0, 0, 0, 'B'}), Contents(block));

  DSizedMemoryBlock fresh;
  ASSERT_EQ(5000, fresh.Seek(kSeekSet, 5000));
  ASSERT_EQ(1, fresh.Write("C", 1));
  Bytes expected(5001, 0);
  expected[5000] = 'C';
  EXPECT_EQ(expected, Contents(fresh));

  // Writing nothing past the end neither grows the block nor asks for memory.
  ASSERT_EQ(INT64_C(1) << 39, fresh.Seek(kSeekSet, INT64_C(1) << 39));
  EXPECT_EQ(0, fresh.Write("D", 0));
  // A null pointer is accepted when the length is 0; with length 1 it is a bad argument.
  EXPECT_EQ(0, fresh.Write(nullptr, 0));
  EXPECT_EQ(5001, fresh.GetSize());
}

// Room filled in place changes nothing until it is written, and the Write then gives the
// same stream as a copy would, gap rules included.
TEST(MemoryBlock, WriteSpaceIsTakenByTheWriteThatFollows) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("abcdef"));
  ASSERT_EQ(3, block.Seek(kSeekSet, 3));
  // Position 3 lies inside the six bytes. Filling the room in place would change the contents
  // before any Write, so none is given.
  EXPECT_EQ(block.GetWriteSpace(1), nullptr);  // over the stream's own bytes
  // Shrinking to 3 puts the position at the end, from where room can be handed out.
  ASSERT_EQ(3, block.SetSize(3));
  unsigned char* room = block.GetWriteSpace(6000);
  ASSERT_NE(room, nullptr);
  std::memset(room, 'z', 6000);
  // Filling the room changes neither contents nor position; both move with the Write. Contents
  // itself also leaves the position alone.
  EXPECT_EQ("abc", ToString(Contents(block)));
  EXPECT_EQ(3, block.GetPosition());
  // The source is the block's own memory here, so Write has to accept the pointer that
  // GetWriteSpace returned.
  ASSERT_EQ(6000, block.Write(room, 6000));
  EXPECT_EQ("abc" + std::string(6000, 'z'), ToString(Contents(block)));

  ASSERT_EQ(7000, block.Seek(kSeekSet, 7000));
  room = block.GetWriteSpace(2);
  ASSERT_NE(room, nullptr);
  room[0] = 'x';
  room[1] = 'y';
  ASSERT_EQ(2, block.Write(room, 2));
  // The block ended at 6003 and the write starts at 7000, so 997 zeros lie between.
  EXPECT_EQ("abc" + std::string(6000, 'z') + std::string(997, '\0') + "xy",
            ToString(Contents(block)));

  EXPECT_EQ(block.GetWriteSpace(-1), nullptr);
  // The seek itself succeeds this far out, but no room is offered there.
  ASSERT_EQ(INT64_C(1) << 40, block.Seek(kSeekSet, INT64_C(1) << 40));
  EXPECT_EQ(block.GetWriteSpace(1), nullptr);
}

TEST(MemoryBlock, ShortReadReadsNothing) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("abcde"));
  ASSERT_EQ(2, block.Seek(kSeekSet, 2));
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  const int64_t r = block.Read(buf, 8);
  // The upper 32 bits hold the error code and the lower ones the bytes left, 3 from position 2 of
  // 5. The code's top bit is set, so the whole value is negative and a test for < 0 catches it.
  EXPECT_EQ(static_cast<int64_t>(UINT64_C(0x820203ea00000003)), r);
  EXPECT_EQ(kErrEndOfData, CodeOf(r));
  EXPECT_EQ(2, block.GetPosition());
  // The buffer is untouched: the three available bytes are not copied either.
  EXPECT_EQ(std::string(8, '#'), std::string(buf, 8));
  EXPECT_EQ(3, block.Read(buf, 3));
  EXPECT_EQ("cde", std::string(buf, 3));

  // Beyond the end nothing is left at all.
  ASSERT_EQ(100, block.Seek(kSeekSet, 100));
  EXPECT_EQ(StreamFailure(kErrEndOfData, 0), block.Read(buf, 1));
  EXPECT_EQ(0, block.Read(buf, 0));
}

TEST(MemoryBlock, BadArgumentsFail) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("abc"));
  EXPECT_EQ(kErrArgument, CodeOf(block.Read(nullptr, 1)));
  char c;
  EXPECT_EQ(kErrArgument, CodeOf(block.Read(&c, -1)));
  EXPECT_EQ(kErrArgument, CodeOf(block.Write(nullptr, 1)));
  EXPECT_EQ(kErrArgument, CodeOf(block.Write("x", -1)));
  EXPECT_EQ(kErrArgument, CodeOf(block.SetSize(-1)));
  // Fill leaves the position at 0, and the refused calls change neither contents nor position.
  EXPECT_EQ("abc", ToString(Contents(block)));
  EXPECT_EQ(0, block.GetPosition());
}

struct SeekCase {
  // A plain integer, so that cases can also hold origins outside the three valid ones, such as 3
  // and -1.
  int32_t origin;
  int64_t offset;
  int64_t expected;  // -1: the seek fails and the position stays
};

TEST(MemoryBlock, SeekOriginsAndBadSeeks) {
  // The block holds 10 bytes and sits at position 4 before each seek.
  const SeekCase cases[] = {
      {kSeekSet, 0, 0},
      {kSeekSet, 7, 7},
      {kSeekSet, 25, 25},
      {kSeekCur, 3, 7},
      {kSeekCur, -4, 0},
      {kSeekCur, 0, 4},
      {kSeekEnd, 0, 10},
      {kSeekEnd, -10, 0},
      {kSeekEnd, 5, 15},
      {kSeekSet, -1, -1},
      {kSeekCur, -5, -1},
      {kSeekEnd, -11, -1},
      {3, 0, -1},
      {-1, 0, -1},
      {kSeekSet, INT64_MAX, -1},
      {kSeekCur, INT64_MAX, -1},
      {kSeekEnd, INT64_MIN, -1},
  };
  // A new block for each case keeps one seek from affecting the next. From position 4, an offset
  // of -4 reaches 0 and is allowed, while -5 would reach -1 and fails. INT64_MAX from the start
  // overflows nothing yet must fail too, so positions have an upper limit.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    DSizedMemoryBlock block;
    Fill(block, Pattern(10));
    block.Seek(kSeekSet, 4);
    const int64_t r = block.Seek(cases[i].origin, cases[i].offset);
    if (cases[i].expected < 0) {
      EXPECT_EQ(kErrArgument, CodeOf(r)) << "case " << i;
      EXPECT_EQ(4, block.GetPosition()) << "case " << i;
    } else {
      EXPECT_EQ(cases[i].expected, r) << "case " << i;
      EXPECT_EQ(cases[i].expected, block.GetPosition()) << "case " << i;
    }
    // Even a seek to 25 leaves the size at 10, as growth waits for a write.
    EXPECT_EQ(10, block.GetSize()) << "case " << i;
  }
}

TEST(MemoryBlock, SetSizeGrowsWithZerosAndShrinks) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("abc"));
  EXPECT_EQ(6, block.SetSize(6));
  EXPECT_EQ((Bytes{'a', 'b', 'c', 0, 0, 0}), Contents(block));
  // Growing the block does not move the position.
  EXPECT_EQ(0, block.GetPosition());
  EXPECT_EQ(1, block.SetSize(1));
  EXPECT_EQ(Bytes{'a'}, Contents(block));
  EXPECT_EQ(0, block.SetSize(0));
  EXPECT_EQ(0, block.GetSize());
  // A larger size than ever written needs new memory, zeroed too.
  EXPECT_EQ(20000, block.SetSize(20000));
  EXPECT_EQ(Bytes(20000, 0), Contents(block));
}

TEST(MemoryBlock, CreateEmptiesAndReserves) {
  DSizedMemoryBlock block;
  Fill(block, ToBytes("old"));
  EXPECT_EQ(0, block.Create(0, 100000));
  EXPECT_EQ(0, block.GetSize());
  EXPECT_EQ(0, block.GetPosition());
  // Memory is reserved although the size is 0, so the data pointer is already set.
  EXPECT_NE(nullptr, block.GetDataPtr());
  // The reserved room takes writes without asking for memory.
  ScopedAllocLimit none(0);
  const Bytes data = Pattern(100000);
  EXPECT_EQ(100000, block.Write(data.data(), 100000));
  EXPECT_EQ(data, Contents(block));
}

TEST(MemoryBlock, CollapseKeepsContents) {
  DSizedMemoryBlock block;
  const Bytes data = Pattern(5000);
  Fill(block, data);
  block.Seek(kSeekSet, 123);
  EXPECT_EQ(0, block.Collapse());
  EXPECT_EQ(data, Contents(block));
  EXPECT_EQ(123, block.GetPosition());
  EXPECT_EQ(1, block.Write("z", 1));
  // The position survived Collapse, so the write replaced byte 123 and did not append.
  EXPECT_EQ('z', block.GetDataPtr()[123]);

  DSizedMemoryBlock empty;
  EXPECT_EQ(0, empty.Collapse());
  EXPECT_EQ(0, empty.GetSize());
}

TEST(MemoryBlock, CopiesAreDeep) {
  DSizedMemoryBlock original;
  Fill(original, ToBytes("payload"));
  original.Seek(kSeekSet, 3);

  DSizedMemoryBlock copy(original);
  DSizedMemoryBlock assigned;
  Fill(assigned, ToBytes("something longer than the original"));
  // The target held a longer text, so the assignment has to shorten it as well as replace its
  // bytes.
  assigned = original;
  for (DSizedMemoryBlock* b : {&copy, &assigned}) {
    EXPECT_EQ("payload", ToString(Contents(*b)));
    EXPECT_EQ(3, b->GetPosition());
    EXPECT_NE(original.GetDataPtr(), b->GetDataPtr());
  }
  // Changing the original after copying shows that neither copy shares its memory.
  original.Seek(kSeekSet, 0);
  original.Write("PAY", 3);
  EXPECT_EQ("payload", ToString(Contents(copy)));
  EXPECT_EQ("payload", ToString(Contents(assigned)));

  // Self-assignment must not release the bytes before they are copied.
  assigned = assigned;
  EXPECT_EQ("payload", ToString(Contents(assigned)));

  // An empty block keeps its position too.
  DSizedMemoryBlock empty;
  empty.Seek(kSeekSet, 3);
  DSizedMemoryBlock emptyCopy(empty);
  EXPECT_EQ(0, emptyCopy.GetSize());
  EXPECT_EQ(3, emptyCopy.GetPosition());
}

TEST(MemoryBlock, WriteFailsCleanlyWhenMemoryRunsOut) {
  // Counted before the blocks exist and compared after their scopes end, so that an allocation
  // leaked on a failure path shows up as a difference.
  const int64_t live = MKLiveAllocations();
  {
    DSizedMemoryBlock fresh;
    // Declared after the block, the limit is lifted before the block is destroyed.
    ScopedAllocLimit none(0);
    const int64_t r = fresh.Write("abc", 3);
    EXPECT_EQ(kErrNoMemory, CodeOf(r));
    EXPECT_EQ(static_cast<int32_t>(0x820503e8), CodeOf(r));
    EXPECT_EQ(0, fresh.GetSize());
    EXPECT_EQ(0, fresh.GetPosition());
  }
  {
    DSizedMemoryBlock grown;
    Fill(grown, ToBytes("kept"));
    // From the end, the write needs 4 + 1048576 bytes, so it cannot be served without growing.
    // Both failures must leave the old contents and the position of 4 as they were.
    grown.Seek(kSeekEnd, 0);
    const Bytes big = Pattern(1 << 20);
    ScopedAllocLimit none(0);
    EXPECT_EQ(kErrNoMemory, CodeOf(grown.Write(big.data(), static_cast<int32_t>(big.size()))));
    EXPECT_EQ(kErrNoMemory, CodeOf(grown.SetSize(1 << 22)));
    EXPECT_EQ("kept", ToString(Contents(grown)));
    EXPECT_EQ(4, grown.GetPosition());
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
