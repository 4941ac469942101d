// FILTER as a chain (A85,Fl): against single-filter runs, against qpdf reading the same
// stream in a PDF, options routed to the filter that takes them, and what passes between
// the filters kept out of memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

struct ChainCase {
  const char* chain;       // as the command line takes it
  const char* singles;     // the same filters, one `encode` each, in the order they run
  const char* keys;        // options of the chain
  const char* decodeKeys;  // where decoding takes fewer
  const char* pdfFilter;
  const char* pdfParms;
};

// Rows are whole rows of 15 bytes (Colors 3 x Columns 5) for the predictor cases.
const ChainCase kChains[] = {
    {"A85,Fl", "Fl --Predictor=12 --Colors=3 --Columns=5|A85",
     "--Predictor=12 --Colors=3 --Columns=5", nullptr, "[/ASCII85Decode /FlateDecode]",
     "[null << /Predictor 12 /Colors 3 /Columns 5 >>]"},
    {"[/AHx /RL]", "RL|AHx", "", nullptr, "[/ASCIIHexDecode /RunLengthDecode]", "null"},
    {"AHx,LZW", "LZW --EarlyChange=0|AHx", "--EarlyChange=0", nullptr,
     "[/ASCIIHexDecode /LZWDecode]", "[null << /EarlyChange 0 >>]"},
    {"Fl,Fl", "Fl --Predictor=15 --Columns=15|Fl --level=1",
     "--1.level=1 --2.Predictor=15 --2.Columns=15", "--2.Predictor=15 --2.Columns=15",
     "[/FlateDecode /FlateDecode]", "[null << /Predictor 15 /Columns 15 >>]"},
    {"A85 RL Fl", "Fl|RL|A85", "", nullptr, "[/ASCII85Decode /RunLengthDecode /FlateDecode]",
     "null"},
};

class FilterChain : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Write("in.bin", MixedBytes(15 * 4000, 11));
  }

  // The single filters of `singles` ("Fl --level=1|A85") piped one into the next.
  std::string SinglesPipe(const std::string& singles) const {
    std::string pipe = "cat in.bin";
    for (size_t at = 0; at <= singles.size();) {
      size_t bar = singles.find('|', at);
      if (bar == std::string::npos) bar = singles.size();
      pipe += " | TOOL encode " + singles.substr(at, bar - at);
      at = bar + 1;
    }
    return pipe;
  }

  // A PDF holding `data` as object 3's stream with the given /Filter and /DecodeParms.
  void WritePdf(const std::string& name, const Bytes& data, const std::string& filter,
                const std::string& parms) const {
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "<< /Length " + std::to_string(data.size()) + " /Filter " + filter + " /DecodeParms " +
            parms + " >>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream",
    };
    std::string pdf = "%PDF-1.7\n", xref;
    for (size_t i = 0; i < 3; ++i) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
      xref += line;
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t at = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n" + xref +
           "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    Write(name, Bytes(pdf.begin(), pdf.end()));
  }
};

TEST_F(FilterChain, EncodesAsTheSingleFiltersInReverseAndDecodesBack) {
  for (const ChainCase& c : kChains) {
    const std::string chain = std::string("'") + c.chain + "' " + c.keys;
    const std::string back =
        std::string("'") + c.chain + "' " + (c.decodeKeys ? c.decodeKeys : c.keys);
    const ToolRun enc = Tool("encode " + chain + " in.bin chain.bin");
    ASSERT_EQ(0, enc.status) << c.chain << ": " << enc.err;
    ASSERT_EQ(0, Shell(SinglesPipe(c.singles) + " > singles.bin").status) << c.singles;
    EXPECT_EQ(Read("singles.bin"), Read("chain.bin")) << c.chain;
    const ToolRun dec = Tool("decode " + back + " chain.bin out.bin");
    ASSERT_EQ(0, dec.status) << c.chain << ": " << dec.err;
    EXPECT_EQ(Read("in.bin"), Read("out.bin")) << c.chain;
    // Through pipes as well: standard input, and standard output.
    const ToolRun piped = Shell("cat chain.bin | TOOL decode " + back + " | cat > piped.bin");
    ASSERT_EQ(0, piped.status) << c.chain << ": " << piped.err;
    EXPECT_EQ(Read("in.bin"), Read("piped.bin")) << c.chain;
  }
}

