// The tool's CCITTFaxDecode: every PDF parameter both ways, libtiff as peer, pictures with
// black as black, PBM input, and the exit statuses of bad keys and bad input.
#include <string>

#include "fax/fax_pages.h"
#include "fax/tiff_peer.h"
#include "png_reference.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

struct Form {
  FaxForm form;
  std::string keys;  // the same as tool options
};

Form MakeForm(int32_t k, bool eol, bool align, bool eob) {
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  return {{k, eol, align, eob},
          "--K=" + std::to_string(k) + " --EndOfLine=" + b(eol) +
              " --EncodedByteAlign=" + b(align) + " --EndOfBlock=" + b(eob) + " "};
}

// The forms libtiff writes and reads (see tests/fax/tiff_peer.h).
const Form kForms[] = {
    MakeForm(-1, false, false, true), MakeForm(-1, false, false, false),
    MakeForm(0, true, false, true),   MakeForm(0, true, true, true),
    MakeForm(0, false, true, false),  MakeForm(4, true, false, true),
    MakeForm(4, true, true, false),
};

// Rows with each row's pad bits cleared and inverted: PBM's 1 = black.
Bytes PbmPixels(const FaxPage& p) {
  Bytes rows = Inverted(p.rows);
  return PixelsOnly(rows, p.width);
}

Bytes PbmFile(const FaxPage& p, const std::string& header) {
  Bytes f(header.begin(), header.end());
  const Bytes px = PbmPixels(p);
  f.insert(f.end(), px.begin(), px.end());
  return f;
}

std::string Geometry(const FaxPage& p) {
  return "--Columns=" + std::to_string(p.width) + " ";
}

class CcittTool : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    SilenceTiff();
    Write("page.raw", page_.rows);
  }
  // A width that is no multiple of 8 and wider than one extended make-up code.
  const FaxPage page_ = StressPage(2600 + 5, 24);
};

TEST_F(CcittTool, EveryFormRoundTripsAndLibtiffAgrees) {
  for (const Form& f : kForms) {
    const std::string keys = f.keys + Geometry(page_);
    ToolRun run = Tool("encode CCF " + keys + "page.raw page.ccf");
    ASSERT_EQ(0, run.status) << keys << run.err;
    Bytes peer;
    ASSERT_TRUE(TiffDecode(Read("page.ccf"), page_.width, page_.height, f.form, &peer)) << keys;
    EXPECT_EQ(page_.rows, PixelsOnly(peer, page_.width)) << keys;

    Bytes coded;
    ASSERT_TRUE(TiffEncode(page_.rows, page_.width, page_.height, f.form, &coded)) << keys;
    Write("tiff.ccf", coded);
    run = Tool("decode CCF " + keys + "tiff.ccf back.raw");
    ASSERT_EQ(0, run.status) << keys << run.err;
    EXPECT_EQ(page_.rows, PixelsOnly(Read("back.raw"), page_.width)) << keys;
    // BlackIs1 both ways: the rows come out inverted and go back in as they came.
    run = Tool("decode CCF --BlackIs1=1 " + keys + "tiff.ccf inverse.raw");
    ASSERT_EQ(0, run.status) << keys << run.err;
    EXPECT_EQ(PbmPixels(page_), PixelsOnly(Read("inverse.raw"), page_.width)) << keys;
    run = Tool("encode CCF --BlackIs1=true " + keys + "inverse.raw again.ccf");
    ASSERT_EQ(0, run.status) << keys << run.err;
    EXPECT_EQ(Read("page.ccf"), Read("again.ccf")) << keys;
  }
}

TEST_F(CcittTool, ColumnsDefaultTo1728AndRowsComeFromTheInput) {
  const FaxPage page = TextPage(1728, 60, 200);
  Write("fax.raw", page.rows);
  // Rows counted from the input, then Rows given: the same coded page, through pipes too.
  ASSERT_EQ(0, Tool("encode CCF --K=-1 fax.raw a.ccf").status);
  ASSERT_EQ(0, Shell("cat fax.raw | TOOL encode CCF --K=-1 --Rows=60 > b.ccf").status);
  EXPECT_EQ(Read("a.ccf"), Read("b.ccf"));
  ASSERT_EQ(0, Shell("TOOL decode CCITTFaxDecode --K=-1 < a.ccf > back.raw").status);
  EXPECT_EQ(page.rows, Read("back.raw"));
  // Rows fewer than the input holds encodes the first rows only.
  ASSERT_EQ(0, Tool("encode CCF --K=-1 --Rows=10 fax.raw ten.ccf").status);
  ASSERT_EQ(0, Tool("decode CCF --K=-1 ten.ccf ten.raw").status);
  EXPECT_EQ(Bytes(page.rows.begin(), page.rows.begin() + 10 * 216), Read("ten.raw"));
}

