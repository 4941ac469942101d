// Decoding edge cases: packed 1-bit rows, the 4:2:0 YCbCr formula at its ends, several
// equal components, images converted to sRGB first, and what cannot be written.
#include <gtest/gtest.h>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "jpeg/jpx_rows.h"
#include "jpx_test_support.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace {

using namespace jpxtest;

TEST(JpxEdge, OneBitRowsArePackedFromBitSeven) {
  // The last argument of Flat fills the plane with zeros, so the pixels set below are the only
  // ones in a 10 by 2 image.
  PlaneLayout bits = Flat(10, 2, 1, 0);
  // Row 0: pixels 0, 7, 8 and 9 set; row 1: pixel 9 only.
  for (uint32_t x : {0u, 7u, 8u, 9u}) bits.samples[x] = 1;
  // Samples lie row after row without padding, so pixel 9 of row 1 is index 19.
  bits.samples[10 + 9] = 1;
  const Bytes file = EncodeWithOpenJpeg({bits}, OPJ_CLRSPC_GRAY, false);
  ASSERT_FALSE(file.empty());
  const Decoded d = DecodeJpx(file);
  ASSERT_EQ(pdfcodecs::kDone, d.result);
  // Ten pixels take two bytes, and every row starts on a new byte. Pixels 0 and 7 give 0x80 | 0x01
  // = 0x81, and pixels 8 and 9 give 0x80 | 0x40 = 0xC0. Row 1 has nothing in its first byte and
  // 0x40 in its second. The six unused bits stay 0.
  EXPECT_EQ((Bytes{0x81, 0xC0, 0x00, 0x40}), d.out);
}