// qpdf reads the stream a chain encoded, with its /Filter array and /DecodeParms, and
// gives back the input; its raw bytes decode back with the same chain.
TEST_F(FilterChain, QpdfDecodesWhatTheChainEncodes) {
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is absent";
  for (const ChainCase& c : kChains) {
    const std::string chain = std::string("'") + c.chain + "' " + c.keys;
    const std::string back =
        std::string("'") + c.chain + "' " + (c.decodeKeys ? c.decodeKeys : c.keys);
    ASSERT_EQ(0, Tool("encode " + chain + " in.bin chain.bin").status) << c.chain;
    WritePdf("s.pdf", Read("chain.bin"), c.pdfFilter, c.pdfParms);
    const ToolRun peer = Shell("qpdf --show-object=3 --filtered-stream-data s.pdf > peer.bin");
    ASSERT_EQ(0, peer.status) << c.chain << ": " << peer.err;
    EXPECT_EQ(Read("in.bin"), Read("peer.bin")) << c.chain;
    ASSERT_EQ(0, Shell("qpdf --show-object=3 --raw-stream-data s.pdf > raw.bin").status);
    const ToolRun ours = Tool("decode " + back + " raw.bin out.bin");
    ASSERT_EQ(0, ours.status) << c.chain << ": " << ours.err;
    EXPECT_EQ(Read("in.bin"), Read("out.bin")) << c.chain;
  }
}

// A stream qpdf itself wrote: its cross-reference stream, Flate with PNG predictor rows.
TEST_F(FilterChain, DecodesAStreamQpdfWrote) {
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is absent";
  ASSERT_EQ(0, Shell("qpdf --empty --object-streams=generate e.pdf").status);
  const ToolRun dict = Shell("qpdf --show-object=4 e.pdf");
  ASSERT_NE(std::string::npos, dict.out.find("/DecodeParms << /Columns 3 /Predictor 12 >>"))
      << dict.out;
  ASSERT_EQ(0, Shell("qpdf --show-object=4 --raw-stream-data e.pdf > raw.bin && "
                     "qpdf --show-object=4 --filtered-stream-data e.pdf > peer.bin")
                   .status);
  const ToolRun ours = Tool("decode /FlateDecode --Predictor=12 --Columns=3 raw.bin out.bin");
  ASSERT_EQ(0, ours.status) << ours.err;
  EXPECT_EQ(Read("peer.bin"), Read("out.bin"));
}

