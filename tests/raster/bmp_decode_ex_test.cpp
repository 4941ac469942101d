// BMPDecodeEx: rows from a stream into a frame buffer, top row first; the frame buffer's
// calls, progress, stream failures and clipping (work memory: raster_contract_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "random_bytes.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// A frame buffer that logs its calls ("D1" direct access, "L3" lock row 3, "U3" unlock,
// "R3" release) and can refuse a row.
class LoggingFrame : public DFrameBuffer {
 public:
  // A failed Create is recorded as a test failure but does not stop the test, since gtest's fatal
  // ASSERT macros cannot be used in a constructor.
  LoggingFrame(uint32_t w, uint32_t h, uint32_t bpp) { EXPECT_EQ(kOk, Create(w, h, bpp)); }
  // The call is logged first and then handed to the base class, so the log shows the order in
  // which the decoder asked, whatever the base class answers.
  int32_t SetDirectAccess(int32_t on) override {
    log += "D" + std::to_string(on) + " ";
    return DFrameBuffer::SetDirectAccess(on);
  }
  // Logging comes before the refusal, so a refused row leaves an "L" with no "U" after it, as in
  // "L2 U2 L1 ". Each lock is also expected to ask for write mode.
  unsigned char* LockRow(int32_t row, int32_t mode, DBitsData* bits, int32_t* status) override {
    log += "L" + std::to_string(row) + " ";
    EXPECT_EQ(kLockWrite, mode);
    // The default of -1 matches no row, so nothing is refused unless a test sets `refuse`. The
    // status set here is what the raw path is later expected to return.
    if (row == refuse) {
      *status = kErrArgument;
      return nullptr;
    }
    return DFrameBuffer::LockRow(row, mode, bits, status);
  }
  // The row number comes from the decoder's own `bits`, so the log also shows that it hands back
  // the lock it was given.
  int32_t UnlockRow(DBitsData* bits) override {
    log += "U" + std::to_string(bits->row) + " ";
    return DFrameBuffer::UnlockRow(bits);
  }
  // Unlike the other overrides this one does not call the base class: it clears the pointer and
  // reports success. Pixels expected after an "R" must therefore already be in the frame's memory.
  int32_t ReleaseRow(DBitsData* bits) override {
    log += "R" + std::to_string(bits->row) + " ";
    bits->bits = nullptr;
    return kOk;
  }
  // Copies the first `n` bytes of row `y`, counted from the top. There is no bounds check, so `n`
  // must not run past the pixel memory.
  Bytes Row(uint32_t y, size_t n) const {
    return Bytes(pixels + y * stride, pixels + y * stride + n);
  }
  // For 32-bit frames only, because the offset is 4 bytes a pixel. The value is read in the
  // machine's byte order: on a little-endian machine the bytes 1, 2, 3, 0xFF read as 0xFF030201.
  // memcpy avoids an unaligned access.
  uint32_t Pixel(uint32_t x, uint32_t y) const {
    uint32_t v;
    std::memcpy(&v, pixels + y * stride + 4 * x, 4);
    return v;
  }

  std::string log;
  int32_t refuse = -1;
};

// Keeps the count of each progress call in order, so a test can check how many calls came as well
// as their values. It answers 0 each time.
class CountingCallback : public DCallback {
 public:
  int32_t Tick(int32_t count) override {
    ticks.push_back(count);
    return 0;
  }
  std::vector<int32_t> ticks;
};

// The arguments of one BMPDecodeEx call. The defaults describe a 2 x 2 image of 8-bit pixels in
// 4-byte stored rows, bottom row first, and a test changes just the fields it is about.
struct Geometry {
  uint32_t bpp = 8, width = 2, height = 2;
  int32_t stride = 4;
  uint32_t compression = kBmpRgb;
  const uint32_t* masks = nullptr;
  uint32_t flags = 0;
  RGBQUAD* palette = nullptr;
  int64_t start = 0;  // where the stream is when the decoder is called
};

