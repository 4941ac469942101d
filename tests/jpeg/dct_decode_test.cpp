// JPEG_Core decoding and the DCT decode filters beside djpeg and libjpeg itself.
#include <gtest/gtest.h>

#include <fstream>

#include "dct_test_support.h"
#include "jpeg_test_files.h"

namespace {

using namespace pdfcodecs;
using namespace dcttest;

struct CjpegCase {
  const char* name;
  uint32_t width, height, components;
  const char* options;
};

const CjpegCase kCjpegCases[] = {
    {"grey", 64, 48, 1, "-quality 85"},
    {"ycc444", 40, 32, 3, "-sample 1x1 -quality 90"},
    {"ycc420", 67, 45, 3, "-quality 75"},
    {"422_restarts", 50, 38, 3, "-sample 2x1 -restart 1 -quality 80"},
    {"progressive", 81, 63, 3, "-progressive -quality 70"},
    {"progressive_grey", 33, 29, 1, "-progressive"},
    {"one_pixel", 1, 1, 3, ""},
    {"odd_17x9", 17, 9, 3, "-optimize"},
};

class DctCjpegFiles : public ::testing::TestWithParam<CjpegCase> {};

// DCT_DecodeImage into the stream's own space and DCDDecode with both flags give djpeg's
// pixels exactly; RGB comes as B, G, R from both functions with flag 0 and DecodeImage.
TEST_P(DctCjpegFiles, DecodeMatchesDjpeg) {
  const CjpegCase& c = GetParam();
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(c.width, c.height, c.components), c.options);
  ASSERT_FALSE(path.empty()) << "cjpeg failed";
  Picture reference;
  ASSERT_TRUE(Djpeg(path, "-pnm", &reference));
  const Bytes jpeg = ReadAll(path);
  const bool grey = c.components == 1;
  const Bytes stored = grey ? reference.pixels : Reversed3(reference.pixels);

  Bytes out;
  EXPECT_EQ(DecodeImage(jpeg, grey ? kJcsGrayscale : kJcsRGB, &out), kDone);
  EXPECT_EQ(out, stored);
  EXPECT_EQ(DcdDecode(jpeg, 0, &out), 1);
  EXPECT_EQ(out, stored);
  EXPECT_EQ(DcdDecode(jpeg, 1, &out), 1);
  EXPECT_EQ(out, reference.pixels);

  uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = kJcsUnknown;
  DSizedMemoryBlock in;
  in.Write("xyz", 3);
  in.Write(jpeg.data(), static_cast<int32_t>(jpeg.size()));
  EXPECT_EQ(DCT_GetStreamInfo(&in, 3, width, height, components, bits, space), kOk);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_EQ(components, c.components);
  EXPECT_EQ(bits, 8u);
  EXPECT_EQ(space, grey ? kJcsGrayscale : kJcsYCbCr);
}

// Another space than the stream's: libjpeg converts, a row holds the requested space's
// components.
TEST_P(DctCjpegFiles, DecodeImageConvertsToOtherSpaces) {
  const CjpegCase& c = GetParam();
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(c.width, c.height, c.components), c.options);
  ASSERT_FALSE(path.empty());
  const Bytes jpeg = ReadAll(path);
  Picture grey, rgb;
  ASSERT_TRUE(Djpeg(path, "-grayscale -pnm", &grey));
  ASSERT_TRUE(Djpeg(path, "-rgb -pnm", &rgb));
  Bytes out;
  EXPECT_EQ(DecodeImage(jpeg, kJcsGrayscale, &out), kDone);
  EXPECT_EQ(out, grey.pixels);
  EXPECT_EQ(DecodeImage(jpeg, kJcsRGB, &out), kDone);
  EXPECT_EQ(out, Reversed3(rgb.pixels));
  if (c.components == 3) {
    Bytes ycc;
    uint32_t n = 0;
    ASSERT_TRUE(LibjpegDecode(jpeg, JCS_YCbCr, &ycc, &n));
    EXPECT_EQ(DecodeImage(jpeg, kJcsYCbCr, &out), kDone);
    EXPECT_EQ(out, ycc);
  }
}

