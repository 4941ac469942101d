// The tool's DCTDecode on the libjpeg-based codec: raw rows beside djpeg's and libjpeg's
// own (ColorTransform and the Adobe marker choosing the conversion), encoding read back by
// djpeg, damaged and foreign input, the 12-bit answer of --version.
#include <string>

#include "image_files.h"
#include "jpeg/libjpeg_peer.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// A default quality 75 keeps this much of the smooth samples.
constexpr double kMinPsnr = 30;

const std::string kJpegData = std::string(PDFC_TESTDATA_DIR) + "/jpeg/";

// The samples of a PNM file djpeg wrote (P5, P6 or P7).
Bytes PnmSamples(const Bytes& file) {
  const std::string text(file.begin(), file.end());
  if (text.compare(0, 2, "P7") == 0) {
    const size_t end = text.find("ENDHDR\n");
    return end == std::string::npos ? Bytes() : Bytes(file.begin() + end + 7, file.end());
  }
  return ReadPnm(file).pixels;
}

// What libjpeg gives of `jpeg`: told the stream holds `stored` (JCS_UNKNOWN: as its header
// says), converted to `out`.
Bytes PeerRows(const Bytes& jpeg, J_COLOR_SPACE stored, J_COLOR_SPACE out) {
  Bytes rows;
  const bool ok = libjpeg_peer::Read(jpeg.data(), jpeg.size(), [&](jpeg_decompress_struct& info) {
    if (stored != JCS_UNKNOWN) info.jpeg_color_space = stored;
    info.out_color_space = out;
    jpeg_start_decompress(&info);
    const size_t stride = size_t{info.output_width} * info.output_components;
    rows.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = rows.data() + stride * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  });
  EXPECT_TRUE(ok);
  return rows;
}