// The seek sets where the decoder finds the stream. It also counts as the first seek on a
// FailingStream, so tests that make a seek fail must number from there.
int32_t DecodeEx(const Geometry& r, DSIO* in, LoggingFrame* frame, CountingCallback* cb) {
  in->Seek(kSeekSet, r.start);
  return BMPDecodeEx(r.bpp, r.width, r.height, in, r.stride, frame, r.compression, r.masks, *cb,
                     r.flags, r.palette);
}

// Wraps the bytes in a memory stream that lives for this one call. Where Fill leaves the position
// does not matter, since the other overload seeks before decoding.
int32_t DecodeEx(const Geometry& r, const Bytes& data, LoggingFrame* frame, CountingCallback* cb) {
  DSizedMemoryBlock in;
  Fill(in, data);
  return DecodeEx(r, &in, frame, cb);
}

// Stored row {1, 2} goes to frame row 1 and {3, 4} to row 0, without the two padding bytes. The
// log fixes the protocol of raw rows: direct access is switched on once before the first lock,
// then each row is locked and unlocked in turn, with one tick of 1 per row.
TEST(BmpDecodeEx, FirstStoredRowIsTheBottomRow) {
  const Bytes data = {1, 2, 0, 0, 3, 4, 0, 0};
  LoggingFrame frame(2, 2, 8);
  CountingCallback cb;
  ASSERT_EQ(0, DecodeEx(Geometry{}, data, &frame, &cb));
  EXPECT_EQ(Bytes({3, 4}), frame.Row(0, 2));
  EXPECT_EQ(Bytes({1, 2}), frame.Row(1, 2));
  EXPECT_EQ("D1 L1 U1 L0 U0 ", frame.log);
  EXPECT_EQ(std::vector<int32_t>({1, 1}), cb.ticks);
}

// With a negative stride the stream position given is that of the top row. The bottom row is at 2
// + (2 - 1) x 4 = 6, so {3, 4} lands in frame row 1 and the two leading bytes are never taken for
// pixels.
TEST(BmpDecodeEx, NegativeStrideStartsFromTheLastStoredRow) {
  // Two bytes of something else, then the rows stored top first.
  const Bytes data = {9, 9, 1, 2, 0, 0, 3, 4, 0, 0};
  LoggingFrame frame(2, 2, 8);
  CountingCallback cb;
  Geometry r;
  r.stride = -4;
  r.start = 2;
  ASSERT_EQ(0, DecodeEx(r, data, &frame, &cb));
  EXPECT_EQ(Bytes({1, 2}), frame.Row(0, 2));
  EXPECT_EQ(Bytes({3, 4}), frame.Row(1, 2));
}

// The low bit of the flags asks for palette expansion and the top byte supplies the alpha. Index 5
// gives blue 1, green 2, red 3 and alpha 0xFF, hence 0xFF030201, and the 0x77 of the palette entry
// must not show up.
TEST(BmpDecodeEx, PaletteExpansionWithAlpha) {
  RGBQUAD palette[256] = {};
  palette[5] = {1, 2, 3, 0x77};  // the reserved byte is ignored
  palette[6] = {4, 5, 6, 0};
  LoggingFrame frame(2, 1, 32);
  CountingCallback cb;
  Geometry r;
  r.height = 1;
  r.flags = 0xFF000001;
  r.palette = palette;
  ASSERT_EQ(0, DecodeEx(r, Bytes{5, 6, 0, 0}, &frame, &cb));
  EXPECT_EQ(0xFF030201u, frame.Pixel(0, 0));
  EXPECT_EQ(0xFF060504u, frame.Pixel(1, 0));
  EXPECT_EQ(std::string::npos, frame.log.find('D')) << "conversions do not read direct";
}