TEST(JpxEdge, LowPrecisionGreyIsShiftedToEightBits) {
  struct Case {
    uint32_t prec;
    bool sgnd;
    int32_t sample;
    uint8_t expected;
  };
  // Signed samples are first raised by half the range, then the value is shifted, not scaled. Four
  // bits: 15 << 4 is 0xF0, not 0xFF, and -8 + 8 gives 0. Twelve bits: 0x812 >> 4 is 0x81, so the
  // low four bits are dropped. Sixteen bits: -32768 + 32768 gives 0.
  const Case cases[] = {
      {4, false, 15, 0xF0},    {4, true, -8, 0x00},      {4, true, 7, 0xF0},
      {12, false, 4095, 0xFF}, {12, false, 0x812, 0x81}, {16, true, -32768, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("precision " + std::to_string(c.prec) + " sample " + std::to_string(c.sample));
    PlaneLayout p = Flat(3, 2, c.prec, c.sample);
    p.sgnd = c.sgnd;
    const Decoded d = DecodeJpx(EncodeWithOpenJpeg({p}, OPJ_CLRSPC_GRAY, false));
    ASSERT_EQ(pdfcodecs::kDone, d.result);
    // One byte for each of the 3 x 2 pixels, with no padding after a row of three.
    EXPECT_EQ(Bytes(6, c.expected), d.out);
  }
}

// Y with Cb and Cr of half its size, in a JP2 naming sYCC.
Bytes Ycc420(uint32_t w, uint32_t h, int32_t y, int32_t cb, int32_t cr) {
  // The chroma sizes round up, so that an odd last column or row still has a chroma sample: 5 x 3
  // luma goes with 3 x 2 chroma.
  return EncodeWithOpenJpeg({Flat(w, h, 8, y), Flat((w + 1) / 2, (h + 1) / 2, 8, cb, 2),
                             Flat((w + 1) / 2, (h + 1) / 2, 8, cr, 2)},
                            OPJ_CLRSPC_SYCC, true);
}

TEST(JpxEdge, YccAt420GivesWhiteAndBlackAtTheEnds) {
  // 127, not 128, is the neutral chroma of this formula: with it B and R equal Y. Because results
  // are truncated, a G even slightly below 1 would show here as 254.
  const Decoded white = DecodeJpx(Ycc420(4, 4, 255, 127, 127));
  ASSERT_EQ(pdfcodecs::kDone, white.result);
  EXPECT_EQ(Bytes(48, 255), white.out);
  const Decoded black = DecodeJpx(Ycc420(4, 4, 0, 127, 127));
  ASSERT_EQ(pdfcodecs::kDone, black.result);
  EXPECT_EQ(Bytes(48, 0), black.out);
}

TEST(JpxEdge, YccAt420WithOddSizesStaysInside) {
  // Column 4 and row 2 have no partner in their 2 x 2 block, yet the full 5 * 3 * 3 = 45 bytes
  // must come out.
  const Decoded d = DecodeJpx(Ycc420(5, 3, 255, 127, 127));
  ASSERT_EQ(pdfcodecs::kDone, d.result);
  EXPECT_EQ(Bytes(45, 255), d.out);
}

// Each byte of the 4:2:0 path is its own write, as callers of the codec class see it.
class CountingCodec : public pdfcodecs::JPEG2000 {
 public:
  // Only a reference to the input is kept, so the Bytes passed in must outlive the codec; a
  // temporary would dangle.
  explicit CountingCodec(const Bytes& in) : in_(in) {}
  int32_t Input_Read(char* buf, int32_t len) override {
    // A seek may leave the position beyond the end. The comparison keeps the unsigned subtraction
    // from wrapping in that case and gives 0 bytes.
    const size_t n = std::min<size_t>(len, at_ < in_.size() ? in_.size() - at_ : 0);
    std::copy(in_.begin() + at_, in_.begin() + at_ + n, buf);
    at_ += n;
    return static_cast<int32_t>(n);
  }
  // Origin 0 counts from the start, 1 from the current position and anything else from the end. A
  // target before the start returns 1 and leaves the position as it was; one past the end is
  // accepted.
  int32_t Input_Seek(int32_t offset, int32_t origin) override {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(at_) : int64_t(in_.size());
    if (base + offset < 0) return 1;
    at_ = static_cast<size_t>(base + offset);
    return 0;
  }
  // Counting calls apart from bytes is what lets a test tell one long write from many short ones
  // with the same content.
  int32_t Output_Write(char* buf, int32_t len) override {
    out.insert(out.end(), buf, buf + len);
    ++writes;
    return len;
  }
  Bytes out;
  int writes = 0;

 private:
  const Bytes& in_;
  size_t at_ = 0;
};

TEST(JpxEdge, YccAt420WritesEachByteAlone) {
  const Bytes file = Ycc420(4, 2, 200, 100, 150);
  CountingCodec codec(file);
  ASSERT_EQ(pdfcodecs::kDone, codec.Decode());
  // 4 * 2 pixels of three bytes make 24, so equal numbers of calls and bytes mean that no row was
  // handed over whole.
  EXPECT_EQ(24, codec.writes);
  EXPECT_EQ(24u, codec.out.size());
}

// A stream that takes only one-byte writes, as the 4:2:0 path is written.
class OneByteWrites : public pdfcodecs::DSizedMemoryBlock {
 public:
  int64_t Write(const void* buf, int32_t len) override {
    // A longer write fails without storing anything, so the full output can only arrive here
    // through single-byte writes.
    if (len > 1) return pdfcodecs::StreamFailure(pdfcodecs::kErrArgument);
    return DSizedMemoryBlock::Write(buf, len);
  }
};

// The stream class hands a converted row over at once; what reaches its output, and its
// last result, are those of one-byte writes, also where the output refuses longer ones.
TEST(JpxEdge, YccAt420ThroughTheStreamClassIsByteByByte) {
  // Both sizes are odd, so the chroma planes are 4 x 3 and the last column and row use a chroma
  // sample that covers fewer luma pixels.
  const uint32_t w = 7, h = 5;
  std::vector<PlaneLayout> planes = {Flat(w, h, 8, 0), Flat(4, 3, 8, 0, 2), Flat(4, 3, 8, 0, 2)};
  // The odd multipliers give different values within each plane, so a sample taken from the wrong
  // column, row or plane changes the output. Cb starts 0, 91, 182, 17 and Cr starts 255, 202, 149,
  // 96.
  for (size_t i = 0; i < planes[0].samples.size(); ++i)
    planes[0].samples[i] = int32_t(i * 37 % 256);
  for (size_t i = 0; i < 12; ++i) {
    planes[1].samples[i] = int32_t(i * 91 % 256);
    planes[2].samples[i] = int32_t(255 - i * 53 % 256);
  }
  const Bytes file = EncodeWithOpenJpeg(planes, OPJ_CLRSPC_SYCC, true);
  ASSERT_FALSE(file.empty());
  // The plain codec class, which writes byte by byte, supplies the reference for both runs of the
  // stream class below.
  CountingCodec single(file);
  ASSERT_EQ(pdfcodecs::kDone, single.Decode());
  ASSERT_EQ(size_t{w} * h * 3, single.out.size());
  EXPECT_EQ(single.out, DecodeJpx(file).out);

  pdfcodecs::DSizedMemoryBlock in;
  in.Create(0, 0);
  in.Write(file.data(), static_cast<int32_t>(file.size()));
  for (bool refusing : {false, true}) {
    SCOPED_TRACE(refusing ? "output of one-byte writes" : "memory output");
    OneByteWrites narrow;
    pdfcodecs::DSizedMemoryBlock wide;
    pdfcodecs::DSIO* out = refusing ? static_cast<pdfcodecs::DSIO*>(&narrow) : &wide;
    narrow.Create(0, 0);
    wide.Create(0, 0);
    // The input is shared by both rounds. Its position is at the end after the write above and
    // wherever the decoder left it after the first round, so it has to be rewound.
    in.Seek(pdfcodecs::kSeekSet, 0);
    pdfcodecs::JPEG2000_Stream stream(&in, out);
    ASSERT_EQ(pdfcodecs::kDone, stream.Decode());
    // The last result is the count from the final write: 1 for a single byte, where a row of seven
    // pixels would leave 21. It must be 1 even for the output that accepts whole rows.
    EXPECT_EQ(1, stream.LastStreamResult());
    const uint8_t* got = refusing ? narrow.GetDataPtr() : wide.GetDataPtr();
    ASSERT_EQ(static_cast<int64_t>(single.out.size()), out->GetSize());
    EXPECT_TRUE(std::equal(single.out.begin(), single.out.end(), got));
  }
}

TEST(JpxEdge, EqualComponentsBeyondThreeComeInStoredOrder) {
  // Two components (grey and alpha) and four (CMYK), one byte each.
  const Decoded two =
      DecodeJpx(EncodeWithOpenJpeg({Flat(2, 1, 8, 10), Flat(2, 1, 8, 20)}, OPJ_CLRSPC_GRAY, true));
  ASSERT_EQ(pdfcodecs::kDone, two.result);
  // Samples are interleaved pixel by pixel and, unlike three colour components, not reversed: the
  // first pixel is 10, 20.
  EXPECT_EQ((Bytes{10, 20, 10, 20}), two.out);
  const Decoded four = DecodeJpx(
      EncodeWithOpenJpeg({Flat(1, 2, 8, 1), Flat(1, 2, 8, 2), Flat(1, 2, 8, 3), Flat(1, 2, 8, 4)},
                         OPJ_CLRSPC_CMYK, true));
  ASSERT_EQ(pdfcodecs::kDone, four.result);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 1, 2, 3, 4}), four.out);
  EXPECT_EQ(4, four.components);
}

