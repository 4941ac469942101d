// `pdfcodecs bmp`: ImageMagick's bitmap files become ImageMagick's pixels, PNG output read
// back by ImageMagick, malformed headers, cut files and usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/bmp_fixtures.h"
#include "tool_runner.h"

using namespace pdfcodecs_test;

namespace {

constexpr const char* kPeer = "/usr/bin/convert";

class BmpTool : public ToolTest {
 protected:
  // Rgb of a PPM the tool wrote.
  Rgb ReadPpm(const std::string& name) const {
    Rgb rgb;
    EXPECT_TRUE(ParsePpm(Read(name), &rgb)) << name;
    return rgb;
  }
};

// Fixtures whose pixels the tool gives exactly as ImageMagick does (16-bit fields are scaled
// rounding down, ImageMagick rounds to nearest; the library tests cover those).
TEST_F(BmpTool, FixturesBecomeThePeersPixels) {
  for (const char* name : kBmpPlainFixtures) {
    const std::string bmp = FixturePath(std::string(name) + ".bmp");
    const ToolRun run = Tool("bmp '" + bmp + "' out.ppm");
    ASSERT_EQ(0, run.status) << name << ": " << run.err;
    EXPECT_EQ("", run.err) << name;
    EXPECT_EQ(ReadFixture(std::string(name) + ".ppm"), Read("out.ppm")) << name;
  }
}

TEST_F(BmpTool, StandardStreamsAndPng) {
  const std::string bmp = FixturePath("rle8.bmp");
  ToolRun run = Shell("TOOL bmp - <'" + bmp + "' >piped.ppm");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(ReadFixture("rle8.ppm"), Read("piped.ppm"));

  run = Tool("bmp --format=png '" + bmp + "' out.png");
  ASSERT_EQ(0, run.status) << run.err;
  const Bytes png = Read("out.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
  if (::access(kPeer, X_OK) != 0) GTEST_SKIP() << "ImageMagick is absent: PNG not read back";
  run = Shell(std::string(kPeer) + " out.png -depth 8 back.ppm");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(ReadPpm("back.ppm").pixels, ReadPpm("piped.ppm").pixels);
}

void Patch(Bytes* file, size_t at, std::vector<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(at));
}

TEST_F(BmpTool, MalformedHeadersFailWithTheirReason) {
  struct Case {
    const char* name;
    const char* fixture;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t keep;  // bytes of the file kept (0: all)
    const char* says;
    const char* code;
  };
  const char* kFormat = "0x82050003";
  const Case cases[] = {
      {"signature", "rgb24", 0, {'X', 'M'}, 0, "no 'BM' signature", kFormat},
      {"empty file", "rgb24", 0, {}, 1, "no 'BM' signature", kFormat},
      {"info header size", "rgb24", 14, {20, 0, 0, 0}, 0, "info header of 20 bytes", kFormat},
      {"cut inside the info header", "rgb24", 0, {}, 30, "ends inside the info header", kFormat},
      {"width 0", "rgb24", 18, {0, 0, 0, 0}, 0, "width 0 is not positive", kFormat},
      {"height 0", "rgb24", 22, {0, 0, 0, 0}, 0, "height is 0", kFormat},
      {"height -2147483648",
       "rgb24",
       22,
       {0, 0, 0, 0x80},
       0,
       "height -2147483648 is out of range",
       kFormat},
      {"planes", "rgb24", 26, {2, 0}, 0, "plane count is 2", kFormat},
      {"depth 2", "rgb24", 28, {2, 0}, 0, "depth of 2 bits", kFormat},
      {"RLE8 at 24 bits",
       "rgb24",
       30,
       {1, 0, 0, 0},
       0,
       "compression 1 is not supported at 24",
       kFormat},
      {"pixel offset past the end", "rgb24", 10, {0, 0, 1, 0}, 0, "pixel data offset", kFormat},
      {"too many pixels",
       "rgb24",
       18,
       {0xFF, 0xFF, 0xFF, 0x7F},
       0,
       "more than the tool holds",
       "0x820503ea"},
      {"palette larger than the depth",
       "pal8",
       46,
       {0x2C, 0x01, 0, 0},
       0,
       "300 palette entries",
       kFormat},
      {"run-length rows top first",
       "rle8",
       22,
       {0xF7, 0xFF, 0xFF, 0xFF},
       0,
       "cannot be stored top row first",
       kFormat},
      {"cut inside the palette", "pal8", 0, {}, 100, "ends inside the palette", kFormat},
  };
  for (const Case& c : cases) {
    Bytes file = ReadFixture(std::string(c.fixture) + ".bmp");
    ASSERT_FALSE(file.empty()) << c.fixture;
    Patch(&file, c.at, c.bytes);
    if (c.keep) file.resize(c.keep == 1 ? 0 : c.keep);
    Write("bad.bmp", file);
    const ToolRun run = Tool("bmp bad.bmp out.ppm");
    EXPECT_EQ(1, run.status) << c.name;
    EXPECT_EQ(1u, LineCount(run.err)) << c.name << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.says)) << c.name << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.code)) << c.name << ": " << run.err;
    EXPECT_FALSE(Exists("out.ppm")) << c.name;
  }
}