// One single-row image and the bytes it must leave in the frame buffer. `frameBits` is separate
// from `bpp` because the same stored pixel is treated differently depending on the depth of the
// frame.
struct PixelCase {
  const char* name;
  uint32_t bpp, compression;
  const uint32_t* masks;
  // The top byte of `flags` counts as alpha when the low bit is set: 0x20000001 gives 0x20, while
  // 0x20000000 falls back to 255.
  uint32_t flags, frameBits;
  Bytes stored;    // one row
  // May be longer than the row's pixels. The swapped-field cases with a 24-bit frame list four
  // bytes for one 3-byte pixel, so they also fix the alpha byte written after it.
  Bytes expected;  // the frame-buffer row's first bytes
};

// Masks are in the order red, green, blue. These put blue in the lowest byte, which is already the
// layout of the frame buffer, so such pixels can be copied raw.
const uint32_t k888[3] = {0xFF0000, 0xFF00, 0xFF};
// Red sits in the lowest byte here, so the stored bytes 1, 2, 3 must come out as 3, 2, 1.
const uint32_t kSwapped[3] = {0xFF, 0xFF00, 0xFF0000};
const uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
// Ten bits per colour. The stored value 0x43FF has blue 0x3FF and green 0x10, and dropping the two
// low bits of each gives 255 and 4.
const uint32_t k10[3] = {0x3FF00000, 0xFFC00, 0x3FF};
const uint32_t kNoBlue[3] = {0xF800, 0x07E0, 0};
// Each mask has two separate bits. Red with both set is 0x0101 = 257, far above the 3 that two
// adjacent bits could hold, so the scaled result has to be capped at 255.
const uint32_t kHoles[3] = {0x0101, 0x0202, 0x0404};

