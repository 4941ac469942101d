// BMPDecode: memory to memory in the stored row order, every depth, both run-length forms,
// and that nothing is read or written outside the areas given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pdfcodecs/raster.h"
#include "random_bytes.h"

using namespace pdfcodecs;
using pdfcodecs_test::RunLengthNoise;
using pdfcodecs_test::XorShift;

namespace {

using Bytes = std::vector<uint8_t>;

// Fills the output before decoding, so that a byte still holding it counts as not written. The
// expected tables use it for row padding and for pixels that no run reaches.
constexpr uint8_t kUntouched = 0xEE;
constexpr size_t kGuard = 16;
constexpr uint8_t U = kUntouched;

// An output area of exactly `rows` rows with guard bytes after it.
struct Output {
  // The decoder gets a pointer to `area` and never learns of the guard, so writing past the last
  // row changes guard bytes instead of going unnoticed.
  Output(uint32_t bpp, uint32_t width, uint32_t rows)
      : rowBytes(BMPOutputRowBytes(bpp, width)), area(rowBytes * rows + kGuard, kUntouched) {}
  uint8_t* data() { return area.data(); }
  // Returns the whole row with its padding, so comparing it also checks that the padding was left
  // alone.
  Bytes Row(uint32_t y) const {
    return Bytes(area.begin() + y * rowBytes, area.begin() + (y + 1) * rowBytes);
  }
  bool GuardIntact() const {
    for (size_t i = area.size() - kGuard; i < area.size(); ++i)
      if (area[i] != kUntouched) return false;
    return true;
  }
  // Must stay declared before `area`: members are initialized in declaration order, and the size
  // of `area` is computed from this one.
  size_t rowBytes;
  Bytes area;
};

// Passes the same pointer as the first row and as the start of the bounds. A negative stride
// through this helper therefore leads out of the data from the second row on, which one of the
// refusal cases relies on.
int32_t Decode(uint32_t bpp, uint32_t width, uint32_t height, const Bytes& data, int32_t stride,
               Output* out, uint32_t compression = kBmpRgb, const uint32_t* masks = nullptr) {
  // A copy of exactly the data's size, so a read past it is an overflow.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size() ? data.size() : 1]);
  // Empty data still gets a one-byte buffer, so the decoder sees a valid pointer with size 0. The
  // copy is skipped because data() of an empty vector may be null.
  if (!data.empty()) std::memcpy(exact.get(), data.data(), data.size());
  return BMPDecode(bpp, width, height, exact.get(), stride, out->data(), compression, masks,
                   exact.get(), data.size());
}

// Output rows are rounded up to 4 bytes. 1-bit pixels stay packed, so 33 of them take 5 bytes and
// then 8; 4-bit pixels take a byte each; 16 and 32-bit pixels take three, so five 16-bit ones need
// 15 bytes and then 16. An unsupported depth or a zero width gives 0.
TEST(BmpDecode, OutputRowBytes) {
  struct Case {
    uint32_t bpp, width;
    size_t bytes;
  };
  const Case cases[] = {{1, 1, 4},   {1, 32, 4}, {1, 33, 8}, {4, 1, 4},   {4, 5, 8},
                        {8, 4, 4},   {8, 5, 8},  {16, 1, 4}, {16, 5, 16}, {24, 4, 12},
                        {32, 3, 12}, {2, 10, 0}, {1, 0, 0},  {24, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.bytes, BMPOutputRowBytes(c.bpp, c.width)) << c.bpp << " bits, " << c.width;
}

// Output row 0 is the first stored row, with no turning upside down. In the case with stride 6 the
// second row starts at byte 6 of 8, so the data may end right after the last row's pixels, without
// its padding.
TEST(BmpDecode, UncompressedRowsKeepStoredOrder) {
  struct Case {
    const char* name;
    uint32_t bpp, width, compression;
    Bytes data;  // two stored rows of `stride` bytes
    int32_t stride;
    Bytes row0, row1;  // the output rows, padded
  };
  const Case cases[] = {
      {"1 bit copies the packed bytes",
       1,
       9,
       kBmpRgb,
       {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0},
       4,
       {0xA5, 0x80, kUntouched, kUntouched},
       {0x5A, 0x00, kUntouched, kUntouched}},
      {"4 bits split into halves",
       4,
       3,
       kBmpRgb,
       {0x12, 0x30, 0, 0, 0xAB, 0xC0, 0, 0},
       4,
       {1, 2, 3, kUntouched},
       {0xA, 0xB, 0xC, kUntouched}},
      {"8 bits copied, stride beyond the row",
       8,
       2,
       kBmpRgb,
       {1, 2, 9, 9, 9, 9, 3, 4},
       6,
       {1, 2, kUntouched, kUntouched},
       {3, 4, kUntouched, kUntouched}},
      {"24 bits copied",
       24,
       1,
       kBmpRgb,
       {1, 2, 3, 0, 4, 5, 6, 0},
       4,
       {1, 2, 3, kUntouched},
       {4, 5, 6, kUntouched}},
      {"32 bits lose the fourth byte",
       32,
       1,
       kBmpRgb,
       {1, 2, 3, 4, 5, 6, 7, 8},
       4,
       {1, 2, 3, kUntouched},
       {5, 6, 7, kUntouched}},
      {"32 bits: fields without masks as uncompressed",
       32,
       1,
       kBmpBitFields,
       {1, 2, 3, 4, 5, 6, 7, 8},
       4,
       {1, 2, 3, kUntouched},
       {5, 6, 7, kUntouched}},
  };
  for (const Case& c : cases) {
    Output out(c.bpp, c.width, 2);
    ASSERT_EQ(0, Decode(c.bpp, c.width, 2, c.data, c.stride, &out, c.compression)) << c.name;
    EXPECT_EQ(c.row0, out.Row(0)) << c.name;
    EXPECT_EQ(c.row1, out.Row(1)) << c.name;
    EXPECT_TRUE(out.GuardIntact()) << c.name;
  }
}

// Rows at data + k x stride inside a buffer of three stored rows A, B, C (4 bytes apart): a
// negative stride walks down from `data`; the bounded form refuses a row outside
// [base, base + size) and writes nothing, the unbounded form reads what it is pointed at.
TEST(BmpDecode, StridesOfEitherSign) {
  const Bytes buffer = {0xA0, 0xA1, 0, 0, 0xB0, 0xB1, 0, 0, 0xC0, 0xC1, 0, 0};
  const Bytes A = {0xA0, 0xA1, U, U}, B = {0xB0, 0xB1, U, U}, C = {0xC0, 0xC1, U, U};
  // `data` is where the first row lies, while `base` and `size` bound what may be read. For
  // example `data` 8 and stride -8 read the rows at 8 and 0, which are C and A.
  struct Case {
    const char* name;
    size_t base, size, data;  // offsets into `buffer`
    int32_t stride;
    uint32_t height;
    std::vector<Bytes> rows;  // empty: refused by the bounded form
  };
  // The bounds count the bytes a row uses, here 2, not its stride: with size 10 the row at 8 ends
  // exactly at the limit and is accepted, and with size 9 it is refused.
  const Case cases[] = {
      {"negative stride from the last row", 0, 12, 8, -4, 3, {C, B, A}},
      {"negative stride skipping a row", 0, 12, 8, -8, 2, {C, A}},
      {"negative stride inside a larger buffer", 0, 12, 4, -4, 2, {B, A}},
      {"positive stride from inside", 0, 12, 4, 4, 2, {B, C}},
      {"zero stride repeats the row", 0, 12, 4, 0, 3, {B, B, B}},
      {"the first row ends at the buffer's end", 0, 10, 8, -4, 2, {C, B}},
      {"a row before the base", 4, 8, 8, -4, 3, {}},
      {"negative stride one row too many", 0, 12, 8, -4, 4, {}},
      {"positive stride one row too many", 0, 12, 4, 4, 3, {}},
      {"the first row past the end", 0, 9, 8, -4, 1, {}},
      {"data before the base", 4, 8, 0, 4, 1, {}},
  };
  for (const Case& c : cases) {
    const uint32_t height = c.height;
    Output bounded(8, 2, height);
    const int32_t r = BMPDecode(8, 2, height, buffer.data() + c.data, c.stride, bounded.data(),
                                kBmpRgb, nullptr, buffer.data() + c.base, c.size);
    // All rows must be checked before the first is written. In "a row before the base" the rows at
    // 8 and 4 are fine and just the third at 0 is not, yet the output has to stay untouched.
    if (c.rows.empty()) {
      EXPECT_EQ(kBmpFailed, r) << c.name;
      EXPECT_EQ(Bytes(bounded.area.size(), kUntouched), bounded.area) << c.name;
      // The unbounded form is not run for refused cases, since some of them would make it read
      // outside `buffer`.
      continue;
    }
    ASSERT_EQ(0, r) << c.name;
    Output unbounded(8, 2, height);
    ASSERT_EQ(0, BMPDecode(8, 2, height, buffer.data() + c.data, c.stride, unbounded.data(),
                           kBmpRgb, nullptr))
        << c.name;
    for (uint32_t k = 0; k < height; ++k) {
      EXPECT_EQ(c.rows[k], bounded.Row(k)) << c.name << ", row " << k;
      EXPECT_EQ(c.rows[k], unbounded.Row(k)) << c.name << ", row " << k;
    }
    EXPECT_TRUE(bounded.GuardIntact() && unbounded.GuardIntact()) << c.name;
  }
}

// Colours are scaled by the number of bits in their mask so that 0 does not become 0: the 5-bit
// results fit 8 x (v + 1) - 1, which is 7 for 0, 15 for 1 and 255 for 31. BMPDecodeEx differs,
// giving 0 both for a zero value and for a zero mask, where this decoder gives 255.
TEST(BmpDecode, BitFieldsByTheirCounts) {
  struct Case {
    const char* name;
    uint32_t bpp, compression;
    const uint32_t* masks;
    Bytes pixel;
    Bytes bgr;
  };
  static const uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
  static const uint32_t k888[3] = {0xFF0000, 0xFF00, 0xFF};
  static const uint32_t kNoGreen[3] = {0x7C00, 0, 0x1F};
  const Case cases[] = {
      {"default masks, all set", 16, kBmpRgb, nullptr, {0xFF, 0x7F}, {255, 255, 255}},
      {"default masks, zero: a 5-bit 0 is 7", 16, kBmpRgb, nullptr, {0, 0}, {7, 7, 7}},
      {"default masks, blue 1 red 31", 16, kBmpRgb, nullptr, {0x01, 0x7C}, {15, 7, 255}},
      {"masks ignored without bit fields", 16, kBmpRle8, k565, {0x1F, 0}, {255, 7, 7}},
      {"565: green has 6 bits", 16, kBmpBitFields, k565, {0xE0, 0x07}, {7, 255, 7}},
      {"a zero mask is 255", 16, kBmpBitFields, kNoGreen, {0, 0}, {7, 255, 7}},
      {"32-bit 888 gives the low bytes",
       32,
       kBmpBitFields,
       k888,
       {0x10, 0x20, 0x30, 0x40},
       {0x10, 0x20, 0x30}},
  };
  for (const Case& c : cases) {
    Output out(c.bpp, 1, 1);
    ASSERT_EQ(0, Decode(c.bpp, 1, 1, c.pixel, 4, &out, c.compression, c.masks)) << c.name;
    // Compares just the three colour bytes; the fourth byte of the output row is padding.
    EXPECT_EQ(c.bgr, Bytes(out.area.begin(), out.area.begin() + 3)) << c.name;
  }
}

struct RleCase {
  const char* name;
  uint32_t bpp, width, height;
  Bytes data;
  Bytes expected;  // the whole output area, kUntouched where nothing landed
};

// A fatal failure returns from this function and not from the calling test, so the remaining cases
// still run. The stride of 0 is passed because run-length data has no fixed row length.
void RunRle(const RleCase& c) {
  Output out(c.bpp, c.width, c.height);
  ASSERT_EQ(0, Decode(c.bpp, c.width, c.height, c.data, 0, &out, c.bpp == 8 ? kBmpRle8 : kBmpRle4))
      << c.name;
  EXPECT_EQ(c.expected, Bytes(out.area.begin(), out.area.end() - kGuard)) << c.name;
  EXPECT_TRUE(out.GuardIntact()) << c.name;
}

TEST(BmpDecode, RunLengthGrammar) {
  // The position is a byte offset into the padded output. For a width of 4, a delta of 2 right and
  // 1 down from offset 1 gives 1 + 2 + 4 = 7. For a width of 3, a run of 6 fills the padding byte
  // and goes on into the next row. An end of line at a row start stays put, while BMPDecodeEx
  // moves up in that case.
  const RleCase cases[] = {
      {"runs, end of line, end of bitmap",
       8,
       4,
       2,
       {3, 7, 0, 0, 2, 9, 0, 1},
       {7, 7, 7, U, 9, 9, U, U}},
      {"end of line at a row start does nothing",
       8,
       4,
       2,
       {4, 1, 0, 0, 1, 2, 0, 1},
       {1, 1, 1, 1, 2, U, U, U}},
      {"a run passes the row end into the next row",
       8,
       3,
       2,
       {6, 5, 0, 1},
       {5, 5, 5, 5, 5, 5, U, U}},
      {"delta moves dx bytes and dy rows",
       8,
       4,
       3,
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
       {1, U, U, U, U, U, U, 2, U, U, U, U}},
      {"literal run padded to an even count",
       8,
       4,
       1,
       {0, 3, 4, 5, 6, 0, 1, 8, 0, 1},
       {4, 5, 6, 8}},
      {"pixels beyond the last row are dropped", 8, 4, 1, {255, 3, 0, 0, 4, 4, 0, 1}, {3, 3, 3, 3}},
      {"delta beyond the end stops", 8, 4, 1, {0, 2, 0, 9, 1, 1, 0, 1}, {U, U, U, U}},
      {"data without end of bitmap ends with the data", 8, 4, 1, {2, 6, 0, 3, 1, 2}, {6, 6, 1, 2}},
      {"a run cut by the end of the data", 8, 4, 1, {0, 2, 0}, {U, U, U, U}},
      {"RLE4 literal run of three halves", 4, 4, 1, {0, 3, 0x12, 0x30, 0, 1}, {1, 2, 3, U}},
      {"RLE4 runs alternate halves, high first",
       4,
       8,
       1,
       {5, 0xAB, 0, 1},
       {0xA, 0xB, 0xA, 0xB, 0xA, U, U, U}},
      {"RLE4 literal of four halves, no pad byte",
       4,
       4,
       2,
       {0, 4, 0x12, 0x34, 1, 0x50, 0, 1},
       {1, 2, 3, 4, 5, U, U, U}},
  };
  for (const RleCase& c : cases) RunRle(c);
}

TEST(BmpDecode, RefusesWhatItCannotDecode) {
  struct Case {
    const char* name;
    uint32_t bpp, compression, width, height;
    size_t dataSize;
    int32_t stride;
  };
  // The size cases miss narrowly: two 24-bit pixels at offset 8 need 14 bytes and 13 are given,
  // and the third row at a stride of 5 would end at 10 + 4 = 14 of 12.
  const Case cases[] = {
      {"depth 2", 2, kBmpRgb, 4, 1, 4, 4},
      {"depth 0", 0, kBmpRgb, 4, 1, 4, 4},
      {"8 bits with RLE4", 8, kBmpRle4, 4, 1, 4, 4},
      {"4 bits with RLE8", 4, kBmpRle8, 4, 1, 4, 4},
      {"8 bits with bit fields", 8, kBmpBitFields, 4, 1, 4, 4},
      {"32 bits with RLE8", 32, kBmpRle8, 1, 1, 4, 4},
      {"data one byte short of the last row", 24, kBmpRgb, 2, 2, 8 + 5, 8},
      {"stride beyond the data", 8, kBmpRgb, 4, 3, 12, 5},
      {"rows before the data (negative stride)", 8, kBmpRgb, 4, 2, 8, -4},
  };
  for (const Case& c : cases) {
    // BMPOutputRowBytes gives 0 for the depths 0 and 2, so these borrow the 8-bit size to have
    // output rows that can be checked for stray writes.
    Output out(c.bpp == 0 || c.bpp == 2 ? 8 : c.bpp, c.width, c.height);
    const Bytes data(c.dataSize, 0x42);
    EXPECT_EQ(kBmpFailed, Decode(c.bpp, c.width, c.height, data, c.stride, &out, c.compression))
        << c.name;
    EXPECT_EQ(Bytes(out.area.size(), kUntouched), out.area) << c.name << ": nothing written";
  }
}

// With a zero width or height the result is 0 before any pointer is used, so data and even the
// output may be null. The last two calls show the limit: a real image with null data is refused by
// both forms, even when the size given is not zero.
TEST(BmpDecode, EmptyImagesNeedNothing) {
  uint8_t out = kUntouched;
  EXPECT_EQ(0, BMPDecode(24, 0, 5, nullptr, 0, &out, kBmpRgb, nullptr, nullptr, 0));
  EXPECT_EQ(0, BMPDecode(8, 5, 0, nullptr, 0, nullptr, kBmpRle8, nullptr, nullptr, 0));
  EXPECT_EQ(0, BMPDecode(8, 0, 3, nullptr, 0, &out, kBmpRle8, nullptr, nullptr, 0));
  EXPECT_EQ(0, BMPDecode(24, 0, 5, nullptr, 0, &out, kBmpRgb, nullptr));
  EXPECT_EQ(kUntouched, out);
  EXPECT_EQ(kBmpFailed, BMPDecode(8, 4, 1, nullptr, 4, &out, kBmpRgb, nullptr, nullptr, 4));
  EXPECT_EQ(kBmpFailed, BMPDecode(8, 4, 1, nullptr, 4, &out, kBmpRgb, nullptr));
}

// Random run-length data over random geometry: every write stays inside an output of exactly
// the image's size, every read inside the data.
TEST(BmpDecode, RandomRunLengthDataStaysInside) {
  // The fixed seed makes all 300 rounds repeatable, so the round number in the message is enough
  // to find a failing input again.
  XorShift next(12345);
  for (int round = 0; round < 300; ++round) {
    const uint32_t bpp = next() & 1 ? 8 : 4;
    // Widths of 0 to 39 and heights of 0 to 11 include empty images, whose output is nothing but
    // the guard.
    const uint32_t width = next() % 40, height = next() % 12;
    const Bytes data = RunLengthNoise(next, next() % 200);
    Output out(bpp, width, height);
    // Run-length data of any content must give 0, because damaged or cut codes end the decoding
    // without being an error. Reads are watched through the exact-size copy made in Decode.
    EXPECT_EQ(0, Decode(bpp, width, height, data, 0, &out, bpp == 8 ? kBmpRle8 : kBmpRle4));
    ASSERT_TRUE(out.GuardIntact()) << "round " << round;
  }
}

}  // namespace
