// The tool's DCTDecode with --decoder=jfif and `info` on JPEG streams: files made by cjpeg
// and by libjpeg-turbo itself (CMYK and YCCK with Adobe markers, chosen densities), decoded
// pictures beside djpeg's, raw samples, damaged and foreign input.
#include <cstdio>
#include <string>

#include "image_files.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// Our transform and libjpeg-turbo's accurate one, each followed by its colour conversion,
// land this many levels apart at most at moderate quality.
constexpr int kLevels = 4;

class JfifTool : public ToolTest {
 protected:
  // Our picture of `jpeg` beside djpeg's (replicated chroma, as ours): same kind, size and
  // pixels within kLevels.
  void ExpectPictureLikeDjpeg(const std::string& jpeg, const char* djpegOptions) {
    // The ASSERTs in this helper return from the helper alone, so the calling test goes on after a
    // failure. ours.pnm is left in place, and the cjpeg test reads it again.
    ToolRun run = Tool("decode DCT --decoder=jfif --format=pnm " + jpeg + " ours.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    // -nosmooth makes djpeg repeat chroma samples instead of interpolating them. Without it,
    // subsampled files would differ at colour edges by more than kLevels.
    run = Shell(std::string("djpeg -nosmooth ") + djpegOptions + " " + jpeg + " > peer.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    const PnmImage ours = ReadPnm(Read("ours.pnm")), peer = ReadPnm(Read("peer.pnm"));
    EXPECT_EQ(peer.magic, ours.magic);
    EXPECT_EQ(peer.width, ours.width);
    EXPECT_EQ(peer.height, ours.height);
    // Has to hold before the pixels are compared in pairs, so a difference in size ends the helper
    // here.
    ASSERT_EQ(peer.pixels.size(), ours.pixels.size());
    EXPECT_LE(MaxDifference(ours.pixels, peer.pixels), kLevels);
  }
};

// Tests that make their files with WriteWithLibjpeg and run neither program do not ask this, so
// they still run where the programs are absent.
bool HaveCjpeg() {
  return HaveCommands("cjpeg djpeg");
}

TEST_F(JfifTool, PicturesOfCjpegFilesAreDjpegs) {
  if (!HaveCjpeg()) GTEST_SKIP() << "no cjpeg and djpeg (libjpeg-turbo-progs)";
  for (const CjpegCase& c : kCjpegCases) {
    SCOPED_TRACE(c.name);
    Write("in.pnm", Pnm(c.width, c.height, c.components));
    const std::string jpeg = std::string(c.name) + ".jpg";
    ASSERT_EQ(0, Shell(CjpegCommand(c, jpeg)).status);
    // The option fixes djpeg's output as grey or RGB, so that the magic numbers can be compared as
    // well as the pixels.
    ExpectPictureLikeDjpeg(jpeg, c.components == 1 ? "-grayscale" : "-rgb");

    // Raw: the component samples, the frame's width and height of them.
    const ToolRun run = Tool("decode DCTDecode --decoder=jfif " + jpeg + " raw");
    ASSERT_EQ(0, run.status) << run.err;
    const Bytes raw = Read("raw");
    EXPECT_EQ(size_t{c.width} * c.height * c.components, raw.size());
    // With one component no colour conversion lies between the two outputs, so they must agree
    // byte for byte. For three components the raw samples are checked by their count alone.
    if (c.components == 1) {
      EXPECT_EQ(ReadPnm(Read("ours.pnm")).pixels, raw);
    }
  }
}

TEST_F(JfifTool, AdobeCmykAndYcckShowAsDjpegShowsThem) {
  if (!HaveCjpeg()) GTEST_SKIP() << "no djpeg (libjpeg-turbo-progs)";
  // The YCCK file has 2 x 2 sampling, so its picture needs chroma replication as well as colour
  // conversion. The CMYK file has neither subsampling nor a YCC transform to undo.
  const Written files[] = {
      {40, 24, 4, JCS_CMYK, 1, 1, 0, 1, 1},
      {40, 24, 4, JCS_YCCK, 2, 2, 0, 1, 1},
  };
  for (const Written& w : files) {
    SCOPED_TRACE(w.space == JCS_CMYK ? "CMYK" : "YCCK");
    WriteWithLibjpeg(Path("adobe.jpg"), w);
    ExpectPictureLikeDjpeg("adobe.jpg", "");
    const ToolRun run = Tool("decode DCT --decoder=jfif adobe.jpg raw");
    ASSERT_EQ(0, run.status) << run.err;
    // Raw output keeps all four components at full size, 40 x 24 x 4 = 3840 bytes, although two of
    // them are stored subsampled in the YCCK file.
    EXPECT_EQ(size_t{w.width} * w.height * 4, Read("raw").size());
  }
}

TEST_F(JfifTool, InfoTellsTheHeaders) {
  WriteWithLibjpeg(Path("ycc.jpg"), {17, 9, 3, JCS_YCbCr, 2, 2, 2, 118, 59});
  // For CMYK libjpeg writes an Adobe marker and no JFIF header. The density of 300 given here
  // therefore has no place in the file, and the listing below says "not given".
  WriteWithLibjpeg(Path("cmyk.jpg"), {5, 3, 4, JCS_CMYK, 1, 2, 1, 300, 300});
  ToolRun run = Tool("info ycc.jpg");
  ASSERT_EQ(0, run.status) << run.err;
  // The whole listing is compared, so a line added to info or reworded there has to be changed
  // here and in the CMYK listing too.
  EXPECT_EQ(
      "ycc.jpg: JPEG, baseline sequential, Huffman coding\n"
      "precision: 8 bits\n"
      "size: 17 x 9 pixels\n"
      "components: 3\n"
      "  component 1: sampling 2 x 2\n"
      "  component 2: sampling 1 x 1\n"
      "  component 3: sampling 1 x 1\n"
      "colour space: YCbCr\n"
      "resolution: 295 x 147 dpi\n"
      "Adobe marker: none\n"
      "decode --decoder=jfif: yes\n"
      "DCT_GetStreamInfo: 17 x 9, 3 components, 8 bits, colour space YCbCr\n",
      run.out);
  run = Tool("info cmyk.jpg");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "cmyk.jpg: JPEG, baseline sequential, Huffman coding\n"
      "precision: 8 bits\n"
      "size: 5 x 3 pixels\n"
      "components: 4\n"
      "  component 1: sampling 1 x 2\n"
      "  component 2: sampling 1 x 1\n"
      "  component 3: sampling 1 x 1\n"
      "  component 4: sampling 1 x 1\n"
      "colour space: CMYK\n"
      "resolution: not given\n"
      "Adobe marker: transform 0 (no transform: RGB or CMYK)\n"
      "decode --decoder=jfif: yes\n"
      "DCT_GetStreamInfo: 5 x 3, 4 components, 8 bits, colour space CMYK\n",
      run.out);

  const std::string arithmetic = std::string(PDFC_TESTDATA_DIR) + "/jpeg/ljt-testimgari.jpg";
  // A plain return, not a skip: the checks above have already run and keep their result, and just
  // the arithmetic-coded file is left out.
  if (Shell("test -r '" + arithmetic + "'").status != 0) return;
  run = Tool("info '" + arithmetic + "'");
  // As a listing, info succeeds on a frame that --decoder=jfif refuses, and names the reason in
  // the text.
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("extended sequential, arithmetic coding\n"));
  EXPECT_NE(std::string::npos, run.out.find("decode --decoder=jfif: no, the frame is arithmetic"));
}

