// BMPMeasureRuns: the rows run-length data reaches and whether it ends with its code, for a
// table of streams and against the rows BMPDecodeEx locks on random data.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "random_bytes.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Checks BMPMeasureRuns from three sides: a table of hand-made streams with known row counts and
// end flags, pairs of depth and compression it must refuse, and random streams whose row count
// must match the rows BMPDecodeEx locks. Each test goes through Measure, which wraps the bytes in
// a memory block and hands back the result code with both outputs. Repeated builds the long
// streams of the table.
struct Measured {
  int32_t result;
  uint32_t rows;
  int32_t complete;
};

Measured Measure(uint32_t bpp, uint32_t compression, uint32_t height, const Bytes& data) {
  DSizedMemoryBlock in;
  Fill(in, data);
  // The odd starting values make an output that the function leaves unset show up as a mismatch,
  // since no case expects them.
  Measured m{0, 0xDEAD, -7};
  m.result = BMPMeasureRuns(bpp, compression, height, &in, &m.rows, &m.complete);
  return m;
}

Bytes Repeated(Bytes unit, size_t times, Bytes tail = {}) {
  Bytes data;
  for (size_t i = 0; i < times; ++i) data.insert(data.end(), unit.begin(), unit.end());
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

TEST(BmpMeasureRuns, RowsReachedAndTheEndCode) {
  struct Case {
    const char* name;
    uint32_t bpp, height;
    Bytes data;
    uint32_t rows;
    int32_t complete;
  };
  // The starting row counts even when nothing is drawn, so empty data gives 1, but the height caps
  // the count, so height 0 gives 0. In the first case a run, an end of line, a second run and the
  // end code reach 2 rows; the delta {0, 2, 1, 3} climbs from row 1 to row 4.
  const Case cases[] = {
      {"two rows, end of bitmap", 8, 4, {3, 7, 0, 0, 2, 9, 0, 1}, 2, 1},
      {"end of bitmap at once", 8, 16384, {0, 1}, 1, 1},
      {"cut after one run", 8, 4, {4, 0}, 1, 0},
      {"empty data", 8, 4, {}, 1, 0},
      {"a delta moves dy rows", 8, 10, {0, 2, 1, 3, 1, 1, 0, 1}, 4, 1},
      {"ends of line at row starts still move", 8, 10, {0, 0, 0, 0, 0, 1}, 3, 1},
      {"a long run does not wrap", 8, 3, {255, 1, 255, 1, 0, 1}, 1, 1},
      {"rows beyond the image are not counted", 8, 2, Repeated({0, 0}, 5, {0, 1}), 2, 1},
      {"a literal run cut short", 8, 4, {0, 0, 0, 5, 1, 2}, 2, 0},
      {"a delta cut short", 8, 4, {0, 2, 1}, 1, 0},
      {"RLE4 literal then end", 4, 2, {0, 3, 0x12, 0x30, 0, 1}, 1, 1},
      {"no rows", 8, 0, {0, 0, 0, 1}, 0, 1},
      {"past one 64 KB block", 8, 100000, Repeated({0, 0}, 35000), 35001, 0},
      {"the end code in the second block", 4, 100000, Repeated({0, 0}, 35000, {0, 1}), 35001, 1},
  };
  for (const Case& c : cases) {
    const Measured m = Measure(c.bpp, c.bpp == 8 ? kBmpRle8 : kBmpRle4, c.height, c.data);
    EXPECT_EQ(0, m.result) << c.name;
    EXPECT_EQ(c.rows, m.rows) << c.name;
    EXPECT_EQ(c.complete, m.complete) << c.name;
  }
}

TEST(BmpMeasureRuns, RefusesWhatIsNotRunLength) {
  // The stream {0, 1} is a complete end code, so a refusal can come only from the pair of depth
  // and compression.
  const uint32_t cases[][2] = {{8, kBmpRle4}, {4, kBmpRle8}, {8, kBmpRgb}, {24, kBmpRle8}};
  for (const auto& c : cases)
    EXPECT_EQ(kBmpFailed, Measure(c[0], c[1], 4, {0, 1}).result) << c[0] << "/" << c[1];
}

// The lowest row a frame buffer was asked for.
class LowestRowFrame : public DFrameBuffer {
 public:
  unsigned char* LockRow(int32_t row, int32_t mode, DBitsData* bits, int32_t* status) override {
    // Noted before the base class answers, so a row counts even if its lock fails.
    lowest = std::min(lowest, row);
    return DFrameBuffer::LockRow(row, mode, bits, status);
  }
  int32_t lowest = INT32_MAX;
};

// The rows measured are the rows the stream decoder locks: from the bottom row up to the
// last one it reaches.
TEST(BmpMeasureRuns, AgreesWithTheRowsTheDecoderLocks) {
  XorShift next(777);
  for (int round = 0; round < 300; ++round) {
    const bool nibbles = next() & 1;
    const uint32_t width = 1 + next() % 30, height = 1 + next() % 40;
    const Bytes data = RunLengthNoise(next, next() % 120);
    const uint32_t bpp = nibbles ? 4 : 8, compression = nibbles ? kBmpRle4 : kBmpRle8;
    const Measured m = Measure(bpp, compression, height, data);
    ASSERT_EQ(0, m.result);
    LowestRowFrame frame;
    ASSERT_EQ(kOk, frame.Create(width, height, 8));
    DSizedMemoryBlock in;
    Fill(in, data);
    DCallback progress;
    ASSERT_EQ(0, BMPDecodeEx(bpp, width, height, &in, 0, &frame, compression, nullptr, progress, 0,
                             nullptr));
    // Frame rows run top first while the stream starts at the bottom: with height 10 and 4 rows
    // measured the decoder locks rows 9 to 6, so the lowest is 6.
    EXPECT_EQ(int64_t{height} - m.rows, frame.lowest) << "round " << round;
  }
}

}  // namespace