// A file holding fewer pixels than its header claims gives a picture of the rows it reaches,
// with a warning. 24-bit rows are converted, 32-bit ones read straight into the frame buffer;
// a row cut short is kept when read last (rows stored bottom first), else dropped.
TEST_F(BmpTool, CutPixelDataShowsTheRowsItHolds) {
  struct Case {
    const char* fixture;
    size_t cut;  // bytes taken off the end
    const char* says;
    uint32_t rows;   // of the picture
    uint32_t whole;  // rows equal to the reference's: the bottom ones, or the top ones
    bool top;
  };
  const Case cases[] = {
      {"rgb24", 50, "ends 50 bytes short of its pixels; the picture holds the 6 of 7 rows", 6, 5,
       false},
      {"rgb32", 50, "ends 50 bytes short of its pixels; the pixels it does not reach are black", 7,
       6, false},
      {"rgb24_topdown", 50, "the picture holds the 5 of 7 rows", 5, 5, true},
      {"rle8", 2, "ends before its end-of-bitmap code; the pixels it does not reach are black", 9,
       9, false},
  };
  for (const Case& c : cases) {
    Bytes file = ReadFixture(std::string(c.fixture) + ".bmp");
    Rgb want;
    ASSERT_TRUE(ParsePpm(ReadFixture(std::string(c.fixture) + ".ppm"), &want));
    file.resize(file.size() - c.cut);
    Write("cut.bmp", file);
    const ToolRun run = Tool("bmp cut.bmp out.ppm");
    EXPECT_EQ(3, run.status) << c.fixture << ": " << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.fixture << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.says)) << c.fixture << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
    const Rgb got = ReadPpm("out.ppm");
    ASSERT_EQ(want.width, got.width) << c.fixture;
    ASSERT_EQ(c.rows, got.height) << c.fixture;
    const size_t whole = size_t{c.whole} * want.width * 3;
    if (c.top)
      EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.begin() + whole, want.pixels.begin()))
          << c.fixture;
    else
      EXPECT_TRUE(std::equal(got.pixels.end() - whole, got.pixels.end(), want.pixels.end() - whole))
          << c.fixture;
  }
}

// Headers that claim far more than their data holds: the picture is no larger than what the
// data reaches, and a height without a row count is named as it is.
TEST_F(BmpTool, HeadersClaimingMoreThanTheData) {
  struct Case {
    const char* fixture;
    int status;
    const char* says;
    uint32_t width, height;  // of the picture written
  };
  const Case cases[] = {
      // 16384 x 16384 at 24 bits with 16 bytes of pixels: once 805 MB written.
      {"claims_16384_rgb24", 3,
       "805306352 bytes short of its pixels; the picture holds the 1 of 16384 rows", 16384, 1},
      // 16384 x 16384 run-length data that is only its end-of-bitmap code.
      {"claims_16384_rle8", 3, "ends its bitmap early; the picture holds the 1 of 16384 rows",
       16384, 1},
      // 4 x 4 run-length data cut after its first run.
      {"rle8_cut", 3, "ends before its end-of-bitmap code; the picture holds the 1 of 4 rows", 4,
       1},
      {"height_int32_min", 1, "the height -2147483648 is out of range", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string out = std::string(c.fixture) + ".ppm";
    const ToolRun run = Tool("bmp '" + FixturePath(std::string(c.fixture) + ".bmp") + "' " + out);
    EXPECT_EQ(c.status, run.status) << c.fixture << ": " << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.fixture << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.says)) << c.fixture << ": " << run.err;
    if (c.status == 1) {
      EXPECT_FALSE(Exists(out)) << c.fixture;
      continue;
    }
    const Rgb got = ReadPpm(out);
    EXPECT_EQ(c.width, got.width) << c.fixture;
    EXPECT_EQ(c.height, got.height) << c.fixture;
  }
}

TEST_F(BmpTool, UsageErrors) {
  const char* cases[] = {"bmp", "bmp a b c", "bmp --format=gif x.bmp", "bmp --width=3 x.bmp"};
  for (const char* args : cases) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(2, run.status) << args;
    EXPECT_NE(std::string::npos, run.err.find("usage error")) << args << ": " << run.err;
  }
  const ToolRun missing = Tool("bmp absent.bmp");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.err.find("absent.bmp")) << missing.err;
  const ToolRun help = Tool("bmp --help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("pdfcodecs bmp INPUT [OUTPUT]"));
}

}  // namespace
