/*
 * Checks the Ascii85 encoder and decoder against text from Python's base64 module, tables of edge
 * cases, and streams that fail on a chosen call. kPeerVectors serves both directions: the encoder
 * must produce its text and the decoder must turn that text back into the data. RunFilter gives a
 * result code and the output, while RunJournaled also records the reads and writes. Several
 * decoder tests place characters around the border of the 8192-byte chunks in which input is read.
 */
#include <gtest/gtest.h>

#include "filters/filter_harness.h"
#include "pdfcodecs/filters.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Deterministic bytes, also produced by the peer when the vectors below were made.
Bytes PatternBytes(size_t n) {
  // The result depends on the index alone, wrapped to a byte: i = 8 gives 584 + 11 + 5 = 600,
  // stored as 88. Changing the formula makes the 200-byte peer vector wrong.
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 73 + (i >> 3) * 11 + 5);
  return b;
}

std::string WithoutLineEnds(const Bytes& text) {
  std::string s;
  // CR and LF are not Ascii85 digits, so dropping them loses no data; the encoder breaks lines and
  // the peer text has no breaks.
  for (uint8_t c : text)
    if (c != '\r' && c != '\n') s += static_cast<char>(c);
  return s;
}

struct PeerVector {
  Bytes data;
  const char* encoded;  // Python's base64.a85encode(data, adobe=False)
};

