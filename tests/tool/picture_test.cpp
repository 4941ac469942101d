/*
 * Checks how the tool predicts image rows under Flate and how it writes decoded rows as raw bytes,
 * PNM or PNG. The fixture writes one generated RGB image, which tests encode with the tool and
 * then decode with it or with the independent zlib and PNG helpers. Other tests build small
 * predicted streams by hand to reach short, unknown, cut and empty rows. Exit status 3 goes with
 * usable output plus a warning, and status 1 with a picture that cannot be made.
 */
#include "png_reference.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// An RGB row is 37 * 3 = 111 bytes, or 112 with its filter type byte, so the predicted image has
// 23 * 112 = 2576 bytes.
constexpr uint32_t kWidth = 37, kHeight = 23;

// An RGB image with gradients and noise: every PNG filter has work to do.
Bytes RgbImage() {
  Bytes img;
  // The fixed seed gives the same image on each call, so tests call RgbImage() again for the
  // expected pixels.
  uint32_t s = 99;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (uint32_t c = 0; c < 3; ++c) {
        s = s * 1103515245 + 12345;
        // The top four bits of s add noise from 0 to 15, and the cast wraps the sum modulo 256: x
        // 36, y 22, c 2 gives 252 + 110 = 362, stored as 106 plus noise.
        img.push_back(static_cast<uint8_t>(x * 7 + y * (3 + c) + (s >> 28)));
      }
  return img;
}

// Columns must stay equal to kWidth. The trailing space lets a file name follow directly.
const std::string kRgbKeys = "--Colors=3 --Columns=37 ";

class Picture : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Write("img.rgb", RgbImage());
  }
};

TEST_F(Picture, EveryPngPredictorRoundTripsAndZlibAndAReferenceUndoIt) {
  // Predictors 10 to 14 stand for the filter types 0 to 4 on all rows; 15 lets the encoder pick a
  // type for each row.
  for (int predictor = 10; predictor <= 15; ++predictor) {
    const std::string p = "--Predictor=" + std::to_string(predictor) + " ";
    ToolRun run = Tool("encode Fl " + p + kRgbKeys + "img.rgb img.fl");
    ASSERT_EQ(0, run.status) << predictor << run.err;

    const Bytes predicted = ZlibInflate(Read("img.fl"), kHeight * (kWidth * 3 + 1));
    // The row loop below indexes by these sizes, so a wrong length has to end the test first.
    ASSERT_EQ(kHeight * (kWidth * 3 + 1), predicted.size()) << predictor;
    for (size_t row = 0; row < kHeight; ++row) {
      const uint8_t type = predicted[row * (kWidth * 3 + 1)];
      if (predictor < 15) {
        EXPECT_EQ(predictor - 10, type) << predictor << " row " << row;
      }
    }
    Bytes pixels;
    ASSERT_TRUE(ReferenceUnfilter(predicted, kWidth * 3, 3, &pixels)) << predictor;
    EXPECT_EQ(RgbImage(), pixels) << predictor;

    // Decoding names 15 whatever the encoder used, because the type byte in front of each row
    // decides how it is undone.
    run = Tool("decode Fl --Predictor=15 " + kRgbKeys + "img.fl out.rgb");
    ASSERT_EQ(0, run.status) << predictor << run.err;
    EXPECT_EQ(RgbImage(), Read("out.rgb")) << predictor;
  }
}

TEST_F(Picture, Predictor15ChoosesAmongFiltersForAPhoto) {
  ASSERT_EQ(0, Tool("encode Fl --Predictor=15 " + kRgbKeys + "img.rgb img.fl").status);
  const Bytes predicted = ZlibInflate(Read("img.fl"), kHeight * (kWidth * 3 + 1));
  ASSERT_EQ(kHeight * (kWidth * 3 + 1), predicted.size());
  size_t filtered = 0;
  for (size_t row = 0; row < kHeight; ++row) filtered += predicted[row * (kWidth * 3 + 1)] != 0;
  // 23 / 2 is 11, so at least 12 rows must carry a type other than 0.
  EXPECT_GT(filtered, kHeight / 2);
}

