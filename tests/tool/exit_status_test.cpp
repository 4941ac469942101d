#include <zlib.h>

#include <regex>

#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

struct StatusCase {
  const char* args;  // "out.bin" is the OUTPUT where one is named
  int status;
  const char* mentions;  // a part of the stderr line naming what was wrong
  const char* code;      // the result code in hex
};

class ExitStatus : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Write("data.bin", MixedBytes(5000));
    Write("text.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    Write("empty.bin", {});
  }

  // Runs the case and checks its status and its one stderr line: what was wrong, the
  // result code and its meaning.
  ToolRun RunCase(const StatusCase& c) const {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(c.status, run.status) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.mentions)) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(std::string(c.code))) << c.args << "\n" << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("0x[0-9a-f]{8} \\([a-z]")))
        << "no code and meaning: " << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.args << "\n" << run.err;
    return run;
  }
};

TEST_F(ExitStatus, UsageErrorsNameWhatWasWrongAndWriteNothing) {
  const StatusCase cases[] = {
      {"bogus data.bin out.bin", 2, "unknown command 'bogus'", "0x82050001"},
      {"decode", 2, "missing FILTER", "0x82050001"},
      {"decode Flate data.bin out.bin", 2, "unknown filter 'Flate'", "0x82050001"},
      {"decode flatedecode data.bin out.bin", 2, "did you mean FlateDecode", "0x82050001"},
      {"decode /flatedecode data.bin out.bin", 2, "did you mean FlateDecode", "0x82050001"},
      {"decode //Fl data.bin out.bin", 2, "unknown filter '//Fl'", "0x82050001"},
      {"decode Fl --Nope=1 data.bin out.bin", 2, "unknown option key 'Nope'", "0x82050001"},
      {"decode Fl --predictor=12 data.bin out.bin", 2, "did you mean --Predictor", "0x82050001"},
      {"decode Fl --Predictor=3 data.bin out.bin", 2, "'3' of option key 'Predictor'",
       "0x82050001"},
      {"decode Fl --Predictor data.bin out.bin", 2, "'Predictor' needs a value", "0x82050001"},
      {"decode Fl --Predictor=12 --Predictor=12 data.bin out.bin", 2, "given twice", "0x82050001"},
      {"decode Fl --Columns=0 data.bin out.bin", 2, "'0' of option key 'Columns'", "0x82050001"},
      {"decode Fl --Columns=+5 data.bin out.bin", 2, "'+5' of option key 'Columns'", "0x82050001"},
      {"decode Fl --Colors=x data.bin out.bin", 2, "'x' of option key 'Colors'", "0x82050001"},
      {"decode Fl --BitsPerComponent=3 data.bin out.bin", 2, "'BitsPerComponent'", "0x82050001"},
      {"encode Fl --level=10 data.bin out.bin", 2, "'10' of option key 'level'", "0x82050001"},
      {"decode Fl --level=5 data.bin out.bin", 2, "'level' does not apply to decode", "0x82050001"},
      {"encode Fl --format=pnm data.bin out.bin", 2, "'format' does not apply to encode",
       "0x82050001"},
      {"decode Fl --format=gif data.bin out.bin", 2, "'gif' of option key 'format'", "0x82050001"},
      {"decode AHx --Predictor=12 data.bin out.bin", 2, "'Predictor' does not apply to ASCIIHex",
       "0x82050001"},
      {"decode LZW --EarlyChange=2 data.bin out.bin", 2, "'2' of option key 'EarlyChange'",
       "0x82050001"},
      {"decode CCF --K=x data.bin out.bin", 2, "'x' of option key 'K'", "0x82050001"},
      {"decode CCF --BlackIs1=yes data.bin out.bin", 2, "'BlackIs1'", "0x82050001"},
      {"decode Fl --format=png data.bin out.bin", 2, "needs --Predictor", "0x82050001"},
      {"decode Fl --Predictor=12 --Colors=2 --format=png data.bin out.bin", 2, "Colors 2",
       "0x82050001"},
      {"decode Fl --Predictor=12 --Colors=32 --BitsPerComponent=16 data.bin out.bin", 2,
       "512 bits per pixel", "0x82050001"},
      {"decode Fl data.bin out.bin extra", 2, "unexpected argument 'extra'", "0x82050001"},
      {"decode Fl -x data.bin out.bin", 2, "unknown option '-x'", "0x82050001"},
      {"encode Fl data.bin data.bin", 2, "same file", "0x82050001"},
  };
  for (const StatusCase& c : cases) {
    const ToolRun run = RunCase(c);
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_FALSE(Exists("out.bin")) << c.args;
  }
  EXPECT_EQ(MixedBytes(5000), Read("data.bin"));
}

