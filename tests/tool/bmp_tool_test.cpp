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

TEST_F(BmpTool, CutPixelDataShowsTheRowsItHolds) {
  // 24-bit rows are converted, 32-bit ones read straight into the frame buffer: both warn.
  for (const char* name : {"rgb24", "rgb32"}) {
    Bytes file = ReadFixture(std::string(name) + ".bmp");
    const Bytes full = ReadFixture(std::string(name) + ".ppm");
    file.resize(file.size() - 50);
    Write("cut.bmp", file);
    const ToolRun run = Tool("bmp cut.bmp out.ppm");
    EXPECT_EQ(3, run.status) << name << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find("ends 50 bytes short")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
    // The bottom rows are whole; the top ones are black.
    const Rgb got = ReadPpm("out.ppm");
    Rgb want;
    ASSERT_TRUE(ParsePpm(full, &want));
    ASSERT_EQ(want.pixels.size(), got.pixels.size()) << name;
    const size_t row = size_t{want.width} * 3;
    EXPECT_TRUE(std::equal(got.pixels.end() - row, got.pixels.end(), want.pixels.end() - row))
        << name;
    EXPECT_EQ(Bytes(row, 0), Bytes(got.pixels.begin(), got.pixels.begin() + row)) << name;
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