TEST_F(Picture, PnmHeaderAndSamples) {
  ASSERT_EQ(0, Tool("encode Fl --Predictor=15 " + kRgbKeys + "img.rgb img.fl").status);
  const ToolRun run = Tool("decode Fl --Predictor=12 --format=pnm " + kRgbKeys + "img.fl out.ppm");
  ASSERT_EQ(0, run.status) << run.err;
  const Bytes ppm = Read("out.ppm");
  const std::string header = "P6\n37 23\n255\n";
  // Without this the iterator begin() + header.size() could pass the end of a short file.
  ASSERT_GT(ppm.size(), header.size());
  EXPECT_EQ(header, std::string(ppm.begin(), ppm.begin() + header.size()));
  EXPECT_EQ(RgbImage(), Bytes(ppm.begin() + header.size(), ppm.end()));
}

TEST_F(Picture, PngOutputHoldsTheImage) {
  ASSERT_EQ(0, Tool("encode Fl --Predictor=14 " + kRgbKeys + "img.rgb img.fl").status);
  // The output name "-" sends the PNG to standard output, so the binary file arrives in run.out.
  const ToolRun run = Tool("decode Fl --Predictor=10 --format=png " + kRgbKeys + "img.fl -");
  ASSERT_EQ(0, run.status) << run.err;
  PngFile png;
  ASSERT_TRUE(ParsePng(Bytes(run.out.begin(), run.out.end()), &png));
  EXPECT_EQ(kWidth, png.width);
  EXPECT_EQ(kHeight, png.height);
  EXPECT_EQ(8, png.bitDepth);
  EXPECT_EQ(2, png.colorType);  // RGB
  Bytes pixels;
  ASSERT_TRUE(
      ReferenceUnfilter(ZlibInflate(png.idat, kHeight * (kWidth * 3 + 1)), kWidth * 3, 3, &pixels));
  EXPECT_EQ(RgbImage(), pixels);
}

// One picture kind: `rows` is encoded with `keys`, decoded with `format`, and the result must be
// `header` followed directly by `body`.
struct HeaderCase {
  const char* keys;
  Bytes rows;  // raw rows for the given geometry
  const char* format;
  std::string header;
  Bytes body;
};

