// The header reader behind GetPageInfo and J2K_GetStreamInfo, on hand-made boxes and SIZ
// segments, and GetFormat.
#include <gtest/gtest.h>

#include <string>

#include "jpx_test_support.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace {

using jpxtest::Bytes;
using pdfcodecs::JPEG_COLOR_SPACE;

// Box and marker fields are stored with the high byte first. Bits above the lowest 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// SOC and SIZ of a code stream: Xsiz, Ysiz, offsets and one Ssiz per component.
Bytes Siz(uint32_t x, uint32_t y, uint32_t xo, uint32_t yo, const std::vector<uint8_t>& ssiz) {
  Bytes b{0xFF, 0x4F, 0xFF, 0x51};
  // The length includes its own two bytes but not the marker: 41 for one component.
  Put16(b, static_cast<uint32_t>(38 + 3 * ssiz.size()));
  Put16(b, 0);  // Rsiz
  // The tile gets the same size as the image area and starts at 0, so there is one tile.
  for (uint32_t v : {x, y, xo, yo, x, y, 0u, 0u}) Put32(b, v);
  Put16(b, static_cast<uint32_t>(ssiz.size()));
  for (uint8_t s : ssiz) b.insert(b.end(), {s, 1, 1});
  return b;
}

// The stored length includes the 8 bytes of length and type, so an ihdr with 14 bytes of content
// says 22. The type must have exactly four characters, or everything after it shifts.
Bytes Box(const std::string& type, const Bytes& content) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(8 + content.size()));
  b.insert(b.end(), type.begin(), type.end());
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// Height comes before width, both here and in the box, so Ihdr(20, 30, ...) describes an image 30
// wide and 20 high.
Bytes Ihdr(uint32_t h, uint32_t w, uint32_t nc, uint8_t bpc) {
  Bytes c;
  Put32(c, h);
  Put32(c, w);
  Put16(c, nc);
  c.insert(c.end(), {bpc, 7, 0, 0});
  return Box("ihdr", c);
}

Bytes Colr(uint8_t meth, uint32_t enumcs) {
  Bytes c{meth, 0, 0};
  // Only method 1 carries an enumerated colour space. For other methods the box ends after its
  // three leading bytes, so Colr(2, 0) announces a profile without containing one.
  if (meth == 1) Put32(c, enumcs);
  return Box("colr", c);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes Cut(Bytes b, size_t n) {
  // The caller must keep n within the size of b, since the subtraction is unsigned and would wrap.
  b.resize(b.size() - n);
  return b;
}

const Bytes kSignature{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const Bytes kFileType = Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});

Bytes Jp2(const Bytes& jp2hContent) {
  // The code stream is fixed at 8 x 8 with one component, so a test that expects other numbers
  // proves that they came from jp2h.
  return Cat({kSignature, kFileType, Box("jp2h", jp2hContent), Box("jp2c", Siz(8, 8, 0, 0, {7}))});
}

struct Info {
  int32_t result;
  uint32_t width, height, components, bits;
  JPEG_COLOR_SPACE space;
};

Info StreamInfo(const Bytes& data, int64_t offset = 0) {
  pdfcodecs::DSizedMemoryBlock in;
  in.Create(0, 0);
  // The data is placed behind filler bytes, so the reader finds it only if it honours the offset.
  const Bytes all = Cat({Bytes(static_cast<size_t>(offset), 0x55), data});
  if (!all.empty()) in.Write(all.data(), static_cast<int32_t>(all.size()));
  // All fields start at zero, which lets a test see whether a failed call filled any of them in.
  Info i{};
  i.result =
      pdfcodecs::J2K_GetStreamInfo(&in, offset, i.width, i.height, i.components, i.bits, i.space);
  return i;
}

