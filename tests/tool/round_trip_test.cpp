/*
 * Sends generated bytes through the tool's encode and decode commands and expects them back
 * unchanged, for the five filters in the table. The data travels through files, pipes and
 * redirected input, and the filters are named in full, abbreviated or with a slash. Flate is also
 * checked against zlib itself in both directions, so a matching mistake in the tool's encoder and
 * decoder would not go unnoticed.
 */
#include <zlib.h>

#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// Each filter by its name and by its abbreviation.
constexpr const char* kFilters[][2] = {
    {"ASCIIHexDecode", "AHx"}, {"ASCII85Decode", "A85"}, {"RunLengthDecode", "RL"},
    {"LZWDecode", "LZW"},      {"FlateDecode", "Fl"},
};

using RoundTrip = ToolTest;

TEST_F(RoundTrip, EveryFilterThroughFiles) {
  // Longer than the filters' work windows and chunks, with runs, text and noise.
  const Bytes input = MixedBytes(70000, 3);
  Write("in.bin", input);
  // Encoding uses the full name and decoding the abbreviation; the pipe test swaps them, so both
  // commands see both forms.
  for (const auto& f : kFilters) {
    const ToolRun enc = Tool(std::string("encode ") + f[0] + " in.bin enc.bin");
    ASSERT_EQ(0, enc.status) << f[0] << ": " << enc.err;
    EXPECT_TRUE(enc.err.empty()) << enc.err;
    const ToolRun dec = Tool(std::string("decode ") + f[1] + " enc.bin out.bin");
    ASSERT_EQ(0, dec.status) << f[0] << ": " << dec.err;
    EXPECT_EQ(input, Read("out.bin")) << f[0];
  }
}

TEST_F(RoundTrip, EveryFilterThroughPipes) {
  const Bytes input = MixedBytes(40000, 4);
  Write("in.bin", input);
  for (const auto& f : kFilters) {
    // cat keeps standard input a pipe; "-" names the standard streams explicitly.
    const ToolRun run = Shell(std::string("cat in.bin | TOOL encode ") + f[1] + " | TOOL decode " +
                              f[0] + " - - | cat > out.bin");
    ASSERT_EQ(0, run.status) << f[0] << ": " << run.err;
    EXPECT_EQ(input, Read("out.bin")) << f[0];
  }
}

TEST_F(RoundTrip, RedirectedStandardInputStartsWhereTheShellLeftIt) {
  Write("in.bin", MixedBytes(3000, 5));
  ASSERT_EQ(0, Tool("encode A85 in.bin enc.txt").status);
  // These ten bytes include characters that are valid in ASCII85, so a tool that went back to the
  // start of the file would decode different data.
  Bytes prefixed = {'s', 'k', 'i', 'p', ' ', 'm', 'e', '!', '!', '!'};
  const Bytes enc = Read("enc.txt");
  prefixed.insert(prefixed.end(), enc.begin(), enc.end());
  Write("prefixed.txt", prefixed);
  // dd reads exactly 10 bytes, leaving the shared file offset after them.
  const ToolRun run =
      Shell("{ dd bs=1 count=10 of=/dev/null 2>/dev/null; TOOL decode A85; } < prefixed.txt");
  ASSERT_EQ(0, run.status) << run.err;
  // This relies on MixedBytes giving the same bytes for the same arguments.
  EXPECT_EQ(MixedBytes(3000, 5), Bytes(run.out.begin(), run.out.end()));
}

// Filter names as a PDF dictionary holds them, with their slash.
TEST_F(RoundTrip, FilterNamesWithTheirSlash) {
  const Bytes input = MixedBytes(20000, 8);
  Write("in.bin", input);
  for (const auto& f : kFilters) {
    ASSERT_EQ(0, Tool(std::string("encode /") + f[1] + " in.bin enc.bin").status) << f[1];
    const ToolRun dec = Tool(std::string("decode /") + f[0] + " enc.bin out.bin");
    ASSERT_EQ(0, dec.status) << f[0] << ": " << dec.err;
    EXPECT_EQ(input, Read("out.bin")) << f[0];
  }
}

TEST_F(RoundTrip, ZlibUncompressesWhatFlateEncodeWrites) {
  const Bytes input = MixedBytes(100000, 6);
  Write("in.bin", input);
  // The empty string leaves the level to the tool, 0 stores without compression, and -1 is zlib's
  // own default. The trailing spaces separate the option from the file name.
  for (const char* level : {"", "--level=0 ", "--level=1 ", "--level=9 ", "--level=-1 "}) {
    const ToolRun run = Tool(std::string("encode Fl ") + level + "in.bin enc.fl");
    ASSERT_EQ(0, run.status) << level << run.err;
    const Bytes z = Read("enc.fl");
    // One byte more than needed, so output that is one byte too long is seen as a difference.
    Bytes back(input.size() + 1);
    uLongf size = back.size();
    ASSERT_EQ(Z_OK, uncompress(back.data(), &size, z.data(), z.size())) << level;
    back.resize(size);
    EXPECT_EQ(input, back) << level;
  }
}

TEST_F(RoundTrip, FlateDecodesWhatZlibCompresses) {
  const Bytes input = MixedBytes(100000, 7);
  uLongf size = compressBound(input.size());
  Bytes z(size);
  ASSERT_EQ(Z_OK, compress2(z.data(), &size, input.data(), input.size(), 9));
  // compress2 has set `size` to the real length; the rest of the worst-case buffer must not reach
  // the file.
  z.resize(size);
  Write("z.fl", z);
  const ToolRun run = Tool("decode FlateDecode z.fl out.bin");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(input, Read("out.bin"));
}

}  // namespace
}  // namespace pdfcodecs_test