TEST_F(Picture, PictureKinds) {
  // In the bilevel case ten pixels take two bytes with six padding bits. Inverting 0x0f 0xc0 gives
  // 0xf0 0x3f, and clearing the padding leaves 0xf0 0x00. The 16-bit samples pass unchanged
  // because PNM stores the high byte first, as PDF does.
  const HeaderCase cases[] = {
      // Bilevel: PDF 0 is black, PBM 1 is black; padding bits stay 0.
      {"--Colors=1 --BitsPerComponent=1 --Columns=10",
       {0x0f, 0xc0, 0xff, 0xff},
       "pnm",
       "P4\n10 2\n",
       {0xf0, 0x00, 0x00, 0x00}},
      {"--Colors=1 --BitsPerComponent=8 --Columns=2",
       {1, 2, 3, 4},
       "pnm",
       "P5\n2 2\n255\n",
       {1, 2, 3, 4}},
      {"--Colors=1 --BitsPerComponent=16 --Columns=1",
       {1, 2, 3, 4},
       "pnm",
       "P5\n1 2\n65535\n",
       {1, 2, 3, 4}},
      {"--Colors=4 --Columns=1",
       {1, 2, 3, 4, 5, 6, 7, 8},
       "pnm",
       "P7\nWIDTH 1\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n",
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const HeaderCase& c : cases) {
    Write("rows.bin", c.rows);
    const std::string keys = std::string("--Predictor=15 ") + c.keys + " ";
    ASSERT_EQ(0, Tool("encode Fl " + keys + "rows.bin rows.fl").status) << c.keys;
    const ToolRun run = Tool("decode Fl " + keys + "--format=" + c.format + " rows.fl out.img");
    ASSERT_EQ(0, run.status) << c.keys << run.err;
    Bytes expected(c.header.begin(), c.header.end());
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(expected, Read("out.img")) << c.keys;
  }
}

TEST_F(Picture, BilevelPngKeepsPdfPolarity) {
  Write("rows.bin", Bytes{0x0f, 0xc0, 0xff, 0xff});
  const std::string keys = "--Predictor=15 --BitsPerComponent=1 --Columns=10 ";
  ASSERT_EQ(0, Tool("encode Fl " + keys + "rows.bin rows.fl").status);
  ASSERT_EQ(0, Tool("decode Fl " + keys + "--format=png rows.fl out.png").status);
  PngFile png;
  ASSERT_TRUE(ParsePng(Read("out.png"), &png));
  EXPECT_EQ(10u, png.width);
  EXPECT_EQ(2u, png.height);
  EXPECT_EQ(1, png.bitDepth);
  EXPECT_EQ(0, png.colorType);  // gray: 0 is black in PNG as in PDF
  Bytes pixels;
  // Two rows of a type byte and two data bytes make 6. The filter distance is 1 because PNG rounds
  // pixels smaller than a byte up to one byte.
  ASSERT_TRUE(ReferenceUnfilter(ZlibInflate(png.idat, 6), 2, 1, &pixels));
  // The padding bits of the second row stay 1 here, while the PBM output above clears them.
  EXPECT_EQ((Bytes{0x0f, 0xc0, 0xff, 0xff}), pixels);
}

// Rows of 3 bytes (Colors 3, Columns 1): two whole rows, then a type byte and 2 of 3.
TEST_F(Picture, ShortLastRowIsReconstructedAsFarAsItGoes) {
  // Type 1 adds the left pixel, which is 0 here, and gives 10 20 30. Type 2 adds the row above and
  // gives 11 21 31, then 5 + 11 = 16 and 6 + 21 = 27 for the short row.
  const Bytes predicted = {1, 10, 20, 30, 2, 1, 1, 1, 2, 5, 6};
  Write("short.fl", ZlibCompress(predicted));
  const std::string keys = "--Predictor=15 --Colors=3 --Columns=1 ";

  ToolRun run = Tool("decode Fl " + keys + "short.fl out.bin");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("short (2 of 3 bytes)")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
  EXPECT_EQ(1u, LineCount(run.err));
  EXPECT_EQ((Bytes{10, 20, 30, 11, 21, 31, 16, 27}), Read("out.bin"));

  run = Tool("decode Fl " + keys + "--format=pnm short.fl out.ppm");
  EXPECT_EQ(3, run.status) << run.err;
  const std::string header = "P6\n1 3\n255\n";
  Bytes expected(header.begin(), header.end());
  // The header counts the short row as the third, so its missing sample is filled with 0 to keep
  // the picture complete.
  expected.insert(expected.end(), {10, 20, 30, 11, 21, 31, 16, 27, 0});
  EXPECT_EQ(expected, Read("out.ppm"));
}

TEST_F(Picture, UnknownRowTypeIsKeptWithAWarning) {
  // With one color and two columns a row has three bytes. Type 7 lies outside 0 to 4, so bytes 3
  // and 4 come out as stored; rows are counted from 0, hence "row 1" in the message.
  Write("bad.fl", ZlibCompress({0, 1, 2, 7, 3, 4}));
  const ToolRun run = Tool("decode Fl --Predictor=12 --Columns=2 bad.fl out.bin");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("unknown filter type, first row 1")) << run.err;
  EXPECT_EQ((Bytes{1, 2, 3, 4}), Read("out.bin"));
}

TEST_F(Picture, TruncatedPredictedStreamKeepsTheGoodRows) {
  // Level 0 stores the rows uncompressed, so cutting a third of the file removes about a third of
  // the rows.
  ASSERT_EQ(0, Tool("encode Fl --Predictor=15 --level=0 " + kRgbKeys + "img.rgb img.fl").status);
  Bytes z = Read("img.fl");
  z.resize(z.size() * 2 / 3);
  Write("cut.fl", z);
  const ToolRun run = Tool("decode Fl --Predictor=15 " + kRgbKeys + "cut.fl out.rgb");
  EXPECT_EQ(3, run.status) << run.err;
  const Bytes out = Read("out.rgb");
  ASSERT_GT(out.size(), kWidth * 3 * 4);
  // A shorter output also keeps std::equal below within the reference image.
  ASSERT_LT(out.size(), RgbImage().size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), RgbImage().begin()));
}

TEST_F(Picture, EmptyImageIsAFailure) {
  // A PNG needs a height of at least 1, so a stream without rows cannot become a picture.
  Write("empty.fl", ZlibCompress({}));
  const ToolRun run = Tool("decode Fl --Predictor=15 --format=png empty.fl out.png");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("no row")) << run.err;
  EXPECT_TRUE(Read("out.png").empty());
}

}  // namespace
}  // namespace pdfcodecs_test