// Each filter of the chain that fails hands on what it wrote before the failure; the run
// fails naming that filter.
TEST_F(FilterChain, AFailureNamesItsFilterAndKeepsWhatFollowsFromIt) {
  ASSERT_EQ(0, Tool("encode A85,RL in.bin a85.txt").status);
  Bytes text = Read("a85.txt");
  text.resize(text.size() / 2);
  text.insert(text.end(), {1, 1});  // no base-85 digits
  Write("bad.txt", text);
  const ToolRun run = Tool("decode A85,RL bad.txt out.bin");
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(1u, LineCount(run.err)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("decode: ASCII85Decode (filter 1 of 2) failed"))
      << run.err;
  const Bytes out = Read("out.bin"), in = Read("in.bin");
  ASSERT_GT(out.size(), 1000u);
  ASSERT_LT(out.size(), in.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
}

TEST_F(FilterChain, OptionsGoToTheFilterThatTakesThem) {
  const struct {
    const char* args;
    const char* mentions;
  } cases[] = {
      {"decode LZW,Fl --Predictor=12 in.bin out.bin",
       "'Predictor' is taken by filters 1 (LZWDecode) and 2 (FlateDecode) of the chain; give "
       "--1.Predictor=... to pick one"},
      {"decode A85,Fl --3.Predictor=12 in.bin out.bin", "names filter 3 of a chain of 2"},
      {"decode A85,Fl --0.Predictor=12 in.bin out.bin", "names filter 0 of a chain of 2"},
      {"decode A85,Fl --1.Predictor=12 in.bin out.bin",
       "'Predictor' does not apply to ASCII85Decode (filter 1 of 2)"},
      {"decode A85,AHx --Columns=3 in.bin out.bin",
       "'Columns' does not apply to ASCII85Decode,ASCIIHexDecode"},
      {"decode Fl,A85 --format=png in.bin out.bin",
       "'format' does not apply to ASCII85Decode, the last filter of the chain"},
      {"decode Fl,Fl --1.format=png --Predictor=12 in.bin out.bin",
       "'format' applies to the last filter of the chain only"},
      {"decode A85,Fl --Predictor=12 --2.Predictor=12 in.bin out.bin", "given twice"},
      {"decode A85,Fl --format=png in.bin out.bin",
       "FlateDecode (filter 2 of 2): --format=png needs --Predictor"},
      {"decode A85,Fl --2.Predictr=12 in.bin out.bin", "did you mean --Predictor?"},
      {"encode A85,Fl --level=99 in.bin out.bin", "'99' of option key 'level'"},
      {"decode A85,Flate in.bin out.bin", "unknown filter 'Flate'"},
      {"decode '[ ]' in.bin out.bin", "no filter named in '[ ]'"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(2, run.status) << c.args << "\n" << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.mentions)) << c.args << "\n" << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << c.args;
    EXPECT_FALSE(Exists("out.bin")) << c.args;
  }
  // --format goes to the last filter: the picture of the rows Flate reconstructs.
  ASSERT_EQ(0, Tool("encode A85,Fl --Predictor=12 --Colors=3 --Columns=5 in.bin enc.bin").status);
  const ToolRun png = Tool(
      "decode A85,Fl --Predictor=12 --Colors=3 --Columns=5 --format=pnm "
      "enc.bin out.ppm");
  ASSERT_EQ(0, png.status) << png.err;
  const Bytes ppm = Read("out.ppm"), in = Read("in.bin");
  const std::string header = "P6\n5 4000\n255\n";
  ASSERT_EQ(header.size() + in.size(), ppm.size());
  EXPECT_TRUE(std::equal(in.begin(), in.end(), ppm.begin() + header.size()));
}

// 32 MiB of zeros as hex is 64 MiB between the two filters: held in a temporary file in
// $TMPDIR, not in memory (where it alone would pass the bound), and gone at the end.
TEST_F(FilterChain, WhatPassesBetweenFiltersIsNotHeldInMemory) {
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "/usr/bin/time is absent";
  ASSERT_EQ(0, Shell("head -c 33554432 /dev/zero | TOOL encode Fl,AHx > big.fl").status);
  const ToolRun run = Shell(
      "mkdir spool && TMPDIR=spool /usr/bin/time -f %M -o rss.txt TOOL decode Fl,AHx big.fl | "
      "wc -c");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("33554432\n", run.out);
  const int64_t kilobytes = PeakKilobytes("rss.txt");
  ASSERT_GT(kilobytes, 0);
  EXPECT_LT(kilobytes, 64 * 1024) << "peak resident kilobytes";
  EXPECT_EQ("", Shell("ls -A spool").out) << "the temporary file is unlinked at once";
  // Where no temporary file can be made, the run fails saying so.
  const ToolRun nodir = Shell("TMPDIR=nodir TOOL decode Fl,AHx big.fl out.bin");
  EXPECT_EQ(1, nodir.status);
  EXPECT_NE(std::string::npos, nodir.err.find("cannot make a temporary file in 'nodir'"))
      << nodir.err;
}

}  // namespace
}  // namespace pdfcodecs_test