TEST_F(JfifTool, DamagedAndForeignInput) {
  // With 2 x 2 sampling a 256-row picture is coded in 16 bands of 16 rows, so a cut inside the
  // scan can leave complete bands before it.
  WriteWithLibjpeg(Path("whole.jpg"), {64, 256, 3, JCS_YCbCr, 2, 2, 0, 1, 1});
  const Bytes whole = Read("whole.jpg");
  Write("half.jpg", CutInLastScan(whole));
  // The start marker and JFIF header take 20 bytes and a quantization table follows, so 40 bytes
  // end inside that table, before the frame header.
  Write("header.jpg", Bytes(whole.begin(), whole.begin() + 40));
  Write("text.txt", Bytes{'h', 'e', 'l', 'l', 'o'});

  // Cut in its scan: the rows decoded come out, with a warning.
  ToolRun run = Tool("decode DCT --decoder=jfif half.jpg raw");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("of 256 rows")) << run.err;
  // A row is 64 x 3 = 192 bytes. The file must hold some rows but fewer than 256, and the
  // remainder check below shows that no row is written in part.
  const size_t rows = Read("raw").size() / (64 * 3);
  EXPECT_GT(rows, 0u);
  EXPECT_LT(rows, 256u);
  EXPECT_EQ(0u, Read("raw").size() % (64 * 3));
  // A picture format must also give a file in spite of the warning; 0x89 is the first byte of the
  // PNG signature.
  run = Tool("decode DCT --decoder=jfif --format=png half.jpg half.png");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_EQ(0x89, Read("half.png").at(0));

  // Unlike half.jpg, these give no picture. The status tells the kinds apart: 1 where the input or
  // its combination with an option is refused, 2 where the command line itself is wrong.
  ExpectFailures({
      {"decode DCT --decoder=jfif header.jpg out", 1, "0x82050017"},
      {"decode DCT --decoder=jfif text.txt out", 1, "not a JPEG stream"},
      {"decode DCT --decoder=jfif --ColorTransform=0 whole.jpg out", 1, "ColorTransform"},
      {"decode DCT --decoder=libjpeg whole.jpg out", 2, "decoder"},
      {"encode DCT --decoder=jfif whole.jpg out", 2, "decoder"},
      {"info header.jpg", 1, "before its frame header"},
      {"info text.txt", 1, "neither a JBIG2 file nor a JPEG"},
  });
}

TEST_F(JfifTool, ProgressiveCutShortShowsItsEarlierScans) {
  if (!HaveCjpeg()) GTEST_SKIP() << "no cjpeg (libjpeg-turbo-progs)";
  Write("in.pnm", Pnm(48, 32, 3));
  ASSERT_EQ(0, Shell("cjpeg -progressive in.pnm > p.jpg").status);
  // The cut falls in the last scan, so the earlier ones are whole and already cover the full area.
  // That is why the output has its full 48 x 32 x 3 = 4608 bytes, where the baseline file above
  // loses rows.
  Write("cut.jpg", CutInLastScan(Read("p.jpg")));
  const ToolRun run = Tool("decode DCT --decoder=jfif cut.jpg raw");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("end-of-image")) << run.err;
  EXPECT_EQ(size_t{48} * 32 * 3, Read("raw").size());
}

TEST_F(JfifTool, HelpTellsTheDecoderAndInfo) {
  // Just these words are pinned, so the rest of the help can be reworded without touching the
  // test.
  ToolRun run = Tool("decode --help");
  EXPECT_NE(std::string::npos, run.out.find("--decoder=jfif")) << run.out;
  run = Tool("info --help");
  EXPECT_NE(std::string::npos, run.out.find("JPEG")) << run.out;
}

}  // namespace
}  // namespace pdfcodecs_test