// Tails of one, two and three bytes give two, three and four characters. Only a whole group of
// four zero bytes becomes "z"; a single zero byte stays "!!".
const PeerVector kPeerVectors[] = {
    {{}, ""},
    {ToBytes("A"), "5l"},
    {ToBytes("AB"), "5sb"},
    {ToBytes("ABC"), "5sdp"},
    {ToBytes("ABCD"), "5sdq,"},
    {{0}, "!!"},
    {{0, 0, 0, 0}, "z"},
    {{0, 0, 0, 0, 0}, "z!!"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
    {ToBytes("Hello, World!"), "87cURD_*#4DfTZ)+T"},
    {{0, 0, 0, 0, 1, 0, 0, 0, 0}, "z!<<*\"!!"},
    {PatternBytes(200),
     R"peer("\tEB.<<$'=J>"9I)QRsX7SQ0cPU)jr^W(',&=Ra;4?MrFhS)WV!U'ia:VUNpHXS`)e?)E8sA$VDRTU;S`VSM_$X,2n2Z*D'O@U)6]BP:B<_1uQJX*1\cYWkkq[V(%9B+b4GD&s@&`]YO4YUjZi!7Pi[],a##CWF21ERW=eb4=Ls[,NXS"c4gE^XEs%&:+/pG);;Oc`!J]\X2V=$9me/`/)pd'ed-ZHTt99e6ZHG^.kT'%eQbnaZbnN)<H)peer"},
};

TEST(Ascii85Encode, MatchesPeer) {
  for (size_t i = 0; i < sizeof kPeerVectors / sizeof kPeerVectors[0]; ++i) {
    const FilterRun run = RunFilter(ascii85_encode, kPeerVectors[i].data);
    EXPECT_EQ(kOk, run.code) << "case " << i;
    EXPECT_EQ(std::string(kPeerVectors[i].encoded) + "~>", WithoutLineEnds(run.out))
        << "case " << i;
  }
}

TEST(Ascii85Decode, MatchesPeer) {
  for (size_t i = 0; i < sizeof kPeerVectors / sizeof kPeerVectors[0]; ++i) {
    const FilterRun run = RunFilter(ASCII85Decode, std::string(kPeerVectors[i].encoded) + "~>");
    EXPECT_EQ(kOk, run.code) << "case " << i;
    EXPECT_EQ(kPeerVectors[i].data, run.out) << "case " << i;
  }
}

TEST(Ascii85Encode, LineLayout) {
  // 9 groups of 5 characters reach 45 and end a line; "z" groups make shorter steps.
  const std::string nine = WithoutLineEnds(RunFilter(ascii85_encode, PatternBytes(36)).out);
  // 36 pattern bytes make 9 groups, so 45 characters; 40 make 50. The text kept here still ends in
  // "~>", which is why substr(45) below carries the last group and the mark together.
  const std::string ten = WithoutLineEnds(RunFilter(ascii85_encode, PatternBytes(40)).out);
  struct Case {
    Bytes input;
    std::string expected;
  } cases[] = {
      {{}, "~>\r\n"},
      {{0, 0, 0, 0}, "z~>\r\n"},
      {{0x41}, "5l~>\r\n"},
      {PatternBytes(36), nine.substr(0, 45) + "\r\n~>\r\n"},
      {PatternBytes(40), ten.substr(0, 45) + "\r\n" + ten.substr(45) + "\r\n"},
      {Bytes(4 * 45, 0), std::string(45, 'z') + "\r\n~>\r\n"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const FilterRun run = RunFilter(ascii85_encode, cases[i].input);
    EXPECT_EQ(kOk, run.code) << "case " << i;
    EXPECT_EQ(cases[i].expected, ToString(run.out)) << "case " << i;
  }

  // 44 "z" then a full group: the line is 49 characters long when it is written.
  Bytes mixed(4 * 44, 0);
  mixed.insert(mixed.end(), {1, 2, 3, 4, 5});
  const std::string text = ToString(RunFilter(ascii85_encode, mixed).out);
  EXPECT_EQ(49u, text.find("\r\n"));

  // Lines of long random input hold 45 to 49 characters.
  const std::string big = ToString(RunFilter(ascii85_encode, RandomBytes(5000, 7)).out);
  size_t from = 0;
  // The final line, which holds the mark and may be short, is left out: its line end sits at size
  // - 2, so end + 4 passes the size.
  for (size_t end; (end = big.find("\r\n", from)) != std::string::npos && end + 4 < big.size();
       from = end + 2) {
    EXPECT_GE(end - from, 45u);
    EXPECT_LE(end - from, 49u);
  }
}

TEST(Ascii85Encode, NonPositiveLengthWritesOnlyTheMarker) {
  for (int32_t length : {0, -1}) {
    DSizedMemoryBlock in, out;
    // The stream holds four bytes, so the empty result comes from the length argument alone.
    Fill(in, ToBytes("abcd"));
    EXPECT_EQ(kOk, ascii85_encode(&out, &in, length, 0));
    EXPECT_EQ("~>\r\n", ToString(Contents(out)));
  }
}

TEST(Ascii85Encode, ReadsOneBytePerReadAndFailsCleanly) {
  const JournalRun run = RunJournaled(ascii85_encode, RandomBytes(30, 8));
  EXPECT_EQ(30, CountOps(run.journal, 'r'));
  for (const auto& e : run.journal) {
    if (e.op == 'r') {
      EXPECT_EQ(1, e.size);
    }
  }
  ExpectStreamFailuresStop(ascii85_encode, RandomBytes(70, 9));
  ExpectShortInputEndOfData(ascii85_encode, RandomBytes(10, 10));
  ExpectNoAllocation(ascii85_encode, RandomBytes(70, 11));
}

// The expected bytes count even with an error code, as output written before the error stays.
struct DecodeCase {
  Bytes input;
  int32_t code;
  Bytes expected;
};

// A digit is the character minus 33, modulo 256. For "5sdq~>" the digits 20, 82, 67, 80 and the
// fill 223 make 0x41424418, and four characters keep three bytes: "ABD". Filling with 84 would
// make 0x4142438D and so "ABC".
TEST(Ascii85Decode, Table) {
  const DecodeCase cases[] = {
      {ToBytes("5l~>"), kOk, {0x41}},
      {ToBytes("z~>"), kOk, {0, 0, 0, 0}},
      {ToBytes("~>"), kOk, {}},
      {ToBytes("~"), kOk, {}},
      {ToBytes("5l"), kErrEndOfData, {0x41, 0x12, 0x0D, 0xD4}},  // NUL fill, then no marker
      {ToBytes("5sdq,"), kErrEndOfData, ToBytes("ABCD")},
      {ToBytes("5sdq,z"), kErrEndOfData, {'A', 'B', 'C', 'D', 0, 0, 0, 0}},
      {ToBytes(" \t5s\r\ndq\f,  ~>"), kOk, ToBytes("ABCD")},
      {ToBytes("5\n s\rb~>"), kOk, ToBytes("AB")},
      {ToBytes("5s~>"), kOk, {0x41}},            // the mark at position 2
      {ToBytes("5sb~>"), kOk, ToBytes("AB")},    // position 3
      {ToBytes("5sdp~>"), kOk, ToBytes("ABC")},  // position 4
      // Completed with 223 and zeros, not 84s: a non-canonical last group differs.
      {ToBytes("5sdq~>"), kOk, ToBytes("ABD")},
      {ToBytes("5~>"), kOk, {}},             // position 1: nothing
      {ToBytes("5l~>5sdq,"), kOk, {0x41}},   // nothing read past the group
      {ToBytes("5l~ignored"), kOk, {0x41}},  // ">" is not checked
      {ToBytes("zz~>"), kOk, Bytes(8, 0)},
      {ToBytes("5zdq,~>"), kOk, {0x41, 0x83, 0xDB, 0xBF}},  // "z" inside a group is a digit
      {ToBytes("uuuuu~>"), kOk, {0x08, 0x78, 0x0E, 0xC4}},  // beyond 2^32: wraps
      {Bytes{0, 0, 0, 0, 0, '~', '>'}, kOk, {0xBE, 0x1A, 0x27, 0x33}},  // NUL is digit 223
      {ToBytes("\x80\xFF\x01{|~>"), kOk, {0x2F, 0xCE, 0x5F, 0x52}},     // no validation
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const FilterRun run = RunFilter(ASCII85Decode, cases[i].input);
    EXPECT_EQ(cases[i].code, run.code) << "case " << i;
    EXPECT_EQ(cases[i].expected, run.out) << "case " << i;
  }
}

TEST(Ascii85Decode, WritesOneGroupPerWrite) {
  const JournalRun run = RunJournaled(ASCII85Decode, ToBytes("5sdq,z5sdq~>"));
  EXPECT_EQ(kOk, run.code);
  std::vector<int64_t> writes;
  for (const auto& e : run.journal)
    if (e.op == 'w') writes.push_back(e.size);
  EXPECT_EQ((std::vector<int64_t>{4, 4, 3}), writes);
}

// The stream holds a complete text, but length 0 hides its mark, and a text without the mark ends
// with kErrEndOfData.
TEST(Ascii85Decode, ZeroLengthIsEndOfData) {
  DSizedMemoryBlock in, out;
  Fill(in, ToBytes("z~>"));
  EXPECT_EQ(kErrEndOfData, ASCII85Decode(&out, &in, 0, 0));
  EXPECT_EQ(0, out.GetSize());
}

// Two groups and the mark, the first chunk of 8192 bytes ending `cut` characters into the
// first group.
Bytes TextCutAt(size_t cut) {
  // White space is skipped, so the padding only sets the position. With cut 1, 8191 spaces put the
  // "5" in the last place of the first chunk.
  Bytes text(8192 - cut, ' ');
  text.insert(text.end(), {'5', 's', 'd', 'q', ','});
  text.insert(text.end(), {'5', 's', 'd', 'q', ',', '~', '>'});
  return text;
}

TEST(Ascii85Decode, ReadFailingInsideAGroupEndsTheGroup) {
  // The second chunk's read fails: the cut group is completed with NUL bytes and written,
  // then the read's code comes back.
  const struct {
    size_t cut;
    Bytes expected;
  } cases[] = {
      {0, ToBytes("")},
      {1, {0x46, 0x7C, 0xEE, 0xD8}},  // "5" and four NUL
      {2, {0x41, 0x53, 0xA6, 0x4F}},
      {3, {0x41, 0x42, 0x73, 0x93}},
      {4, {0x41, 0x42, 0x44, 0x18}},
  };
  for (const auto& c : cases) {
    // Failure index 1 is the second read. With cut 4 the value is 0x41424418, as for "5sdq~>" in
    // the table, but here all four bytes are written because no mark shortens the group.
    const JournalRun run = RunJournaled(ASCII85Decode, TextCutAt(c.cut), FailAt::kRead, 1);
    EXPECT_EQ(kErrStreamIO, run.code) << "cut " << c.cut;
    EXPECT_EQ(c.expected, run.out) << "cut " << c.cut;
  }
}

TEST(Ascii85Decode, ReadFailingAfterTheMarkEndsNormally) {
  // 8189 spaces and "5l~" fill the first chunk, leaving only ">" for the read that fails. The
  // group already ends at "~".
  Bytes text(8192 - 3, ' ');
  text.insert(text.end(), {'5', 'l', '~', '>'});
  const JournalRun run = RunJournaled(ASCII85Decode, text, FailAt::kRead, 1);
  EXPECT_EQ(kOk, run.code);
  EXPECT_EQ(Bytes{0x41}, run.out);
}

TEST(Ascii85Decode, FailuresAcrossChunks) {
  const FilterRun encoded = RunFilter(ascii85_encode, RandomBytes(16000, 12));
  // 16000 bytes need about 20000 characters; the check makes sure that the input reaches into a
  // third chunk.
  ASSERT_GT(encoded.out.size(), 2u * 8192);
  ExpectStreamFailuresStop(ASCII85Decode, encoded.out, 1);
  ExpectShortInputEndOfData(ASCII85Decode, ToBytes("5sdq,5sdq,~>"));
  ExpectAllocFailuresClean(ASCII85Decode, encoded.out);
}

TEST(Ascii85, RoundTrips) {
  ExpectRoundTrips(ascii85_encode, ASCII85Decode);
}

}  // namespace