TEST(JpxHeader, ReadsCodestreamsAndJp2Files) {
  struct Case {
    const char* name;
    Bytes data;
    uint32_t width, height, components, bits;
    JPEG_COLOR_SPACE space;
  };
  // The expected bits are the stored depth byte, which is the depth less one, except that 7 is
  // reported as 8: an 11 stays 11 and a 0 stays 0. Sizes exclude the image offset, so 110 - 10
  // gives 100 and 50 - 20 gives 30. Colour space 16 forces three components of 8 bits, whatever
  // ihdr holds. CMYK keeps its four components but is still reported as kJcsRGB.
  const Case cases[] = {
      {"code stream, 3 x 8 bits", Siz(640, 480, 0, 0, {7, 7, 7}), 640, 480, 3, 8,
       pdfcodecs::kJcsRGB},
      {"code stream, 1 bit", Siz(10, 4, 0, 0, {0}), 10, 4, 1, 0, pdfcodecs::kJcsGrayscale},
      {"code stream, image offset", Siz(110, 50, 10, 20, {11}), 100, 30, 1, 11,
       pdfcodecs::kJcsGrayscale},
      // Signed samples: the sign bit is masked off.
      {"code stream, signed", Siz(5, 5, 0, 0, {0x87}), 5, 5, 1, 8, pdfcodecs::kJcsGrayscale},
      // Any number of components reads as three of 8 bits.
      {"code stream, 4 x 12 bits", Siz(9, 9, 0, 0, {11, 11, 11, 11}), 9, 9, 3, 8,
       pdfcodecs::kJcsRGB},
      {"jp2 sRGB whatever ihdr says", Jp2(Cat({Ihdr(20, 30, 1, 15), Colr(1, 16)})), 30, 20, 3, 8,
       pdfcodecs::kJcsRGB},
      {"jp2 grey", Jp2(Cat({Ihdr(20, 30, 1, 7), Colr(1, 17)})), 30, 20, 1, 8,
       pdfcodecs::kJcsGrayscale},
      {"jp2 CMYK", Jp2(Cat({Ihdr(2, 3, 4, 7), Colr(1, 12)})), 3, 2, 4, 8, pdfcodecs::kJcsRGB},
      {"jp2 ICC profile", Jp2(Cat({Colr(2, 0), Ihdr(2, 3, 3, 11)})), 3, 2, 3, 11,
       pdfcodecs::kJcsRGB},
      {"jp2 without colr", Jp2(Ihdr(7, 6, 1, 0)), 6, 7, 1, 0, pdfcodecs::kJcsGrayscale},
      {"jp2 with other boxes first",
       Cat({kSignature, kFileType, Box("xml ", Bytes(40, 'x')),
            Box("jp2h", Cat({Box("res ", Bytes(10, 0)), Ihdr(1, 2, 1, 7)}))}),
       2, 1, 1, 8, pdfcodecs::kJcsGrayscale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Info i = StreamInfo(c.data, 3);
    ASSERT_EQ(pdfcodecs::kOk, i.result);
    EXPECT_EQ(c.width, i.width);
    EXPECT_EQ(c.height, i.height);
    EXPECT_EQ(c.components, i.components);
    EXPECT_EQ(c.bits, i.bits);
    EXPECT_EQ(c.space, i.space);
  }
}

TEST(JpxHeader, ReportsTheColourSpaceCodeAndTheFormat) {
  const Bytes jp2 = Jp2(Cat({Ihdr(20, 30, 3, 7), Colr(1, 18)}));
  pdfcodecs::DSizedMemoryBlock in;
  in.Create(0, 0);
  in.Write(jp2.data(), static_cast<int32_t>(jp2.size()));
  pdfcodecs::JPEG2000_Stream s(&in, nullptr);
  uint16_t n = 0;
  uint32_t h = 0, w = 0, space = 0;
  unsigned char depth = 0;
  // Starting from -1 shows that the 0 expected below was really stored by the call.
  int32_t codestream = -1;
  ASSERT_EQ(pdfcodecs::kDone, s.GetPageInfo(&n, &h, &w, &depth, &space, &codestream));
  // The number from the colr box is passed on as it stands, not translated to a JPEG_COLOR_SPACE
  // value.
  EXPECT_EQ(18u, space);
  EXPECT_EQ(0, codestream);
  EXPECT_EQ(3, n);
  // Reading the page info has moved the input, so it is set back before the format is asked for.
  in.Seek(0, 0);
  EXPECT_EQ(pdfcodecs::JPEG2000::kFmtJP2, s.GetFormat());
  EXPECT_EQ(0, in.GetPosition());  // nothing consumed
}

TEST(JpxHeader, GetFormatTellsTheThreeKinds) {
  struct Case {
    Bytes data;
    pdfcodecs::JPEG2000::JPEG2000_Fmt fmt;
  };
  // The third entry ends one byte before the SIZ marker is complete: three matching bytes are not
  // enough to count as a code stream.
  const Case cases[] = {
      {Jp2(Ihdr(1, 1, 1, 7)), pdfcodecs::JPEG2000::kFmtJP2},
      {Siz(1, 1, 0, 0, {7}), pdfcodecs::JPEG2000::kFmtCodestream},
      {Bytes{0xFF, 0x4F, 0xFF}, pdfcodecs::JPEG2000::kFmtUnknown},
      {Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, pdfcodecs::JPEG2000::kFmtUnknown},
      {Bytes{}, pdfcodecs::JPEG2000::kFmtUnknown},
  };
  for (const Case& c : cases) {
    pdfcodecs::DSizedMemoryBlock in;
    in.Create(0, 0);
    if (!c.data.empty()) in.Write(c.data.data(), static_cast<int32_t>(c.data.size()));
    in.Seek(0, 0);
    pdfcodecs::JPEG2000_Stream s(&in, nullptr);
    EXPECT_EQ(c.fmt, s.GetFormat());
  }
}

TEST(JpxHeader, RefusesBrokenHeaders) {
  // Length 1 announces a 64-bit length after the type. A value of 0 there is less than the 16
  // bytes of that header, so following it would never move forward.
  Bytes xlZero = Cat({kSignature, Bytes{0, 0, 0, 1, 'x', 'm', 'l', ' '}, Bytes(8, 0)});
  // A length of 4 is less than the 8 bytes already read, so the next box would start inside this
  // one.
  Bytes shortBox = Cat({kSignature, Bytes{0, 0, 0, 4, 'x', 'm', 'l', ' '}, Bytes(8, 0)});
  // An offset equal to the width leaves no columns, and an offset of 9 in a height of 8 would wrap
  // if it were subtracted unchecked. A box of length 0 runs to the end of the data, so no jp2h can
  // follow it.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xDB}},
      {"SOC without SIZ", {0xFF, 0x4F, 0xFF, 0x52, 0, 0}},
      {"SIZ cut short", Cut(Siz(8, 8, 0, 0, {7}), 4)},
      {"components cut short", Cut(Siz(8, 8, 0, 0, {7, 7, 7}), 1)},
      {"no components", Siz(8, 8, 0, 0, {})},
      {"offset beyond the width", Siz(8, 8, 8, 0, {7})},
      {"offset beyond the height", Siz(8, 8, 0, 9, {7})},
      {"no jp2h", Cat({kSignature, kFileType})},
      {"box running to the end before jp2h",
       Cat({kSignature, Bytes{0, 0, 0, 0, 'j', 'p', '2', 'c'}, Siz(8, 8, 0, 0, {7})})},
      {"box of length 1 with XLBox 0", xlZero},
      {"box shorter than its header", shortBox},
      {"no ihdr", Jp2(Colr(1, 16))},
      {"ihdr without components", Jp2(Ihdr(4, 4, 0, 7))},
      {"ihdr without rows", Jp2(Ihdr(0, 4, 1, 7))},
      {"ihdr without columns", Jp2(Ihdr(4, 0, 1, 7))},
      {"ihdr cut short", Cat({kSignature, Box("jp2h", Bytes{0, 0, 0, 22, 'i', 'h', 'd', 'r', 0})})},
      {"colr method 3", Jp2(Cat({Ihdr(1, 1, 1, 7), Colr(3, 0)}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const Info i = StreamInfo(c.second, 2);
    EXPECT_EQ(pdfcodecs::kErrHeader, i.result);
    // A refused header must not leave partly read values behind, even where some fields were
    // valid, as in the entry without rows.
    EXPECT_EQ(0u, i.width + i.height + i.components + i.bits);
  }
}

TEST(JpxHeader, BigBoxesAreFollowedByTheirExtendedLength) {
  // The extended length of 20 covers the 16 header bytes and four of content, so jp2h starts right
  // after them.
  Bytes xl = Cat({kSignature, Bytes{0, 0, 0, 1, 'u', 'u', 'i', 'd', 0, 0, 0, 0, 0, 0, 0, 20},
                  Bytes(4, 0), Box("jp2h", Ihdr(4, 5, 1, 7))});
  const Info i = StreamInfo(xl);
  ASSERT_EQ(pdfcodecs::kOk, i.result);
  EXPECT_EQ(5u, i.width);
  // The upper half of this length is not zero: it stands for 2^40 + 20, far beyond the end of the
  // data, so no jp2h can be reached.
  Bytes huge = Cat({kSignature, Bytes{0, 0, 0, 1, 'u', 'u', 'i', 'd', 0, 0, 1, 0, 0, 0, 0, 20},
                    Box("jp2h", Ihdr(4, 5, 1, 7))});
  EXPECT_EQ(pdfcodecs::kErrHeader, StreamInfo(huge).result);
}

TEST(JpxHeader, DecodeReportsTheHeaderAndFailsOnItsOwn) {
  // The SIZ segment is complete but nothing follows it. The header reader therefore succeeds and
  // its values are handed out, and only the decoding after it fails.
  const jpxtest::Decoded d = jpxtest::DecodeJpx(Siz(640, 480, 0, 0, {7, 7, 7}));
  EXPECT_EQ(pdfcodecs::kErrHeader, d.result);
  EXPECT_EQ(640u, d.width);
  EXPECT_EQ(480u, d.height);
  EXPECT_EQ(3, d.components);
  EXPECT_TRUE(d.out.empty());
}

}  // namespace