// Runs the table through one palette. Together the cases settle when a pixel is copied raw,
// expanded through the palette or taken apart by masks, and where its fourth byte comes from.
TEST(BmpDecodeEx, PixelsOfEveryKind) {
  RGBQUAD palette[256] = {};
  palette[0] = {10, 20, 30, 0};
  palette[1] = {40, 50, 60, 0};
  // Entries 0, 1 and 0xC are the indices the packed samples use: 0x80 holds the 1-bit indices 1
  // and 0, and 0xC1 holds the 4-bit indices 0xC and 1.
  palette[0xC] = {7, 8, 9, 0};
  const PixelCase cases[] = {
      {"16-bit default masks, all set", 16, kBmpRgb, nullptr, 0, 24, {0xFF, 0x7F}, {255, 255, 255}},
      {"16-bit default masks, zero is 0", 16, kBmpRgb, nullptr, 0, 24, {0, 0}, {0, 0, 0}},
      {"16-bit 565 scaled by 255 / (2^n - 1)",
       16,
       kBmpBitFields,
       k565,
       0,
       24,
       {0x41, 0x08},
       {1 * 255 / 31, 2 * 255 / 63, 1 * 255 / 31}},
      {"16-bit zero mask gives 0", 16, kBmpBitFields, kNoBlue, 0, 24, {0xFF, 0xFF}, {0, 255, 255}},
      {"16-bit masks with holes saturate",
       16,
       kBmpBitFields,
       kHoles,
       0,
       24,
       {0xFF, 0xFF},
       {255, 255, 255}},
      {"16-bit wide: alpha ORed into the fourth byte",
       16,
       kBmpRgb,
       nullptr,
       0x80000001,
       32,
       {0xFF, 0x7F},
       {255, 255, 255, 0x80}},
      {"24-bit raw", 24, kBmpRgb, nullptr, 0, 24, {1, 2, 3}, {1, 2, 3}},
      {"24-bit expanded", 24, kBmpRgb, nullptr, 0x40000001, 32, {1, 2, 3}, {1, 2, 3, 0x40}},
      {"24-bit asked to expand into 24 bits: raw",
       24,
       kBmpRgb,
       nullptr,
       1,
       24,
       {1, 2, 3},
       {1, 2, 3}},
      {"32-bit raw gets alpha 255", 32, kBmpRgb, nullptr, 0, 32, {1, 2, 3, 4}, {1, 2, 3, 255}},
      {"32-bit raw with flags keeps its fourth byte",
       32,
       kBmpRgb,
       nullptr,
       0x10000001,
       32,
       {1, 2, 3, 4},
       {1, 2, 3, 4}},
      {"32-bit 888 fields are raw", 32, kBmpBitFields, k888, 0, 32, {1, 2, 3, 4}, {1, 2, 3, 255}},
      {"32-bit fields without masks are raw",
       32,
       kBmpBitFields,
       nullptr,
       0,
       32,
       {1, 2, 3, 4},
       {1, 2, 3, 255}},
      {"32-bit swapped fields", 32, kBmpBitFields, kSwapped, 0, 32, {1, 2, 3, 4}, {3, 2, 1, 255}},
      {"32-bit swapped fields with alpha",
       32,
       kBmpBitFields,
       kSwapped,
       0x20000001,
       32,
       {1, 2, 3, 4},
       {3, 2, 1, 0x20}},
      {"32-bit swapped fields: alpha from the flags into a 24-bit frame buffer",
       32,
       kBmpBitFields,
       kSwapped,
       0x20000001,
       24,
       {1, 2, 3, 4},
       {3, 2, 1, 0x20}},
      {"32-bit swapped fields into a 24-bit frame buffer, no flags: 255",
       32,
       kBmpBitFields,
       kSwapped,
       0x20000000,
       24,
       {1, 2, 3, 4},
       {3, 2, 1, 255}},
      {"32-bit 10-bit fields shift down",
       32,
       kBmpBitFields,
       k10,
       0,
       32,
       {0xFF, 0x43, 0x00, 0x00},
       {255, 4, 0, 255}},
      {"1-bit raw", 1, kBmpRgb, nullptr, 0, 1, {0xA0}, {0xA0}},
      {"1-bit expanded",
       1,
       kBmpRgb,
       nullptr,
       0xFF000001,
       32,
       {0x80},
       {40, 50, 60, 255, 10, 20, 30, 255}},
      {"4-bit indices", 4, kBmpRgb, nullptr, 0, 8, {0xC1}, {0xC, 1}},
      {"4-bit expanded",
       4,
       kBmpRgb,
       nullptr,
       0xFF000001,
       32,
       {0xC1},
       {7, 8, 9, 255, 40, 50, 60, 255}},
      {"8-bit asked to expand into 8 bits: raw", 8, kBmpRgb, nullptr, 1, 8, {1, 0}, {1, 0}},
  };
  for (const PixelCase& c : cases) {
    // Packed depths get two pixels, so that the order within a byte is tested as well: the high
    // bit or high half comes first.
    const uint32_t width = c.bpp == 1 ? 2 : c.bpp == 4 ? 2 : 1;
    LoggingFrame frame(width, 1, c.frameBits);
    CountingCallback cb;
    Geometry r;
    r.bpp = c.bpp;
    r.width = width;
    r.height = 1;
    r.compression = c.compression;
    r.masks = c.masks;
    r.flags = c.flags;
    r.palette = palette;
    // The stride stays 4 although some cases store just 1 to 3 bytes. A result of 0 shows that the
    // padding of the last stored row need not be present.
    ASSERT_EQ(0, DecodeEx(r, c.stored, &frame, &cb)) << c.name;
    EXPECT_EQ(c.expected, frame.Row(0, c.expected.size())) << c.name;
  }
}

