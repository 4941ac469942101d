/*
 * Runs the pdfcodecs tool with good and bad command lines and compares its exit status, its stderr
 * text and the state of the output file. In these runs 0 means success, 1 a failure while reading,
 * coding or writing, 2 a command line that was refused, and 3 damaged input of which a good part
 * was still written. Bad runs come from tables whose rows go through RunCase or RunUsageCase, and
 * both demand exactly one line on stderr. The help texts are then checked against the same
 * statuses.
 */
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

// The first word of args must be the command, with no space before it, because RunUsageCase
// derives the expected message prefix from it.
struct UsageCase {
  const char* args;      // "out.bin" is the OUTPUT where one is named
  const char* mentions;  // a part of the stderr line naming what was wrong
};

class ExitStatus : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteCommonInputs();
  }

  // Runs the case and checks its status and its one stderr line: what was wrong, the
  // result code and its meaning.
  ToolRun RunCase(const StatusCase& c) const {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(c.status, run.status) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.mentions)) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(std::string(c.code))) << c.args << "\n" << run.err;
    // The code must be eight lower-case hex digits followed by a parenthesis that opens with a
    // lower-case letter, so a bare code without its meaning does not pass.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("0x[0-9a-f]{8} \\([a-z]")))
        << "no code and meaning: " << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.args << "\n" << run.err;
    return run;
  }

  // A usage error: "pdfcodecs: COMMAND: usage error: ...; see 'pdfcodecs COMMAND --help'",
  // with no result code, which it is not.
  ToolRun RunUsageCase(const UsageCase& c) const {
    const ToolRun run = Tool(c.args);
    // For "decode" alone find gives npos and substr then takes the whole string, so a command
    // without arguments works too.
    const std::string command = std::string(c.args).substr(0, std::string(c.args).find(' '));
    // An unknown command has no help of its own: "decod Fl ..." must be answered with the tool's
    // general prefix and point to "pdfcodecs --help".
    const bool known = command == "decode" || command == "encode";
    const std::string prefix = known ? "pdfcodecs: " + command + ": " : "pdfcodecs: ";
    const std::string help = known ? "pdfcodecs " + command + " --help" : "pdfcodecs --help";
    EXPECT_EQ(2, run.status) << c.args << "\n" << run.err;
    // Comparing with 0 demands that stderr begins with this text, not merely that it contains it.
    EXPECT_EQ(0u, run.err.find(prefix + "usage error: ")) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.mentions)) << c.args << "\n" << run.err;
    // The newline in the pattern pins the hint to the end of the line, and with the line count
    // below that makes it the last thing printed.
    EXPECT_NE(std::string::npos, run.err.find("; see '" + help + "'\n")) << c.args << run.err;
    EXPECT_FALSE(std::regex_search(run.err, std::regex("0x[0-9a-f]{8}"))) << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.args << "\n" << run.err;
    return run;
  }
};