// Decode in pieces of a few rows resumes where the last call stopped: the rows add up to
// the whole image. A call that uses up its count gives 0, also at the last row; the call
// after it finishes the image.
TEST_P(DctCjpegFiles, DecodeInRowChunks) {
  const CjpegCase& c = GetParam();
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(c.width, c.height, c.components), c.options);
  ASSERT_FALSE(path.empty());
  const Bytes jpeg = ReadAll(path);
  Bytes whole;
  ASSERT_EQ(DcdDecode(jpeg, 1, &whole), 1);
  for (uint32_t chunk : {1u, 7u, c.height}) {
    MemoryCore core(jpeg);
    uint32_t calls = 1;
    while (core.Decode(1, chunk) == kOk) ASSERT_LT(++calls, c.height + 2);
    EXPECT_EQ(calls, c.height / chunk + 1) << "chunk " << chunk;
    EXPECT_EQ(core.output, whole) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Cjpeg, DctCjpegFiles, ::testing::ValuesIn(kCjpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The public files: every one djpeg reads decodes to djpeg's picture; the 12-bit ones fail
// as a header failure where this build has no 12-bit samples.
TEST(DctTestdata, DecodeMatchesDjpeg) {
  const std::string dir = std::string(PDFC_TESTDATA_DIR) + "/jpeg/";
  std::ifstream manifest(dir + "MANIFEST.tsv");
  if (!manifest) GTEST_SKIP() << "no " << dir << " (testdata absent)";
  std::string line;
  std::getline(manifest, line);
  int compared = 0;
  while (std::getline(manifest, line)) {
    const std::string file = line.substr(0, line.find('\t'));
    SCOPED_TRACE(file);
    const Bytes jpeg = ReadAll(dir + file);
    Bytes out;
    if (line.find("precision 12") != std::string::npos) {
      ASSERT_FALSE(JPEG_Core::Supports12Bit());
      EXPECT_EQ(DecodeImage(jpeg, kJcsRGB, &out), kErrHeader);
      EXPECT_EQ(DcdDecode(jpeg, 0, &out), 0);
      EXPECT_TRUE(out.empty());
      continue;
    }
    Picture reference;
    if (line.find("comps=4") != std::string::npos) {
      // CMYK and YCCK: libjpeg's own CMYK is the reference.
      Bytes cmyk;
      uint32_t n = 0;
      ASSERT_TRUE(LibjpegDecode(jpeg, JCS_CMYK, &cmyk, &n));
      EXPECT_EQ(DcdDecode(jpeg, 0, &out), 1);
      EXPECT_EQ(out, cmyk);
      ++compared;
      continue;
    }
    ASSERT_TRUE(Djpeg(dir + file, "-pnm", &reference));
    const bool grey = reference.components == 1;
    EXPECT_EQ(DecodeImage(jpeg, grey ? kJcsGrayscale : kJcsRGB, &out), kDone);
    EXPECT_EQ(out, grey ? reference.pixels : Reversed3(reference.pixels));
    EXPECT_EQ(DcdDecode(jpeg, 1, &out), 1);
    EXPECT_EQ(out, reference.pixels);
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

// Four-component streams: flag 0 and DecodeImage give the stored CMYK (YCCK converted);
// flag 1 gives three bytes c x k / 255, m x k / 255, y x k / 255 per pixel.
TEST(DctFourComponents, CmykAndYcck) {
  const uint32_t width = 21, height = 13;
  const std::string picture = jpegtest::Picture(width, height, 3);
  Bytes cmyk;
  for (size_t i = picture.size() - size_t{width} * height * 3, n = 0; i < picture.size();
       i += 3, ++n) {
    cmyk.insert(cmyk.end(),
                {static_cast<uint8_t>(picture[i]), static_cast<uint8_t>(picture[i + 1]),
                 static_cast<uint8_t>(picture[i + 2]), static_cast<uint8_t>(255 - (n % 97))});
  }
  for (bool ycck : {false, true}) {
    SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
    const Bytes jpeg = LibjpegFourComponent(cmyk, width, height, ycck);
    ASSERT_FALSE(jpeg.empty());
    Bytes reference, out;
    uint32_t n = 0;
    ASSERT_TRUE(LibjpegDecode(jpeg, JCS_CMYK, &reference, &n));
    EXPECT_EQ(DcdDecode(jpeg, 0, &out), 1);
    EXPECT_EQ(out, reference);
    EXPECT_EQ(DecodeImage(jpeg, kJcsCMYK, &out), kDone);
    EXPECT_EQ(out, reference);
    Bytes flattened;
    for (size_t i = 0; i < reference.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        flattened.push_back(static_cast<uint8_t>(reference[i + c] * reference[i + 3] / 255));
    EXPECT_EQ(DcdDecode(jpeg, 1, &out), 1);
    EXPECT_EQ(out, flattened);
    EXPECT_EQ(DecodeImage(jpeg, kJcsRGB, &out), kErrJpegDecode);  // libjpeg has no CMYK->RGB
  }
}

// JFIF densities: dots per inch as they are, dots per centimetre scaled (28 -> 71), no unit
// gives 1 x 1.
TEST(DctResolution, FromJfifDensity) {
  const std::string path = jpegtest::MakeJpeg(jpegtest::Picture(16, 16, 1), "");
  ASSERT_FALSE(path.empty());
  const Bytes jpeg = ReadAll(path);
  ASSERT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 10), "JFIF");
  struct Case {
    uint8_t unit;
    uint16_t x, y;
    uint32_t wantX, wantY;
  };
  for (const Case& c : {Case{2, 28, 28, 71, 71}, Case{0, 28, 40, 1, 1}, Case{1, 300, 150, 300, 150},
                        Case{2, 118, 59, 300, 150}}) {
    Bytes patched = jpeg;
    patched[13] = c.unit;
    patched[14] = static_cast<uint8_t>(c.x >> 8);
    patched[15] = static_cast<uint8_t>(c.x);
    patched[16] = static_cast<uint8_t>(c.y >> 8);
    patched[17] = static_cast<uint8_t>(c.y);
    MemoryCore core(patched);
    uint32_t colour = 9, width = 0, height = 0;
    ASSERT_EQ(core.ReadPageInfo(&colour, &width, &height), kDone);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(core.XResolution(), c.wantX) << int(c.unit) << " " << c.x;
    EXPECT_EQ(core.YResolution(), c.wantY);
  }
}

// Data cut in the entropy-coded segment decodes without error through the inserted EOI:
// every row comes, those past the cut as libjpeg fills them.
TEST(DctTruncated, CutInScanGivesAllRows) {
  const std::string path = jpegtest::MakeJpeg(jpegtest::Picture(48, 40, 3), "");
  ASSERT_FALSE(path.empty());
  const Bytes jpeg = ReadAll(path);
  const Bytes cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
  Bytes out;
  EXPECT_EQ(DcdDecode(cut, 1, &out), 1);
  EXPECT_EQ(out.size(), 48u * 40 * 3);
  EXPECT_EQ(DecodeImage(cut, kJcsRGB, &out), kDone);
  EXPECT_EQ(out.size(), 48u * 40 * 3);
}

// Input handed over in small pieces, and an object decoding one stream after another.
TEST(DctCore, SmallPiecesAndConsecutiveStreams) {
  const std::string path = jpegtest::MakeJpeg(jpegtest::Picture(30, 20, 3), "-progressive");
  ASSERT_FALSE(path.empty());
  const Bytes jpeg = ReadAll(path);
  Bytes whole;
  ASSERT_EQ(DcdDecode(jpeg, 1, &whole), 1);
  MemoryCore pieces(jpeg, 1);
  EXPECT_EQ(pieces.Decode(1, 0xFFFFFFFF), kDone);
  EXPECT_EQ(pieces.output, whole);
  EXPECT_EQ(pieces.rowsReceived, 20u);
  // A fresh decompressor for the second stream: the first one's read-ahead went with its
  // source manager, so the second stream starts after that.
  Bytes two = jpeg;
  two.resize(JPEG_Core::kReadAhead, 0);
  two.insert(two.end(), jpeg.begin(), jpeg.end());
  MemoryCore twice(two);
  EXPECT_EQ(twice.Decode(1, 0xFFFFFFFF), kDone);
  EXPECT_EQ(twice.Decode(1, 0xFFFFFFFF), kDone);
  Bytes doubled = whole;
  doubled.insert(doubled.end(), whole.begin(), whole.end());
  EXPECT_EQ(twice.output, doubled);
}

}  // namespace