// Run-length rows are locked when pixels arrive for them and unlocked when the position leaves
// them. The expected logs have no "D", and rows that receive no pixels are never locked.
TEST(BmpDecodeEx, RunLengthIntoTheFrame) {
  struct Case {
    const char* name;
    uint32_t bpp, width, height;
    Bytes data;
    std::vector<Bytes> rows;  // top first
    std::string log;
    // Moving up by an end of line or a delta ticks, but the end of the bitmap does not. Rows above
    // the image still tick: two ends of line in a one-row image give {1, 1} with a single lock.
    std::vector<int32_t> ticks;
  };
  const Case cases[] = {
      {"runs and end of line: the first decoded row is the bottom one",
       8,
       4,
       2,
       {3, 7, 0, 0, 2, 9, 0, 1},
       {{9, 9, 0, 0}, {7, 7, 7, 0}},
       "L1 U1 L0 U0 ",
       {1}},
      {"end of line always moves up",
       8,
       4,
       3,
       {4, 1, 0, 0, 1, 2, 0, 1},
       {{0, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 1, 1}},
       "L2 U2 L1 U1 ",
       {1}},
      {"a run longer than the row is cut",
       8,
       3,
       2,
       {6, 5, 0, 1},
       {{0, 0, 0}, {5, 5, 5}},
       "L1 U1 ",
       {}},
      {"delta moves right and up",
       8,
       4,
       3,
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 0}},
       "L2 U2 L1 U1 ",
       {1}},
      {"delta along the row keeps it locked",
       8,
       4,
       1,
       {1, 1, 0, 2, 2, 0, 1, 3, 0, 1},
       {{1, 0, 0, 3}},
       "L0 U0 ",
       {}},
      {"rows above the image are dropped",
       8,
       2,
       1,
       {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 1},
       {{1, 0}},
       "L0 U0 ",
       {1, 1}},
      {"RLE4 literal run, then end: the row is released",
       4,
       4,
       1,
       {0, 3, 0x12, 0x30, 0, 1},
       {{1, 2, 3, 0}},
       "L0 R0 ",
       {}},
      {"RLE4 data ending without its code", 4, 4, 1, {3, 0x12}, {{1, 2, 1, 0}}, "L0 R0 ", {}},
  };
  for (const Case& c : cases) {
    // The frame is 8 bits deep for RLE4 too, so the expected rows hold one index per byte: 0x12
    // becomes 1, 2.
    LoggingFrame frame(c.width, c.height, 8);
    CountingCallback cb;
    Geometry r;
    r.bpp = c.bpp;
    r.width = c.width;
    r.height = c.height;
    r.compression = c.bpp == 8 ? kBmpRle8 : kBmpRle4;
    ASSERT_EQ(0, DecodeEx(r, c.data, &frame, &cb)) << c.name;
    for (uint32_t y = 0; y < c.height; ++y)
      EXPECT_EQ(c.rows[y], frame.Row(y, c.width)) << c.name << ", row " << y;
    EXPECT_EQ(c.log, frame.log) << c.name;
    EXPECT_EQ(c.ticks, cb.ticks) << c.name;
  }
}

// The run {2, 0x20} alternates the indices 2 and 0. Index 2 gives 0xAA030201 and index 0 a black
// pixel that still gets its alpha, while the third pixel is not covered by the run and stays 0
// throughout.
TEST(BmpDecodeEx, RunLengthExpandsThroughThePalette) {
  RGBQUAD palette[16] = {};
  palette[2] = {1, 2, 3, 0};
  LoggingFrame frame(3, 1, 32);
  CountingCallback cb;
  Geometry r;
  r.bpp = 4;
  r.width = 3;
  r.height = 1;
  r.compression = kBmpRle4;
  r.flags = 0xAA000001;
  r.palette = palette;
  ASSERT_EQ(0, DecodeEx(r, Bytes{2, 0x20, 0, 1}, &frame, &cb));
  EXPECT_EQ(0xAA030201u, frame.Pixel(0, 0));
  EXPECT_EQ(0xAA000000u, frame.Pixel(1, 0));
  EXPECT_EQ(0u, frame.Pixel(2, 0));
}