TEST(JpxEdge, FourBitColourComponentsAreWrittenAsTheyAre) {
  const Decoded d = DecodeJpx(EncodeWithOpenJpeg(
      {Flat(2, 1, 4, 1), Flat(2, 1, 4, 2), Flat(2, 1, 4, 3)}, OPJ_CLRSPC_SRGB, false));
  ASSERT_EQ(pdfcodecs::kDone, d.result);
  // Each 4-bit sample gets a byte of its own, in B, G, R order. It is not shifted up as a single
  // grey component is, which would give 0x30, 0x20, 0x10.
  EXPECT_EQ((Bytes{3, 2, 1, 3, 2, 1}), d.out);
}

// Several components whose precision is not 1, 4 or 8 become 8-bit sRGB first.
TEST(JpxEdge, OtherPrecisionsAreConvertedToSrgb) {
  struct Case {
    const char* name;
    std::vector<PlaneLayout> planes;
    int space;
    Bytes expected;  // one pixel, B, G, R
  };
  // Twelve-bit 2048 becomes 128 and 4095 becomes 255. Grey is repeated into B, G and R, and its
  // alpha of 0 leaves no trace in the output. For 10-bit sYCC the neutral chroma is 512, the
  // middle of the range, so full luma gives white. Full magenta in CMYK removes green alone, which
  // leaves 255, 0, 255.
  const Case cases[] = {
      {"rgb 12",
       {Flat(1, 1, 12, 4095), Flat(1, 1, 12, 0), Flat(1, 1, 12, 2048)},
       OPJ_CLRSPC_SRGB,
       {128, 0, 255}},
      {"rgb 16 unspecified",
       {Flat(1, 1, 16, 0), Flat(1, 1, 16, 65535), Flat(1, 1, 16, 0)},
       OPJ_CLRSPC_UNSPECIFIED,
       {0, 255, 0}},
      {"grey and alpha 16",
       {Flat(1, 1, 16, 65535), Flat(1, 1, 16, 0)},
       OPJ_CLRSPC_GRAY,
       {255, 255, 255}},
      {"sycc 10 grey",
       {Flat(1, 1, 10, 1023), Flat(1, 1, 10, 512), Flat(1, 1, 10, 512)},
       OPJ_CLRSPC_SYCC,
       {255, 255, 255}},
      {"cmyk 12",
       {Flat(1, 1, 12, 0), Flat(1, 1, 12, 4095), Flat(1, 1, 12, 0), Flat(1, 1, 12, 0)},
       OPJ_CLRSPC_CMYK,
       {255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeJpx(EncodeWithOpenJpeg(c.planes, c.space, true));
    ASSERT_EQ(pdfcodecs::kDone, d.result);
    EXPECT_EQ(c.expected, d.out);
  }
}

TEST(JpxEdge, ThreeComponentsOfOtherSizesAreUpsampled) {
  // 4:2:2 RGB: the chroma-sized planes are read at the nearest position.
  PlaneLayout r = Flat(4, 2, 8, 0);
  // Red rises by 10 with each pixel, so every expected triple also tells which pixel it belongs
  // to.
  for (uint32_t i = 0; i < 8; ++i) r.samples[i] = static_cast<int32_t>(i * 10);
  PlaneLayout g = Flat(2, 2, 8, 0);
  g.dx = 2;
  g.dy = 1;
  g.samples = {1, 2, 3, 4};
  // The copy is taken after dx and dy are set, so blue has the same half width and full height as
  // green.
  PlaneLayout b = g;
  b.samples = {5, 6, 7, 8};
  const Decoded d = DecodeJpx(EncodeWithOpenJpeg({r, g, b}, OPJ_CLRSPC_SRGB, true));
  ASSERT_EQ(pdfcodecs::kDone, d.result);
  // Pixel 3 of row 0 reads chroma column 3 / 2 = 1, hence 6, 2, 30. Pixel 2 of row 1 reads column
  // 1 of the second chroma row, hence 8, 4, 60.
  EXPECT_EQ((Bytes{5, 1, 0, 5, 1, 10, 6, 2, 20, 6, 2, 30, 7, 3, 40, 7, 3, 50, 8, 4, 60, 8, 4, 70}),
            d.out);
}

TEST(JpxEdge, UnequalComponentsBeyondThreeWriteNothing) {
  const Decoded d = DecodeJpx(EncodeWithOpenJpeg(
      {Flat(2, 2, 8, 1), Flat(1, 1, 8, 2, 2), Flat(2, 2, 8, 3), Flat(2, 2, 8, 4)}, OPJ_CLRSPC_CMYK,
      true));
  // The result is still kDone, so a caller learns that there are no pixels only from the empty
  // output.
  EXPECT_EQ(pdfcodecs::kDone, d.result);
  EXPECT_TRUE(d.out.empty());
}

}  // namespace

namespace {

// The formula as written: Y / 255, then B and R from the chroma, G from the unlimited B and
// R, each limited to 0..1 and truncated.
void Reference420(int32_t y, int32_t cb, int32_t cr, uint8_t bgr[3]) {
  const double Y = y / 255.0;
  // For Y 200, Cb 100 and Cr 150, B is 200 - 27 * 1.772 = 152.156 and R is 200 + 23 * 1.402 =
  // 232.246 on the 255 scale.
  const double B = ((cb - 127) / 255.0) * 2 * (1.0 - 0.114) + Y;
  const double R = ((cr - 127) / 255.0) * 2 * (1.0 - 0.299) + Y;
  // B and R must not be limited before this step, or G would change wherever one of them leaves
  // 0..1. In the same example G is about 192.87, so truncation stores 152, 192, 232, where
  // rounding would give 193 for G.
  const double G = ((Y - B * 0.114) - R * 0.299) / 0.587;
  const double v[3] = {B, G, R};
  for (int i = 0; i < 3; ++i)
    bgr[i] = static_cast<uint8_t>(std::min(1.0, std::max(0.0, v[i])) * 255);
}

TEST(JpxEdge, Ycc420ConverterIsTheFormulaForEverySample) {
  const pdfcodecs::Ycc420Converter convert;
  size_t mismatches = 0;
  // The range runs three steps past 0..255 at both ends, so out-of-range samples must agree with
  // the formula too. That makes 262 values for each input, almost 18 million combinations.
  for (int32_t y = -3; y < 259; ++y)
    for (int32_t cb = -3; cb < 259; ++cb)
      for (int32_t cr = -3; cr < 259; ++cr) {
        uint8_t ours[3], reference[3];
        convert.Convert(y, cb, cr, ours);
        Reference420(y, cb, cr, reference);
        // Mismatches are counted and checked once after the loops; an expectation inside them
        // could print millions of failures.
        mismatches += std::memcmp(ours, reference, 3) != 0;
      }
  EXPECT_EQ(0u, mismatches);
}

}  // namespace