TEST_F(ExitStatus, UsageErrorLeavesAnExistingOutputUntouched) {
  Write("out.bin", Bytes{'k', 'e', 'e', 'p'});
  const ToolRun run = Tool("decode Fl --Predictor=99 data.bin out.bin");
  EXPECT_EQ(2, run.status);
  EXPECT_EQ((Bytes{'k', 'e', 'e', 'p'}), Read("out.bin"));
}

TEST_F(ExitStatus, FailuresNameTheResultCode) {
  const StatusCase cases[] = {
      {"decode JPXDecode data.bin out.bin", 1, "decode JPXDecode is not supported yet",
       "0x820504b0"},
      {"encode JBIG2Decode data.bin out.bin", 1, "not supported yet", "0x820504b0"},
      {"encode CCF --Columns=3000 data.bin out.bin", 1, "not a whole number of rows", "0x82050001"},
      {"decode Fl missing.bin out.bin", 1, "cannot read INPUT 'missing.bin'", "0x82050001"},
      {"decode Fl text.txt out.bin", 1, "decode FlateDecode failed", "0x82050017"},
      {"encode Fl empty.bin out.bin", 1, "the input is empty", "0x82050001"},
      {"encode RL empty.bin out.bin", 1, "the input is empty", "0x82050001"},
      {"encode Fl --Predictor=12 --Colors=3 --Columns=7 data.bin out.bin", 1,
       "not a whole number of rows of 21 bytes", "0x82050001"},
      {"decode Fl data.bin nodir/out.bin", 1, "cannot write OUTPUT 'nodir/out.bin'", "0x8205"},
  };
  for (const StatusCase& c : cases) {
    RunCase(c);
    // Only a filter that ran may have created the output, and it wrote nothing.
    EXPECT_TRUE(Read("out.bin").empty()) << c.args;
  }
}

TEST_F(ExitStatus, FullDiskIsAFailure) {
  const ToolRun run = Tool("encode Fl data.bin /dev/full");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("cannot write OUTPUT '/dev/full'")) << run.err;
}

TEST_F(ExitStatus, DamagedFlateWritesTheGoodPrefixAndWarns) {
  const Bytes input = MixedBytes(200000, 9);
  uLongf size = compressBound(input.size());
  Bytes z(size);
  ASSERT_EQ(Z_OK, compress2(z.data(), &size, input.data(), input.size(), 6));
  z.resize(size / 2);  // cut in the middle of the deflate data
  Write("cut.fl", z);

  const ToolRun run = Tool("decode Fl cut.fl out.bin");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("warning")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
  EXPECT_EQ(1u, LineCount(run.err));
  const Bytes out = Read("out.bin");
  ASSERT_GT(out.size(), 16384u);
  ASSERT_LT(out.size(), input.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
}

TEST_F(ExitStatus, HelpAndVersion) {
  ToolRun run = Tool("--help");
  EXPECT_EQ(0, run.status);
  for (const char* part :
       {"decode", "encode", "demo", "FlateDecode", "Fl", "ASCII85Decode", "RunLengthDecode",
        "CCITTFaxDecode", "Predictor=1, 2, 10..15", "--format", "Exit status", "usage error"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part;
  run = Tool("decode --help");
  EXPECT_EQ(0, run.status);
  for (const char* part :
       {"short last row", "raw", "pnm", "png", "BitsPerComponent=1, 2, 4, 8, 16"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part;
  run = Tool("encode Fl --help");
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("level=-1..9"));
  run = Tool("demo --help");
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("round trip"));
  run = Tool("--version");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(0u, run.out.find(std::string("pdfcodecs ") + PDFC_PROJECT_VERSION));
}

}  // namespace
}  // namespace pdfcodecs_test