TEST_F(ExitStatus, UsageErrorsNameWhatWasWrongAndWriteNothing) {
  // The INPUT of these rows is a readable data.bin wherever one is given, so the refusal has to
  // come from the arguments. Some rows are wrong only in combination: Colors 32 times
  // BitsPerComponent 16 gives the 512 bits per pixel that the message names.
  const UsageCase cases[] = {
      {"bogus data.bin out.bin", "unknown command 'bogus'"},
      {"decode", "missing FILTER"},
      {"decode Flate data.bin out.bin", "unknown filter 'Flate'"},
      {"decode flatedecode data.bin out.bin", "did you mean FlateDecode"},
      {"decode /flatedecode data.bin out.bin", "did you mean FlateDecode"},
      {"decode //Fl data.bin out.bin", "unknown filter '//Fl'"},
      {"decode Fl --Nope=1 data.bin out.bin", "unknown option key 'Nope'"},
      {"decode Fl --predictor=12 data.bin out.bin", "did you mean --Predictor"},
      {"decode Fl --Predicter=12 data.bin out.bin", "did you mean --Predictor"},
      {"decode LZW --EarlyChanges=0 data.bin out.bin", "did you mean --EarlyChange"},
      {"decod Fl data.bin out.bin", "unknown command 'decod' (did you mean decode?)"},
      {"decode Fl --Predictor=3 data.bin out.bin", "'3' of option key 'Predictor'"},
      {"decode Fl --Predictor data.bin out.bin", "'Predictor' needs a value"},
      {"decode Fl --Predictor=12 --Predictor=12 data.bin out.bin", "given twice"},
      {"decode Fl --Columns=0 data.bin out.bin", "'0' of option key 'Columns'"},
      {"decode Fl --Columns=+5 data.bin out.bin", "'+5' of option key 'Columns'"},
      {"decode Fl --Colors=x data.bin out.bin", "'x' of option key 'Colors'"},
      {"decode Fl --BitsPerComponent=3 data.bin out.bin", "'BitsPerComponent'"},
      {"encode Fl --level=10 data.bin out.bin", "'10' of option key 'level'"},
      {"decode Fl --level=5 data.bin out.bin", "'level' does not apply to decode"},
      {"encode Fl --format=pnm data.bin out.bin", "'format' does not apply to encode"},
      {"decode Fl --format=gif data.bin out.bin", "'gif' of option key 'format'"},
      {"decode AHx --Predictor=12 data.bin out.bin", "'Predictor' does not apply to ASCIIHex"},
      {"decode LZW --EarlyChange=2 data.bin out.bin", "'2' of option key 'EarlyChange'"},
      {"decode CCF --K=x data.bin out.bin", "'x' of option key 'K'"},
      {"decode CCF --BlackIs1=yes data.bin out.bin", "'BlackIs1'"},
      {"decode Fl --format=png data.bin out.bin", "needs --Predictor"},
      {"decode Fl --Predictor=12 --Colors=2 --format=png data.bin out.bin", "Colors 2"},
      {"decode Fl --Predictor=12 --Colors=32 --BitsPerComponent=16 data.bin out.bin",
       "512 bits per pixel"},
      {"decode Fl data.bin out.bin extra", "unexpected argument 'extra'"},
      {"decode Fl -x data.bin out.bin", "unknown option '-x'"},
      {"encode Fl data.bin data.bin", "same file"},
  };
  for (const UsageCase& c : cases) {
    const ToolRun run = RunUsageCase(c);
    EXPECT_TRUE(run.out.empty()) << c.args;
    EXPECT_FALSE(Exists("out.bin")) << c.args;
  }
  // The last case names data.bin as both INPUT and OUTPUT. Opening it for writing before the
  // comparison of the two would have emptied it, which this check would show.
  EXPECT_EQ(MixedBytes(5000), Read("data.bin"));
}

// Options have to be checked before OUTPUT is opened, since opening it for writing would already
// cut off the old contents.
TEST_F(ExitStatus, UsageErrorLeavesAnExistingOutputUntouched) {
  Write("out.bin", Bytes{'k', 'e', 'e', 'p'});
  const ToolRun run = Tool("decode Fl --Predictor=99 data.bin out.bin");
  EXPECT_EQ(2, run.status);
  EXPECT_EQ((Bytes{'k', 'e', 'e', 'p'}), Read("out.bin"));
}

TEST_F(ExitStatus, FailuresNameTheResultCode) {
  // The row cases rest on the 5000 bytes of data.bin. With 3000 columns of one bit a fax row takes
  // 375 bytes, and 13 rows leave 125 over; with 3 colours and 7 columns a row takes 21 bytes, and
  // 238 rows leave 2 over. The unreadable INPUTs and the unwritable OUTPUT share one code, so the
  // system's text in parentheses tells them apart.
  const StatusCase cases[] = {
      {"decode JPXDecode data.bin out.bin", 1, "neither a JP2 file nor a JPEG 2000 code stream",
       "0x82050003"},
      {"encode DCTDecode data.bin out.bin", 1, "--width is missing", "0x82050001"},
      {"encode CCF --Columns=3000 data.bin out.bin", 1, "not a whole number of rows", "0x82050001"},
      {"decode Fl missing.bin out.bin", 1,
       "decode: cannot read INPUT 'missing.bin' (No such file or directory)", "0x820203eb"},
      {"decode Fl . out.bin", 1, "cannot read INPUT '.' (Is a directory)", "0x820203eb"},
      {"decode Fl text.txt out.bin", 1, "decode: FlateDecode failed", "0x82050017"},
      {"encode Fl empty.bin out.bin", 1, "the input is empty", "0x82050001"},
      {"encode RL empty.bin out.bin", 1, "the input is empty", "0x82050001"},
      {"encode Fl --Predictor=12 --Colors=3 --Columns=7 data.bin out.bin", 1,
       "not a whole number of rows of 21 bytes", "0x82050001"},
      {"decode Fl data.bin nodir/out.bin", 1,
       "cannot write OUTPUT 'nodir/out.bin' (No such file or directory)", "0x820203eb"},
  };
  for (const StatusCase& c : cases) {
    RunCase(c);
    // Only a filter that ran may have created the output, and it wrote nothing.
    EXPECT_TRUE(Read("out.bin").empty()) << c.args;
  }
}