class DctTool : public ToolTest {
 protected:
  // Raw rows of `jpeg` (with `options`) are djpeg's samples of it.
  void ExpectRawLikeDjpeg(const std::string& jpeg, const std::string& options = "") {
    ToolRun run = Tool("decode DCTDecode " + options + " '" + jpeg + "' ours.raw");
    ASSERT_EQ(0, run.status) << run.err;
    run = Shell("djpeg -pnm '" + jpeg + "' > peer.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    const Bytes peer = PnmSamples(Read("peer.pnm"));
    ASSERT_FALSE(peer.empty());
    EXPECT_EQ(peer, Read("ours.raw"));
  }
};

TEST_F(DctTool, RawRowsAreDjpegsOnCjpegFiles) {
  if (!HaveCommands("cjpeg djpeg")) GTEST_SKIP() << "no cjpeg and djpeg (libjpeg-turbo-progs)";
  for (const CjpegCase& c : kCjpegCases) {
    SCOPED_TRACE(c.name);
    Write("in.pnm", Pnm(c.width, c.height, c.components));
    const std::string jpeg = Path(std::string(c.name) + ".jpg");
    ASSERT_EQ(0, Shell(CjpegCommand(c, jpeg)).status);
    ExpectRawLikeDjpeg(jpeg);
    // A picture of grey or RGB rows is those rows.
    const ToolRun run = Tool("decode DCT --format=pnm " + jpeg + " ours.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    const PnmImage picture = ReadPnm(Read("ours.pnm"));
    EXPECT_EQ(c.components == 1 ? "P5" : "P6", picture.magic);
    EXPECT_EQ(Read("ours.raw"), picture.pixels);
  }
}

TEST_F(DctTool, RawRowsAreDjpegsOnTestFiles) {
  if (!HaveCommands("djpeg")) GTEST_SKIP() << "no djpeg (libjpeg-turbo-progs)";
  if (Shell("test -r '" + kJpegData + "ljt-testorig.jpg'").status != 0)
    GTEST_SKIP() << "no " << kJpegData;
  // Baseline, arithmetic, progressive, restarts, grey with an Adobe marker, RGB with one.
  for (const char* name :
       {"ljt-testorig.jpg", "ljt-testimgari.jpg", "ser-gradient_empty_icc.jpg",
        "ser-grayscale_app14.jpg", "ser-grayscale_mcu.jpg", "ser-odd-restart.jpg", "ser-rgb24.jpg",
        "ser-rgb_components.jpg", "ser-several_scans.jpg", "ser-successive_approximation.jpg"}) {
    SCOPED_TRACE(name);
    ExpectRawLikeDjpeg(kJpegData + name);
  }
  // YCCK (Adobe transform 2) comes as CMYK, as libjpeg converts it.
  const Bytes ycck = [&] {
    Shell("cp '" + kJpegData + "ser-ycck-2111.jpg' ycck.jpg");
    return Read("ycck.jpg");
  }();
  ASSERT_EQ(0, Tool("decode DCT ycck.jpg ours.raw").status);
  EXPECT_EQ(PeerRows(ycck, JCS_UNKNOWN, JCS_CMYK), Read("ours.raw"));

  // Bytes between segments: the rows djpeg gives, with libjpeg's warning.
  const ToolRun run = Tool("decode DCT '" + kJpegData + "ser-random_bytes_between_segments.jpg' r");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("extraneous bytes before marker")) << run.err;
  Shell("djpeg -pnm '" + kJpegData + "ser-random_bytes_between_segments.jpg' > peer.pnm");
  EXPECT_EQ(PnmSamples(Read("peer.pnm")), Read("r"));
}

// ColorTransform given or not, on each kind of colour a stream can hold: the rows are what
// libjpeg gives when told the stream's colour space as PDF's rule chooses it.
TEST_F(DctTool, ColorTransformChoosesTheConversion) {
  struct Case {
    const char* name;
    Written file;
    const char* option;
    J_COLOR_SPACE stored, out;
  };
  const Written ycc = {24, 16, 3, JCS_YCbCr, 2, 2, 0, 1, 1};
  const Written rgb = {24, 16, 3, JCS_RGB, 1, 1, 0, 1, 1};  // Adobe transform 0
  Written rgbJfif = rgb;                                    // libjpeg alone: YCbCr
  rgbJfif.alsoJfif = true;
  const Written cmyk = {24, 16, 4, JCS_CMYK, 1, 1, 0, 1, 1};  // Adobe transform 0
  const Written ycck = {24, 16, 4, JCS_YCCK, 2, 2, 0, 1, 1};  // Adobe transform 2
  const Case cases[] = {
      {"YCbCr", ycc, "", JCS_YCbCr, JCS_RGB},
      {"YCbCr, 1", ycc, "--ColorTransform=1", JCS_YCbCr, JCS_RGB},
      {"YCbCr, 0", ycc, "--ColorTransform=0", JCS_RGB, JCS_RGB},
      {"Adobe RGB", rgb, "", JCS_RGB, JCS_RGB},
      {"Adobe RGB, 1", rgb, "--ColorTransform=1", JCS_YCbCr, JCS_RGB},
      {"Adobe RGB with JFIF", rgbJfif, "", JCS_RGB, JCS_RGB},
      {"CMYK", cmyk, "", JCS_CMYK, JCS_CMYK},
      {"CMYK, 1", cmyk, "--ColorTransform=1", JCS_YCCK, JCS_CMYK},
      {"YCCK", ycck, "", JCS_YCCK, JCS_CMYK},
      {"YCCK, 0", ycck, "--ColorTransform=0", JCS_CMYK, JCS_CMYK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWithLibjpeg(Path("in.jpg"), c.file);
    const ToolRun run = Tool(std::string("decode DCT ") + c.option + " in.jpg out.raw");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(PeerRows(Read("in.jpg"), c.stored, c.out), Read("out.raw"));
  }
  // The Adobe RGB stream with a JFIF marker is one libjpeg would convert by itself.
  WriteWithLibjpeg(Path("in.jpg"), rgbJfif);
  ASSERT_EQ(0, Tool("decode DCT in.jpg out.raw").status);
  EXPECT_NE(PeerRows(Read("in.jpg"), JCS_UNKNOWN, JCS_RGB), Read("out.raw"));

  // Pictures of CMYK show RGB.
  WriteWithLibjpeg(Path("in.jpg"), ycck);
  ASSERT_EQ(0, Tool("decode DCT --format=pnm in.jpg out.pnm").status);
  const PnmImage picture = ReadPnm(Read("out.pnm"));
  EXPECT_EQ("P6", picture.magic);
  EXPECT_EQ(size_t{24} * 16 * 3, picture.pixels.size());
}

TEST_F(DctTool, EncodedImagesDecodeInDjpegNearTheirSamples) {
  if (!HaveCommands("djpeg")) GTEST_SKIP() << "no djpeg (libjpeg-turbo-progs)";
  for (const uint32_t components : {1u, 3u}) {
    SCOPED_TRACE(components);
    const uint32_t width = 67, height = 45;
    Write("in.pnm", Pnm(width, height, components));
    Write("in.raw", Samples(width, height, components));
    ToolRun run = Tool("encode DCTDecode in.pnm a.jpg");
    ASSERT_EQ(0, run.status) << run.err;
    run = Tool("encode DCT --width=67 --height=45 --components=" + std::to_string(components) +
               " in.raw b.jpg");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(Read("a.jpg"), Read("b.jpg"));
    // From a pipe, and as the second filter of a chain.
    ASSERT_EQ(0, Shell("cat in.pnm | TOOL encode DCT - c.jpg").status);
    EXPECT_EQ(Read("a.jpg"), Read("c.jpg"));
    ASSERT_EQ(0, Tool("encode AHx,DCT in.pnm d.hex").status);
    ASSERT_EQ(0, Tool("decode AHx d.hex d.jpg").status);
    EXPECT_EQ(Read("a.jpg"), Read("d.jpg"));
    ASSERT_EQ(0, Tool("decode AHx,DCT d.hex chained.raw").status);
    ASSERT_EQ(0, Tool("decode DCT a.jpg alone.raw").status);
    EXPECT_EQ(Read("alone.raw"), Read("chained.raw"));
    ASSERT_EQ(0, Shell("djpeg -pnm a.jpg > peer.pnm").status);
    const PnmImage peer = ReadPnm(Read("peer.pnm"));
    EXPECT_EQ(components == 1 ? "P5" : "P6", peer.magic);
    EXPECT_GE(Psnr(Samples(width, height, components), peer.pixels), kMinPsnr);
    // Quality trades size for fidelity.
    ASSERT_EQ(0, Tool("encode DCT --quality=20 in.pnm low.jpg").status);
    ASSERT_EQ(0, Tool("encode DCT --quality=95 in.pnm high.jpg").status);
    EXPECT_LT(Read("low.jpg").size(), Read("a.jpg").size());
    EXPECT_LT(Read("a.jpg").size(), Read("high.jpg").size());
  }
}

TEST_F(DctTool, DamagedAndForeignInput) {
  WriteWithLibjpeg(Path("whole.jpg"), {64, 256, 3, JCS_YCbCr, 2, 2, 0, 1, 1});
  const Bytes whole = Read("whole.jpg");
  Write("half.jpg", CutInLastScan(whole));
  Write("header.jpg", Bytes(whole.begin(), whole.begin() + 40));
  Write("text.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  Write("cmyk.raw", Bytes(4 * 4 * 4, 0x80));
  Bytes cut = Pnm(8, 8, 3);
  cut.pop_back();
  Write("short.pnm", cut);
  Write("deep.pnm", Bytes{'P', '5',  ' ', '2', ' ', '2', ' ', '6', '5', '5', '3',
                          '5', '\n', 0,   0,   0,   0,   0,   0,   0,   0});

  // Cut in its scan: every row, libjpeg filling those the data lacks, and a warning.
  ToolRun run = Tool("decode DCT half.jpg raw");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("end-of-image marker")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
  EXPECT_EQ(size_t{64} * 256 * 3, Read("raw").size());
  run = Tool("decode DCT --format=png half.jpg half.png");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_EQ(0x89, Read("half.png").at(0));

  ExpectFailures({
      {"decode DCT header.jpg out", 1, "cannot read the JPEG headers"},
      {"decode DCT text.txt out", 1, "not a JPEG stream"},
      {"decode DCT --ColorTransform=2 whole.jpg out", 2, "ColorTransform"},
      {"encode DCT --ColorTransform=1 whole.jpg out", 2, "ColorTransform"},
      {"encode DCT --width=4 --height=4 --components=4 cmyk.raw out", 1, "not 4"},
      {"encode DCT --width=4 --components=4 cmyk.raw out", 1, "--height is missing"},
      {"encode DCT --width=6 --height=4 --components=3 cmyk.raw out", 1, "fewer than 4 rows"},
      {"encode DCT --width=9 short.pnm out", 1, "disagrees with the PPM header"},
      {"encode DCT short.pnm out", 1, "fewer than 8 rows"},
      {"encode DCT deep.pnm out", 1, "maxval 65535"},
      {"encode DCT --quality=0 short.pnm out", 2, "quality"},
      {"encode DCT --width=70000 --height=1 --components=1 text.txt out", 1, "at most 65500"},
  });
}

TEST_F(DctTool, TwelveBitStreamsFollowWhatVersionSays) {
  const ToolRun version = Tool("--version");
  ASSERT_EQ(0, version.status);
  const bool twelve = version.out.find("12-bit JPEG: available") != std::string::npos;
  EXPECT_TRUE(twelve || version.out.find("12-bit JPEG: not available") != std::string::npos)
      << version.out;
  const std::string file = kJpegData + "ljt-monkey12.jpg";
  if (Shell("test -r '" + file + "'").status != 0) GTEST_SKIP() << "no " << file;
  const ToolRun run = Tool("decode DCT '" + file + "' out");
  if (twelve) {
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(size_t{149} * 227 * 3, Read("out").size());
  } else {
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("12-bit samples")) << run.err;
    EXPECT_FALSE(Exists("out"));
  }
}

TEST_F(DctTool, HelpTellsTheNewOptions) {
  ToolRun run = Tool("decode --help");
  EXPECT_NE(std::string::npos, run.out.find("--ColorTransform=0..1")) << run.out;
  run = Tool("encode --help");
  for (const char* key : {"--quality=1..100", "--width=", "--components=1, 3, 4", "--jp2"})
    EXPECT_NE(std::string::npos, run.out.find(key)) << key;
}

}  // namespace
}  // namespace pdfcodecs_test
