// INPUT and OUTPUT of every command: what a failure leaves behind, standard input held
// in a temporary file rather than in memory, headers checked before the rest is read,
// INPUT never overwritten by OUTPUT, and every failed write reported.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "raster/bmp_fixtures.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

const char kKey16[] = "000102030405060708090a0b0c0d0e0f";

class CommandFiles : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteCommonInputs();
    Write("odd.bin", Bytes(33, 7));
    // 4 KB of 0xFF: white runs as long as a row of 2^20 pixels, row after row, a 4 GiB
    // picture.
    Write("big.ccf", Bytes(4096, 0xFF));
    Bytes bmp = ReadFixture("rgb24.bmp");
    Write("good.bmp", bmp);
    bmp[0] = 'X';
    Write("bad.bmp", bmp);
  }

  // The one stderr line of a failure, holding each of `parts`.
  void ExpectFailureLine(const ToolRun& run, const std::string& args,
                         std::initializer_list<const char*> parts, int status = 1) const {
    EXPECT_EQ(status, run.status) << args << "\n" << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << args << "\n" << run.err;
    for (const char* part : parts)
      EXPECT_NE(std::string::npos, run.err.find(part)) << args << "\n" << run.err;
  }
};

// A failure before anything is written leaves no OUTPUT behind, and an OUTPUT that was
// there keeps its bytes.
TEST_F(CommandFiles, FailureThatWroteNothingLeavesNoFile) {
  const struct {
    std::string args;  // OUTPUT is out.bin
    std::initializer_list<const char*> says;
  } cases[] = {
      {"decode CCF --K=-1 --Columns=1048576 --format=png big.ccf out.bin",
       {"1073741824", "--format=raw", "0x820503ea"}},
      {"decode Fl text.txt out.bin", {"decode: FlateDecode failed", "0x82050017"}},
      {"encode Fl empty.bin out.bin", {"the input is empty", "0x82050001"}},
      {"encode RL empty.bin out.bin", {"the input is empty", "0x82050001"}},
      {"encode Fl --Predictor=12 empty.bin out.bin", {"the input is empty"}},
      {"encode CCF --Columns=3000 data.bin out.bin", {"not a whole number of rows"}},
      {"bmp bad.bmp out.bin", {"no 'BM' signature"}},
      {std::string("cipher aes-128-ecb --key=") + kKey16 + " --decrypt odd.bin out.bin",
       {"33 bytes"}},
      {std::string("cipher rc4 --key=") + kKey16 + " --encrypt missing.bin out.bin",
       {"missing.bin"}},
  };
  const Bytes kept = {'k', 'e', 'e', 'p'};
  for (const auto& c : cases) {
    ExpectFailureLine(Tool(c.args), c.args, c.says);
    EXPECT_FALSE(Exists("out.bin")) << c.args;
    Write("out.bin", kept);
    ExpectFailureLine(Tool(c.args), c.args, c.says);
    EXPECT_EQ(kept, Read("out.bin")) << c.args;
    ASSERT_EQ(0, ::unlink(Path("out.bin").c_str()));
  }
}

TEST_F(CommandFiles, SuccessReplacesAnOutputThatWasThereAndKeepsAnEmptyOne) {
  ASSERT_EQ(0, Tool("encode AHx text.txt new.bin").status);
  Write("out.bin", Bytes(10000, 'x'));
  ASSERT_EQ(0, Tool("encode AHx text.txt out.bin").status);
  EXPECT_EQ(Read("new.bin"), Read("out.bin"));
  // A result of no bytes is an empty file, emptying one that was there.
  Write("nothing.hex", Bytes{'>'});
  ASSERT_EQ(0, Tool("decode AHx nothing.hex back.bin").status);
  EXPECT_TRUE(Exists("back.bin"));
  EXPECT_TRUE(Read("back.bin").empty());
}

// What the decoder wrote before it failed is kept.
TEST_F(CommandFiles, FailureKeepsWhatWasWritten) {
  const ToolRun run = Shell("printf '87cURD]i,\"Ebo80\\001\\001' | TOOL decode A85 - out.bin");
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_FALSE(Read("out.bin").empty());
}

TEST_F(CommandFiles, StandardInputGoesToATemporaryFileNotToMemory) {
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "/usr/bin/time is absent";
  // 256 MiB through a pipe, measured and then refused by the decoder.
  const ToolRun run = Shell(
      "head -c 268435456 /dev/zero | /usr/bin/time -f %M -o rss.txt TOOL decode Fl - out.bin");
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("decode: FlateDecode failed")) << run.err;
  const int64_t kilobytes = PeakKilobytes("rss.txt");
  ASSERT_GT(kilobytes, 0);
  EXPECT_LT(kilobytes, 64 * 1024) << "peak resident kilobytes";
}