// On Linux /dev/full opens normally and fails on write with "no space left", so the error appears
// only once data is written or flushed. A tool that ignored a failing flush at the end could
// report success here.
TEST_F(ExitStatus, FullDiskIsAFailure) {
  const ToolRun run = Tool("encode Fl data.bin /dev/full");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("cannot write OUTPUT '/dev/full'")) << run.err;
}

TEST_F(ExitStatus, DamagedFlateWritesTheGoodPrefixAndWarns) {
  const Bytes input = MixedBytes(200000, 9);
  // compress2 takes the capacity of the buffer in size and puts the compressed length there, so
  // the halving below works on the real length and not on the bound.
  uLongf size = compressBound(input.size());
  Bytes z(size);
  ASSERT_EQ(Z_OK, compress2(z.data(), &size, input.data(), input.size(), 6));
  z.resize(size / 2);  // cut in the middle of the deflate data
  Write("cut.fl", z);

  const ToolRun run = Tool("decode Fl cut.fl out.bin");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("warning")) << run.err;
  // Same digits as the code for text.txt above except the first, 4 in place of 8: here the damage
  // is reported as a warning.
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;
  EXPECT_EQ(1u, LineCount(run.err));
  const Bytes out = Read("out.bin");
  // More than 16 KiB must have come out, so an almost empty output does not count as a good
  // prefix.
  ASSERT_GT(out.size(), 16384u);
  // Must stay an ASSERT ahead of std::equal, which reads as many bytes of input as out holds and
  // would run past its end if out were longer.
  ASSERT_LT(out.size(), input.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
}

TEST_F(ExitStatus, HelpAndVersion) {
  // The tool's own help is short: the commands, and where to read more.
  ToolRun run = Tool("--help");
  EXPECT_EQ(0, run.status);
  for (const char* part : {"decode", "encode", "demo", "digest", "cipher", "password", "bmp",
                           "pdfcodecs decode --help", "README", "Exit status"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part;
  EXPECT_LT(LineCount(run.out), 36u) << run.out;  // two lines a command, and a few more
  run = Tool("decode --help");
  EXPECT_EQ(0, run.status);
  for (const char* part :
       {"FlateDecode", "Fl", "ASCII85Decode", "RunLengthDecode", "CCITTFaxDecode",
        "Predictor=1, 2, 10..15", "--format", "short last row", "raw", "pnm", "png",
        "BitsPerComponent=1, 2, 4, 8, 16", "A85,Fl", "--N.Key=value"})
    EXPECT_NE(std::string::npos, run.out.find(part)) << part;
  // Help is asked for after a filter and without INPUT or OUTPUT, so --help has to be honoured
  // before missing arguments are reported.
  run = Tool("encode Fl --help");
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("level=-1..9"));
  EXPECT_NE(std::string::npos, run.out.find("reverse order"));
  run = Tool("demo --help");
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("round trip"));
  run = Tool("--version");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(0u, run.out.find(std::string("pdfcodecs ") + PDFC_PROJECT_VERSION));
}

// Every command's help ends with its exit statuses: the last paragraph, after which
// nothing but status lines follows.
TEST_F(ExitStatus, EveryCommandsHelpEndsWithItsExitStatuses) {
  const struct {
    const char* command;
    // One character per status: "0124" stands for 0, 1, 2 and 4. The order is not checked, and a
    // status that the help names beyond these goes unnoticed.
    const char* statuses;  // the statuses its help names
  } cases[] = {
      {"decode", "0321"}, {"encode", "021"},    {"demo", "012"}, {"digest", "012"},
      {"cipher", "012"},  {"password", "0124"}, {"bmp", "0312"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(std::string(c.command) + " --help");
    EXPECT_EQ(0, run.status) << c.command;
    // Searching from the end skips earlier mentions of the phrase. A blank line after it would
    // mean that another paragraph follows.
    const size_t at = run.out.rfind("Exit status");
    ASSERT_NE(std::string::npos, at) << c.command;
    const std::string tail = run.out.substr(at);
    EXPECT_EQ(std::string::npos, tail.find("\n\n")) << c.command << ":\n" << tail;
    // A status counts only with two spaces on both sides, as in "  3  ", so a digit inside a
    // sentence does not match.
    for (const char* s = c.statuses; *s; ++s)
      EXPECT_NE(std::string::npos, tail.find(std::string("  ") + *s + "  ")) << c.command << *s;
  }
}

}  // namespace
}  // namespace pdfcodecs_test
