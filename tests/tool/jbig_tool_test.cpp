// `pdfcodecs jbig`: entities pbmtojbg writes become jbgtopbm's pictures (bi-level and
// grey), PNG output, the size limits, the public JBIG files, failures and usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "png_reference.h"
#include "tool_runner.h"

using namespace pdfcodecs_test;

namespace {

// maxval keeps its default of 1 for a P4 file, whose header has no such field, so two bi-level
// pictures compare equal on it. For P4 the samples are rows packed eight pixels a byte, for P5 one
// value a pixel.
struct Pnm {
  std::string magic;
  uint32_t width = 0, height = 0, maxval = 1;
  Bytes samples;
};

// Reads a PNM with any white space in its header, as jbgtopbm pads it.
bool ParsePnm(const Bytes& file, Pnm* pnm) {
  const std::string text(file.begin(), file.end());
  std::istringstream in(text);
  in >> pnm->magic >> pnm->width >> pnm->height;
  if (pnm->magic == "P5") in >> pnm->maxval;
  if (!in || (pnm->magic != "P4" && pnm->magic != "P5")) return false;
  // Takes the single white-space byte that ends the header. The bytes after it are samples and may
  // themselves have the value of a space or newline, so a skipping read would lose some of them.
  in.get();
  const size_t at = static_cast<size_t>(in.tellg());
  pnm->samples.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return true;
}

class JbigTool : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A skip raised in SetUp keeps the test body from running, so the tests below need no check of
    // their own for these two programs.
    if (Shell("command -v pbmtojbg && command -v jbgtopbm").status != 0)
      GTEST_SKIP() << "pbmtojbg/jbgtopbm (jbigkit-bin) not installed";
  }

  // A page of strokes and noise as a PBM.
  void WritePage(const std::string& name, uint32_t width, uint32_t height) const {
    std::string file = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    const uint32_t stride = (width + 7) / 8;
    // An xorshift generator seeded from the size: the same size gives the same page in each run,
    // which keeps failures repeatable. The seed must not be 0, since xorshift would then stay at
    // 0.
    uint32_t s = width * 31 + height;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t b = 0; b < stride; ++b) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Blanks 23 rows in 92: rows 69 to 91, then 161 to 183, and so on. A page of 69 rows or
        // fewer has no blank band.
        const bool band = (y / 23) % 4 == 3;
        // The 0xF0 strokes stand seven bytes apart and move one byte left after three rows, which
        // draws diagonals. The noise flips two bits where s is a multiple of 9. It can also set
        // padding bits past the width, so a comparison with this file has to mask them.
        file.push_back(
            band ? 0
                 : static_cast<char>(((y / 3 + b) % 7 == 0 ? 0xF0 : 0) ^ (s % 9 == 0 ? 0x24 : 0)));
      }
    Write(name, Bytes(file.begin(), file.end()));
  }
  void WriteGrey(const std::string& name, uint32_t width, uint32_t height) const {
    std::string file = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // The ramp wraps at 256, so it has smooth runs and hard edges: in row 0, x = 28 gives 252 and
    // x = 29 gives 261 - 256 = 5.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        file.push_back(static_cast<char>((x * 9 + y * 17) % 256));
    Write(name, Bytes(file.begin(), file.end()));
  }
  Pnm ReadPnm(const std::string& name) const {
    Pnm pnm;
    // EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning void. After a
    // failed parse the caller gets whatever was filled in so far.
    EXPECT_TRUE(ParsePnm(Read(name), &pnm)) << name;
    return pnm;
  }
  void ExpectSamePicture(const std::string& ours, const std::string& peer) const {
    const Pnm a = ReadPnm(ours), b = ReadPnm(peer);
    EXPECT_EQ(a.magic, b.magic);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.maxval, b.maxval);
    // Compares the packed rows whole, padding bits included. EXPECT_TRUE on the comparison makes a
    // failure print the two file names in place of sample bytes.
    EXPECT_TRUE(a.samples == b.samples) << ours << " against " << peer;
  }
};