TEST_F(CommandFiles, TemporaryFilesGoWhereTmpdirSays) {
  const ToolRun run = Shell("cat data.bin | TMPDIR=nodir TOOL encode Fl - out.bin");
  ExpectFailureLine(run, "TMPDIR=nodir", {"cannot make a temporary file in 'nodir'"});
  EXPECT_FALSE(Exists("out.bin"));
  const ToolRun ok = Shell("mkdir spool && cat data.bin | TMPDIR=spool TOOL encode Fl - out.bin");
  EXPECT_EQ(0, ok.status) << ok.err;
  EXPECT_EQ("", Shell("ls -A spool").out) << "the spool is unlinked at once";
}

// A stream that is no bitmap file is refused from its first bytes, however long it is.
TEST_F(CommandFiles, BmpChecksTheHeaderBeforeReadingTheRest) {
  for (const char* args : {"bmp /dev/zero out.ppm", "bmp - out.ppm < /dev/zero"}) {
    const ToolRun run = Shell(std::string("timeout 60 TOOL ") + args);
    ExpectFailureLine(run, args, {"no 'BM' signature", "0x82050003"});
    EXPECT_FALSE(Exists("out.ppm")) << args;
  }
  // Bitmap files through pipes: whole, and cut inside the pixels.
  const ToolRun piped = Shell("cat good.bmp | TOOL bmp - piped.ppm");
  ASSERT_EQ(0, piped.status) << piped.err;
  EXPECT_EQ(ReadFixture("rgb24.ppm"), Read("piped.ppm"));
  const ToolRun cut = Shell("head -c -50 good.bmp | TOOL bmp - cut.ppm");
  EXPECT_EQ(3, cut.status) << cut.err;
  EXPECT_NE(std::string::npos, cut.err.find("ends 50 bytes short")) << cut.err;
}

TEST_F(CommandFiles, OutputOverInputIsRefused) {
  const Bytes bmp = Read("good.bmp"), data = Read("data.bin");
  ASSERT_EQ(0, ::link(Path("data.bin").c_str(), Path("linked.bin").c_str()));
  const std::string rc4 = std::string("cipher rc4 --key=") + kKey16 + " --encrypt ";
  const std::string cases[] = {
      "bmp good.bmp good.bmp",
      "bmp --format=png good.bmp ./good.bmp",
      rc4 + "data.bin data.bin",
      rc4 + "data.bin linked.bin",
      rc4 + "- - < data.bin >> data.bin",
      "encode Fl data.bin linked.bin",
      "decode Fl - - < data.bin >> data.bin",
  };
  for (const std::string& args : cases) {
    const ToolRun run = Shell("TOOL " + args);
    ExpectFailureLine(run, args, {"INPUT and OUTPUT are the same file", "usage error"}, 2);
  }
  EXPECT_EQ(bmp, Read("good.bmp"));
  EXPECT_EQ(data, Read("data.bin"));
}

// Output that cannot be written is a failure with its one line, whichever command wrote it
// and however much of it there was.
TEST_F(CommandFiles, FullOutputFailsEveryCommand) {
  Write("big.bin", MixedBytes(300000, 2));
  ASSERT_EQ(0, Tool("encode AHx big.bin big.hex").status);
  const std::string rc4 = std::string("cipher rc4 --key=") + kKey16 + " --encrypt ";
  const char* check =
      "password check --R=3 --P=-4 --O=0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab"
      "cdef --U=0123456789abcdef0123456789abcdef --password=x";
  const std::string cases[] = {
      "--help",
      "--version",
      "decode --help",
      "encode Fl --help",
      "demo --help",
      "bmp --help",
      "digest --help",
      "cipher --help",
      "password --help",
      "password make --R=3 --owner=a",
      "password make --R=6 --owner=a",
      "digest sha512 data.bin",
      "demo",
      "decode AHx big.hex",
      "decode AHx big.hex -",
      "encode Fl data.bin",
      rc4 + "data.bin",
      rc4 + "big.bin",
      "bmp good.bmp",
      "bmp --format=png good.bmp",
  };
  for (const std::string& args : cases) {
    const ToolRun run = Shell("TOOL " + args + " > /dev/full");
    // password keeps 1 for "no password matched"; its failures are 4.
    const int status = args.compare(0, 9, "password ") == 0 ? 4 : 1;
    ExpectFailureLine(run, args, {"cannot write standard output", "0x820203eb"}, status);
  }
  for (const std::string& args : {std::string("decode AHx big.hex /dev/full"),
                                  rc4 + "big.bin /dev/full", std::string("bmp good.bmp /dev/full")})
    ExpectFailureLine(Tool(args), args, {"cannot write OUTPUT '/dev/full'"});
  // A check that matched nothing has said so; the lost output adds no second line.
  const ToolRun none = Shell(std::string("TOOL ") + check + " > /dev/full");
  ExpectFailureLine(none, check, {"matches neither"});
}

}  // namespace
}  // namespace pdfcodecs_test