// A refused lock stops the decoding but is not an error: the result is 0, row 2 stays done and row
// 0 is never asked for although the data has pixels for it. The second half refuses the very first
// lock, with the same quiet result.
TEST(BmpDecodeEx, RefusedRowsEndRunLengthDecoding) {
  LoggingFrame frame(2, 3, 8);
  frame.refuse = 1;
  CountingCallback cb;
  Geometry r;
  r.height = 3;
  r.compression = kBmpRle8;
  ASSERT_EQ(0, DecodeEx(r, Bytes{2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}, &frame, &cb));
  EXPECT_EQ("L2 U2 L1 ", frame.log);
  EXPECT_EQ(Bytes({0, 0}), frame.Row(0, 2));

  LoggingFrame first(2, 1, 8);
  first.refuse = 0;
  r.height = 1;
  EXPECT_EQ(0, DecodeEx(r, Bytes{2, 1, 0, 1}, &first, &cb));
  EXPECT_EQ("L0 ", first.log);
}

// Pairs of depth and compression. The empty log shows that the pair is rejected before the frame
// buffer is touched, so a caller's frame is unchanged after kBmpFailed.
TEST(BmpDecodeEx, RefusesWhatItCannotDecode) {
  const uint32_t cases[][2] = {{2, kBmpRgb},  {0, kBmpRgb},      {8, kBmpRle4},
                               {4, kBmpRle8}, {32, kBmpRle8},    {8, kBmpBitFields},
                               {64, kBmpRgb}, {4, kBmpBitFields}};
  for (const auto& c : cases) {
    LoggingFrame frame(2, 2, 8);
    CountingCallback cb;
    Geometry r;
    r.bpp = c[0];
    r.compression = c[1];
    EXPECT_EQ(kBmpFailed, DecodeEx(r, Bytes(8, 1), &frame, &cb)) << c[0] << "/" << c[1];
    EXPECT_EQ("", frame.log);
  }
}

TEST(BmpDecodeEx, StreamEndingInsideARow) {
  // Raw: the bytes left are read and the end of the data is reported.
  {
    LoggingFrame frame(4, 2, 8);
    CountingCallback cb;
    Geometry r;
    r.width = 4;
    // Six bytes at a stride of 4 are one whole row and half of another. The half row is kept in
    // the frame, but just the finished row ticks.
    EXPECT_EQ(kErrEndOfData, DecodeEx(r, Bytes{1, 2, 3, 4, 5, 6}, &frame, &cb));
    EXPECT_EQ(Bytes({5, 6, 0, 0}), frame.Row(0, 4));
    EXPECT_EQ(Bytes({1, 2, 3, 4}), frame.Row(1, 4));
    EXPECT_EQ(std::vector<int32_t>({1}), cb.ticks);
  }
  // A work row: decoding stops quietly with the rows done.
  {
    RGBQUAD palette[256] = {};
    palette[1] = {1, 1, 1, 0};
    LoggingFrame frame(2, 2, 32);
    CountingCallback cb;
    Geometry r;
    // A stride of 2 makes three bytes one full row and one cut row. Expansion goes through a
    // separate row that must be complete before it is converted, so the cut row leaves nothing
    // behind. The flags of 1 mean alpha 0, hence 0x010101.
    r.stride = 2;
    r.flags = 1;
    r.palette = palette;
    EXPECT_EQ(0, DecodeEx(r, Bytes{1, 1, 1}, &frame, &cb));
    EXPECT_EQ(0x010101u, frame.Pixel(0, 1));
    EXPECT_EQ(0u, frame.Pixel(0, 0)) << "the cut row is not converted";
  }
  // Bit fields are read pixel by pixel: the whole pixels of a cut row land.
  {
    LoggingFrame frame(3, 1, 24);
    CountingCallback cb;
    Geometry r;
    r.bpp = 16;
    r.width = 3;
    r.height = 1;
    // Five bytes are two whole 16-bit pixels and one odd byte. The two pixels are stored, the
    // third stays 0, and the result is 0 rather than an end-of-data error.
    EXPECT_EQ(0, DecodeEx(r, Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0xFF}, &frame, &cb));
    EXPECT_EQ(Bytes({255, 255, 255, 255, 255, 255, 0, 0, 0}), frame.Row(0, 9));
  }
}