// Rows ends the image when EndOfBlock is false (PDF's meaning of the key); with EndOfBlock
// true the data's end code or its end does.
TEST_F(CcittTool, RowsEndTheImageWithoutEndOfBlock) {
  const FaxPage page = TextPage(1728, 60, 200);
  Write("fax.raw", page.rows);
  for (const char* k : {"-1", "0"}) {
    const std::string form = std::string("--K=") + k + " --EndOfBlock=false ";
    ASSERT_EQ(0, Tool("encode CCF " + form + "fax.raw fax.ccf").status) << k;
    ToolRun run = Tool("decode CCF " + form + "--Rows=10 fax.ccf ten.raw");
    ASSERT_EQ(0, run.status) << k << run.err;
    EXPECT_EQ(Bytes(page.rows.begin(), page.rows.begin() + 10 * 216), Read("ten.raw")) << k;
    run = Tool(std::string("decode CCF --K=") + k + " --Rows=10 fax.ccf all.raw");
    ASSERT_EQ(0, run.status) << k << run.err;
    EXPECT_EQ(page.rows, Read("all.raw")) << k;
    // A picture of Rows rows.
    run = Tool("decode CCF --format=pnm " + form + "--Rows=10 fax.ccf ten.pbm");
    ASSERT_EQ(0, run.status) << k << run.err;
    EXPECT_EQ(std::string("P4\n1728 10\n").size() + 10 * 216, Read("ten.pbm").size()) << k;
  }
}

// A stream libtiff wrote, with one byte flipped: the rows come out repaired, with one
// warning line that says how many were damaged, and exit status 3.
TEST_F(CcittTool, DamageIsRepairedWithAWarning) {
  const FaxPage page = TextPage(1728, 300, 200);
  const Form& g4 = kForms[0];
  Bytes coded;
  ASSERT_TRUE(TiffEncode(page.rows, page.width, page.height, g4.form, &coded));
  Write("clean.ccf", coded);
  coded[coded.size() / 2] ^= 0xFF;
  Write("flipped.ccf", coded);
  ToolRun run = Tool("decode CCF " + g4.keys + "clean.ccf clean.raw");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(page.rows, Read("clean.raw"));
  for (const char* format : {"raw", "png"}) {
    const std::string args = "decode CCF --format=" + std::string(format) + " " + g4.keys;
    run = Tool(args + "flipped.ccf out." + format);
    EXPECT_EQ(3, run.status) << format << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << format << run.err;
    EXPECT_NE(std::string::npos, run.err.find("damaged row")) << format << run.err;
    EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << format << run.err;
    EXPECT_FALSE(Read(std::string("out.") + format).empty()) << format;
  }
  // The rows before the damage are intact; EOFB may be lost, so more rows may follow.
  const Bytes out = Read("out.raw");
  ASSERT_GE(out.size(), 100u * 216);
  EXPECT_EQ(0u, out.size() % 216);
  EXPECT_EQ(Bytes(page.rows.begin(), page.rows.begin() + 100 * 216),
            Bytes(out.begin(), out.begin() + 100 * 216));
  EXPECT_NE(page.rows, out);
}

// DamagedRowsBeforeError is taken from a PDF dictionary as it is and changes nothing.
TEST_F(CcittTool, DamagedRowsBeforeErrorIsAcceptedAndHasNoEffect) {
  ASSERT_EQ(0, Tool("encode CCF --K=-1 " + Geometry(page_) + "page.raw page.ccf").status);
  for (const char* n : {"0", "5"}) {
    const ToolRun run = Tool("decode CCF --K=-1 --DamagedRowsBeforeError=" + std::string(n) + " " +
                             Geometry(page_) + "page.ccf back.raw");
    EXPECT_EQ(0, run.status) << n << run.err;
    EXPECT_EQ(page_.rows, PixelsOnly(Read("back.raw"), page_.width)) << n;
  }
  EXPECT_EQ(2, Tool("decode CCF --DamagedRowsBeforeError=-1 page.ccf x.raw").status);
  EXPECT_EQ(2, Tool("encode CCF --DamagedRowsBeforeError=1 page.raw x.ccf").status);
  const ToolRun help = Tool("decode --help");
  const size_t at = help.out.find("--DamagedRowsBeforeError");
  ASSERT_NE(std::string::npos, at) << help.out;
  EXPECT_NE(std::string::npos, help.out.find("no effect", at)) << help.out;
}