TEST_F(JbigTool, PicturesAreJbgtopbms) {
  WritePage("page.pbm", 1728, 400);
  WritePage("odd.pbm", 333, 77);
  WriteGrey("grey.pgm", 61, 40);
  const struct {
    const char* input;
    const char* options;
  } cases[] = {
      {"page.pbm", "-q"},     {"page.pbm", "-d 3"},     {"page.pbm", "-d 2 -o 0 -p 0"},
      {"odd.pbm", "-q -s 5"}, {"odd.pbm", "-d 2 -p 4"}, {"grey.pgm", "-q"},
      {"grey.pgm", "-d 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.options);
    // The file names are reused from case to case, so these steps are ASSERTs: going on after a
    // failed command could compare pictures left over from the case before.
    ASSERT_EQ(0, Shell(std::string("pbmtojbg ") + c.options + " " + c.input + " in.jbg").status);
    ASSERT_EQ(0, Shell("jbgtopbm in.jbg peer.pnm").status);
    const ToolRun run = Tool("jbig in.jbg ours.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    // A clean decode must also be silent: a warning on standard error fails the case even if the
    // pixels agree.
    EXPECT_EQ("", run.err);
    ExpectSamePicture("ours.pnm", "peer.pnm");
  }
}

TEST_F(JbigTool, PublicFilesAndStandardStreams) {
  const std::string dir = std::string(PDFC_TESTDATA_DIR) + "/jbig/";
  if (Shell("test -f '" + dir + "xvlogo.jbg'").status != 0)
    GTEST_SKIP() << "no JBIG test files in " << dir;
  for (const char* name : {"xvlogo", "ccitt1"}) {
    SCOPED_TRACE(name);
    // With - for the input and no output named, the entity comes from standard input and the
    // picture goes to standard output. The single quotes keep a data directory with spaces in one
    // piece.
    const ToolRun run = Shell("TOOL jbig - <'" + dir + name + ".jbg' >ours.pbm");
    ASSERT_EQ(0, run.status) << run.err;
    ASSERT_EQ(0, Shell("cp '" + dir + name + ".pbm' expected.pbm").status);
    ExpectSamePicture("ours.pbm", "expected.pbm");
  }
}

TEST_F(JbigTool, PngHoldsTheSamePixels) {
  WritePage("page.pbm", 203, 51);
  ASSERT_EQ(0, Shell("pbmtojbg -d 1 page.pbm in.jbg").status);
  ToolRun run = Tool("jbig in.jbg out.png --format=png");
  ASSERT_EQ(0, run.status) << run.err;
  PngFile png;
  ASSERT_TRUE(ParsePng(Read("out.png"), &png));
  EXPECT_EQ(png.width, 203u);
  EXPECT_EQ(png.height, 51u);
  EXPECT_EQ(png.bitDepth, 1);
  const size_t rowBytes = (203 + 7) / 8;
  Bytes rows;
  // Each inflated PNG row has a filter byte before its pixels: (203 + 7) / 8 = 26 bytes, so 27 x
  // 51 = 1377 in all.
  ASSERT_TRUE(ReferenceUnfilter(ZlibInflate(png.idat, (rowBytes + 1) * 51), rowBytes, 1, &rows));
  const Pnm pbm = ReadPnm("page.pbm");
  ASSERT_EQ(rows.size(), pbm.samples.size());
  // PNG grey: 0 is black; PBM: 1 is black. Bits past the width are padding.
  for (size_t i = 0; i < rows.size(); ++i) {
    // 203 % 8 = 3, so the last byte of a row holds three pixels and the mask is 0xE0. A width
    // divisible by 8 would make this mask 0 and leave that byte unchecked.
    const uint8_t mask = i % rowBytes == rowBytes - 1 ? uint8_t(0xFF << (8 - 203 % 8)) : 0xFF;
    ASSERT_EQ(uint8_t(~rows[i]) & mask, pbm.samples[i] & mask) << "byte " << i;
  }
}

TEST_F(JbigTool, LimitsGiveTheLargestLayerWithin) {
  WritePage("page.pbm", 1728, 2200);
  // Five halvings, rounded up, take 1728 x 2200 down to 54 x 69 at layer 0. Layer 1 is 108 x 138
  // and fits in 120 x 150, while layer 2, 216 x 275, does not. -h 1 stops the second entity at
  // layer 1, so jbgtopbm's picture of it is the one expected.
  ASSERT_EQ(0, Shell("pbmtojbg -d 5 page.pbm in.jbg && pbmtojbg -d 5 -h 1 page.pbm low.jbg && "
                     "jbgtopbm low.jbg peer.pbm")
                   .status);
  const ToolRun run = Tool("jbig in.jbg ours.pbm --max-width=120 --max-height=150");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("largest layer within 120 x 150, 108 x 138"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0x820503ea")) << run.err;
  ExpectSamePicture("ours.pbm", "peer.pbm");
}

TEST_F(JbigTool, FailuresNameTheirCauseAndWriteNothing) {
  WritePage("page.pbm", 300, 100);
  // cut.jbg ends inside the coded data, and abort.jbg is the 20-byte header followed at once by
  // the marker bytes FF 04. The doubled backslashes leave the octal escapes for the shell's printf
  // to read.
  ASSERT_EQ(0,
            Shell("pbmtojbg -q page.pbm in.jbg && head -c 300 in.jbg >cut.jbg && "
                  "pbmtojbg -q -m 64 page.pbm mx.jbg && printf 'not a JBIG file at all' >text && "
                  "(head -c 20 in.jbg; printf '\\377\\004') >abort.jbg")
                .status);
  // Status 1 goes with input that cannot be decoded or opened, 2 with a wrong command line. in.jbg
  // is 300 wide and has a single layer (-q), so a limit of 299 leaves no smaller one to fall back
  // on.
  ExpectFailures({
      {"jbig in.jbg out --max-width=299", 1, "even the lowest layer is larger than 299 x 32768"},
      {"jbig cut.jbg out", 1, "the data ends before the image is complete: 0x820203ea"},
      {"jbig mx.jbg out", 1, "MX above 32"},
      {"jbig text out", 1, "invalid header or data: 0x82050017"},
      {"jbig abort.jbg out", 1, "ABORT marker"},
      {"jbig missing.jbg out", 1, "missing.jbg"},
      {"jbig in.jbg out --format=raw", 2, "usage error"},
      {"jbig in.jbg out --max-width=0", 2, "max-width"},
      {"jbig in.jbg out --max-height=x", 2, "max-height"},
      {"jbig in.jbg out --max-size=9", 2, "unknown option key"},
      {"jbig", 2, "INPUT is missing"},
      {"jbig in.jbg out extra", 2, "too many arguments"},
  });
  const ToolRun help = Tool("jbig --help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("--max-width=N")) << help.out;
}

}  // namespace

namespace {

TEST_F(JbigTool, InfoTellsTheHeader) {
  WritePage("page.pbm", 1001, 333);
  // The option values are bit sums: -p 20 is 16 + 4, listed as TPDON and DPON, and -o 2 is ILEAVE.
  // Changing a value here means changing the expected text below.
  ASSERT_EQ(0, Shell("pbmtojbg -d 2 -o 2 -p 20 -s 9 -m 16 page.pbm in.jbg && "
                     "pbmtojbg -q -m 100 page.pbm mx.jbg")
                   .status);
  ToolRun run = Tool("info in.jbg");
  ASSERT_EQ(0, run.status) << run.err;
  const std::string expected =
      "size: 1001 x 333 pixels\n"
      "planes: 1\n"
      "layers: 0 to 2\n"
      "stripe: 9 lines at layer 0\n"
      "adaptive template: MX 16, MY 0\n"
      "order: ILEAVE\n"
      "options: TPDON DPON\n"
      "pdfcodecs jbig decodes it: yes\n";
  EXPECT_EQ(0u, run.out.find("in.jbg: JBIG (T.82) image entity, ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find(expected)) << run.out;
  // An entity the decoder does not support is still a success for info: status 0, with the reason
  // in the listing.
  run = Tool("info mx.jbg");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("decodes it: no (not implemented: MX above 32)\n"))
      << run.out;
}

}  // namespace