TEST(BmpDecodeEx, FailingStreams) {
  // The initial seek of top-first rows.
  {
    FailingStream in(Bytes(16, 1));
    in.failSeek = 1;  // the test's own positioning is seek 0
    LoggingFrame frame(2, 2, 8);
    CountingCallback cb;
    Geometry r;
    // A negative stride makes the decoder seek to the last stored row before anything else, so a
    // failure there must leave the frame buffer without a single call.
    r.stride = -4;
    EXPECT_EQ(kErrStreamIO, DecodeEx(r, &in, &frame, &cb));
    EXPECT_EQ("", frame.log);
  }
  // A raw read.
  {
    FailingStream in(Bytes(16, 1));
    // Read 1 is the one for the second row. The log shows that row being unlocked before the error
    // is returned, and the result is the stream's own code, not a general one.
    in.failReadAt = 1;
    in.failCode = kErrUnsupported;
    LoggingFrame frame(2, 2, 8);
    CountingCallback cb;
    EXPECT_EQ(kErrUnsupported, DecodeEx(Geometry{}, &in, &frame, &cb));
    EXPECT_EQ("D1 L1 U1 L0 U0 ", frame.log);
  }
  // A converted row's read: quiet.
  {
    FailingStream in(Bytes(16, 1));
    // Converted pixels treat a failed read like the end of the data: the result is 0, and the
    // missing ticks are the sign that no row was finished.
    in.failReadAt = 0;
    LoggingFrame frame(2, 2, 24);
    CountingCallback cb;
    Geometry r;
    r.bpp = 16;
    EXPECT_EQ(0, DecodeEx(r, &in, &frame, &cb));
    EXPECT_TRUE(cb.ticks.empty());
  }
  // A run-length read: quiet.
  {
    FailingStream in(Bytes(16, 1));
    in.failReadAt = 0;
    LoggingFrame frame(2, 2, 8);
    CountingCallback cb;
    Geometry r;
    r.compression = kBmpRle8;
    EXPECT_EQ(0, DecodeEx(r, &in, &frame, &cb));
    // The first row is locked before any data is read, so even a failure on the first read leaves
    // a matching pair in the log.
    EXPECT_EQ("L1 U1 ", frame.log);
  }
  // A refused raw row gives the frame buffer's status.
  {
    LoggingFrame frame(2, 2, 8);
    // Row 0 is the second one decoded. Here the refusal's status is returned, whereas run-length
    // decoding ends with 0 on the same refusal.
    frame.refuse = 0;
    CountingCallback cb;
    EXPECT_EQ(kErrArgument, DecodeEx(Geometry{}, Bytes(8, 1), &frame, &cb));
  }
}