TEST_F(CcittTool, PicturesShowBlackAsBlackWhateverBlackIs1Says) {
  const std::string keys = "--K=-1 " + Geometry(page_);
  ASSERT_EQ(0, Tool("encode CCF " + keys + "page.raw page.ccf").status);
  const std::string header = "P4\n" + std::to_string(page_.width) + " 24\n";
  for (const char* black : {"false", "true"}) {
    const std::string args = keys + "--BlackIs1=" + black + " ";
    ToolRun run = Tool("decode CCF --format=pnm " + args + "page.ccf page.pbm");
    ASSERT_EQ(0, run.status) << black << run.err;
    EXPECT_EQ(PbmFile(page_, header), Read("page.pbm")) << black;

    run = Tool("decode CCF --format=png " + args + "page.ccf page.png");
    ASSERT_EQ(0, run.status) << black << run.err;
    PngFile png;
    ASSERT_TRUE(ParsePng(Read("page.png"), &png)) << black;
    EXPECT_EQ(page_.width, png.width);
    EXPECT_EQ(24u, png.height);
    EXPECT_EQ(1, png.bitDepth);
    const size_t stride = page_.Stride();
    Bytes pixels;
    ASSERT_TRUE(ReferenceUnfilter(ZlibInflate(png.idat, 24 * (stride + 1)), stride, 1, &pixels));
    EXPECT_EQ(page_.rows, PixelsOnly(pixels, page_.width)) << black;  // PNG gray: 0 black
  }
}

TEST_F(CcittTool, PbmInputTakesItsGeometryFromTheHeader) {
  const std::string keys = "--K=0 --EndOfLine=true ";
  ASSERT_EQ(0, Tool("encode CCF " + keys + Geometry(page_) + "page.raw raw.ccf").status);
  // A comment and any white space inside the header; Columns and Rows not given.
  Write("page.pbm", PbmFile(page_, "P4 # scanned\n" + std::to_string(page_.width) + "\t24\n"));
  ToolRun run = Tool("encode CCF " + keys + "page.pbm pbm.ccf");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(Read("raw.ccf"), Read("pbm.ccf"));
  // Keys that agree with the header are fine; BlackIs1 does not apply to PBM's 1 = black.
  run = Tool("encode CCF " + keys + "--BlackIs1=1 --Rows=24 " + Geometry(page_) +
             "page.pbm agreed.ccf");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(Read("raw.ccf"), Read("agreed.ccf"));
  // A PBM out of the tool goes back in.
  ASSERT_EQ(0,
            Tool("decode CCF --format=pnm " + keys + Geometry(page_) + "raw.ccf out.pbm").status);
  ASSERT_EQ(0, Tool("encode CCF " + keys + "out.pbm again.ccf").status);
  EXPECT_EQ(Read("raw.ccf"), Read("again.ccf"));
}

TEST_F(CcittTool, BadKeysAndBadInputFailWithTheirStatus) {
  Bytes pbm = PbmFile(page_, "P4\n2605 24\n");
  Write("page.pbm", pbm);
  pbm.resize(pbm.size() - 1);
  Write("short.pbm", pbm);
  const std::string bad = "P4\n12 x\n";
  Write("bad.pbm", Bytes(bad.begin(), bad.end()));
  Write("odd.raw", Bytes(217, 0xFF));
  const struct {
    const char* args;
    int status;
    const char* mentions;
  } cases[] = {
      {"decode CCF --K=x page.raw out.bin", 2, "'K'"},
      {"decode CCF --EndOfLine=yes page.raw out.bin", 2, "'EndOfLine'"},
      {"decode CCF --Columns=0 page.raw out.bin", 2, "'Columns'"},
      {"decode CCF --Predictor=15 page.raw out.bin", 2, "'Predictor'"},
      {"encode CCF --format=pnm page.raw out.bin", 2, "'format'"},
      {"encode CCF odd.raw out.bin", 1, "not a whole number of rows of 216 bytes"},
      {"encode CCF --Columns=2605 --Rows=25 page.raw out.bin", 1, "fewer than Rows=25"},
      {"encode CCF --Columns=2000 page.pbm out.bin", 1, "--Columns=2000 disagrees"},
      {"encode CCF --Rows=23 page.pbm out.bin", 1, "--Rows=23 disagrees"},
      {"encode CCF short.pbm out.bin", 1, "fewer than 24 rows"},
      {"encode CCF bad.pbm out.bin", 1, "no width and height"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(c.status, run.status) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.mentions)) << c.args << "\n" << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.args << "\n" << run.err;
    EXPECT_TRUE(Read("out.bin").empty()) << c.args;
  }
  // Booleans as 1/0 are accepted.
  EXPECT_EQ(0,
            Tool("encode CCF --EndOfLine=1 --EndOfBlock=0 --Columns=2605 page.raw x.ccf").status);
}

}  // namespace
}  // namespace pdfcodecs_test