TEST(BmpDecodeEx, NarrowFrameBuffersAreNotOverrun) {
  // The image is 5 pixels wide, the frame buffer 2: every path writes its 2 pixels only.
  RGBQUAD palette[256] = {};
  // Each entry has its index as blue, so the palette covers any byte value the cases may use as an
  // index.
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i), 0, 0, 0};
  struct Case {
    uint32_t bpp, compression, flags, frameBits;
  };
  const Case cases[] = {{8, kBmpRgb, 0, 8},   {8, kBmpRgb, 1, 32},       {24, kBmpRgb, 0, 24},
                        {24, kBmpRgb, 1, 32}, {32, kBmpRgb, 0, 32},      {16, kBmpRgb, 0, 24},
                        {4, kBmpRgb, 0, 8},   {8, kBmpRle8, 0, 8},       {8, kBmpRle8, 1, 32},
                        {1, kBmpRgb, 1, 32},  {32, kBmpBitFields, 0, 32}};
  const uint32_t swapped[3] = {0xFF, 0xFF00, 0xFF0000};
  for (const Case& c : cases) {
    // The image is one row high and the frame has two, so row 1 serves as a guard: pixels 2 to 4,
    // if written, would run on from row 0 towards it.
    LoggingFrame frame(2, 2, c.frameBits);
    // The frame buffer's rows are exactly its stride apart: row 1 must keep its sentinel.
    std::memset(frame.pixels, 0xEE, frame.stride * 2);
    CountingCallback cb;
    Geometry r;
    r.bpp = c.bpp;
    r.width = 5;
    r.height = 1;
    // Twenty bytes hold five pixels of 4 bytes, the widest depth in the table, so one stride and
    // one data buffer serve all the uncompressed cases.
    r.stride = 20;
    r.compression = c.compression;
    r.flags = c.flags;
    r.palette = palette;
    r.masks = swapped;
    const Bytes rle = {5, 7, 0, 1};
    ASSERT_EQ(0, DecodeEx(r, c.compression == kBmpRle8 ? rle : Bytes(20, 1), &frame, &cb))
        << c.bpp << " bits";
    EXPECT_EQ(Bytes(frame.stride, 0xEE), frame.Row(1, frame.stride)) << c.bpp << " bits";
  }
}

// The two decoders agree on run-length data whose runs stay inside their rows, over data long
// enough to cross the stream decoder's 64 KB blocks.
TEST(BmpDecodeEx, AgreesWithTheMemoryDecoderOnLongData) {
  // The fixed seed gives the same data on each run, so a failing row can be reproduced.
  XorShift next(99);
  const uint32_t width = 301, height = 1500;
  Bytes data;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t x = 0;
    for (;;) {
      // Lengths run from 3 to 42. A literal run cannot be shorter than 3, because 0, 1 and 2 after
      // a zero byte mean end of line, end of bitmap and delta.
      const uint32_t n = 3 + next() % 40;
      // Each row has at least one run and stops short of the full width. The decoders differ on
      // runs that pass the row's end and on an end of line at a row start, and this keeps both out
      // of the data.
      if (x + n >= width) break;
      if (next() % 2) {
        data.insert(data.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(next())});
      } else {
        data.insert(data.end(), {0, static_cast<uint8_t>(n)});
        for (uint32_t i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(next()));
        // A literal run is padded to an even number of bytes, and without the extra zero the next
        // code would be read one byte off.
        if (n & 1) data.push_back(0);
      }
      x += n;
    }
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  // Guards the point of the test: with more than 128 KB the data must cross at least two 64 KB
  // block boundaries.
  ASSERT_GT(data.size(), 65536u * 2);

  // Zero-filled because pixels no run covers are skipped by both decoders, and the comparison
  // expects 0 for them on the frame's side.
  std::vector<uint8_t> memory(BMPOutputRowBytes(8, width) * height, 0);
  ASSERT_EQ(0, BMPDecode(8, width, height, data.data(), 0, memory.data(), kBmpRle8, nullptr,
                         data.data(), data.size()));
  LoggingFrame frame(width, height, 8);
  CountingCallback cb;
  Geometry r;
  r.width = width;
  r.height = height;
  r.compression = kBmpRle8;
  ASSERT_EQ(0, DecodeEx(r, data, &frame, &cb));
  // BMPDecode keeps the stored order while BMPDecodeEx puts the first stored row at the bottom, so
  // stored row 0 is compared with frame row 1499. Just the 301 pixels are compared, not the
  // padding up to 304 bytes.
  for (uint32_t k = 0; k < height; ++k)
    ASSERT_EQ(Bytes(memory.begin() + k * BMPOutputRowBytes(8, width),
                    memory.begin() + k * BMPOutputRowBytes(8, width) + width),
              frame.Row(height - 1 - k, width))
        << "stored row " << k;
}

}  // namespace
