/*
 * Checks the ASCII hex decoder and encoder through tables, in-memory streams and streams that fail
 * on a chosen call. The decoder tests fix how white space, a missing mark, an odd digit count and
 * chunk borders are treated. The encoder tests fix the line layout, which HexLine rebuilds on its
 * own, and the one-byte reads.
 */
#include <gtest/gtest.h>

#include "filters/filter_harness.h"
#include "pdfcodecs/filters.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// The length passed is strlen of the input, so a NUL cannot be tried here and has its own test.
struct HexCase {
  const char* input;
  Bytes expected;
};

// A lone last digit becomes the high half of a byte, so "7>" gives 0x70. The mark may be missing,
// "G" is accepted and adds nothing to the byte, and what follows ">" is ignored.
TEST(AsciiHexDecode, DecodesTable) {
  const HexCase cases[] = {
      {"48656C6C6F>", ToBytes("Hello")},
      {"48 65\r\n6c6 C\t6f>", ToBytes("Hello")},
      {"4>", {0x40}},
      {"4", {0x40}},
      {"7>junk", {0x70}},
      {"G1>", {0x01}},
      {">41", {}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    DSizedMemoryBlock in, out;
    Fill(in, ToBytes(cases[i].input));
    EXPECT_EQ(kOk, ASCIIHEXDecode(&out, &in, static_cast<int32_t>(strlen(cases[i].input)), 0))
        << "case " << i;
    EXPECT_EQ(cases[i].expected, Contents(out)) << "case " << i;
  }
}

TEST(AsciiHexDecode, NulIsDigitZero) {
  DSizedMemoryBlock in, out;
  Fill(in, Bytes{'1', 0, '>'});
  EXPECT_EQ(kOk, ASCIIHEXDecode(&out, &in, 3, 0));
  EXPECT_EQ(Bytes{0x10}, Contents(out));
}

TEST(AsciiHexDecode, ZeroLengthWritesNothing) {
  DSizedMemoryBlock in, out;
  Fill(in, ToBytes("41"));
  // Unlike in ASCII85Decode, a length of 0 is a success, since no mark is required.
  EXPECT_EQ(kOk, ASCIIHEXDecode(&out, &in, 0, 0));
  EXPECT_EQ(0, out.GetSize());
}

TEST(AsciiHexDecode, StreamFailuresPassThrough) {
  FailingStream seekFails(ToBytes("41>"));
  seekFails.failSeek = 0;
  DSizedMemoryBlock out;
  EXPECT_EQ(kErrStreamIO, ASCIIHEXDecode(&out, &seekFails, 3, 0));
  EXPECT_EQ(0, out.GetSize());

  DSizedMemoryBlock in;
  Fill(in, ToBytes("4142"));
  // The length promises 10 characters but the stream has 4, and no mark ends the text earlier.
  EXPECT_EQ(kErrEndOfData, ASCIIHEXDecode(&out, &in, 10, 0));

  FailingStream writeFails;
  writeFails.failWriteAt = 1;
  Fill(in, ToBytes("414243"));
  EXPECT_EQ(kErrStreamIO, ASCIIHEXDecode(&writeFails, &in, 6, 0));
  EXPECT_EQ(Bytes{0x41}, writeFails.written);
}

}  // namespace

namespace {

struct HexEncodeCase {
  Bytes input;
  std::string expected;
};

std::string HexLine(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  // Each byte takes three characters, 0x4A giving "4A ", so 16 bytes make 48.
  for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15], ' '};
  return s;
}

TEST(AsciiHexEncode, LineLayout) {
  const Bytes sixteen = RandomBytes(16, 1);
  Bytes seventeen = sixteen;
  seventeen.push_back(0xA5);
  Bytes thirtyTwo = sixteen;
  thirtyTwo.insert(thirtyTwo.end(), sixteen.begin(), sixteen.end());
  const std::string full = HexLine(sixteen);
  // The line end takes the place of the sixteenth byte's space, hence 47 of the 48 characters. It
  // comes only when another byte follows, so exactly 16 bytes stay on one line with the mark.
  const std::string broken = full.substr(0, 47) + "\r\n";
  const HexEncodeCase cases[] = {
      {{}, ">\r\n"},
      {{0x4A, 0x6B, 0x0C}, "4A 6B 0C >\r\n"},
      {{0x00, 0xFF}, "00 FF >\r\n"},
      {sixteen, full + ">\r\n"},
      {seventeen, broken + "A5 >\r\n"},
      {thirtyTwo, broken + full + ">\r\n"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const FilterRun run = RunFilter(asciihex_encode, cases[i].input);
    EXPECT_EQ(kOk, run.code) << "case " << i;
    EXPECT_EQ(cases[i].expected, ToString(run.out)) << "case " << i;
  }
}

TEST(AsciiHexEncode, ReadsOneBytePerRead) {
  const JournalRun run = RunJournaled(asciihex_encode, RandomBytes(40, 2));
  EXPECT_EQ(kOk, run.code);
  EXPECT_EQ(40, CountOps(run.journal, 'r'));
  for (const auto& e : run.journal) {
    if (e.op == 'r') {
      EXPECT_EQ(1, e.size);
    }
  }
}

TEST(AsciiHexEncode, NegativeLengthIsEmpty) {
  DSizedMemoryBlock in, out;
  Fill(in, ToBytes("abc"));
  EXPECT_EQ(kOk, asciihex_encode(&out, &in, -5, 0));
  EXPECT_EQ(">\r\n", ToString(Contents(out)));
}

TEST(AsciiHexEncode, StartPositionAndStreamFailures) {
  DSizedMemoryBlock in, out;
  Fill(in, ToBytes("xxAB"));
  // The last two arguments are the length and the start position, so "xx" is passed over.
  EXPECT_EQ(kOk, asciihex_encode(&out, &in, 2, 2));
  EXPECT_EQ("41 42 >\r\n", ToString(Contents(out)));

  ExpectStreamFailuresStop(asciihex_encode, RandomBytes(40, 3));
  ExpectShortInputEndOfData(asciihex_encode, RandomBytes(20, 4));
  ExpectNoAllocation(asciihex_encode, RandomBytes(40, 5));
}

TEST(AsciiHexDecode, FailuresAcrossChunks) {
  // Three chunks of 8192 characters, so reads fail between and after output.
  const FilterRun encoded = RunFilter(asciihex_encode, RandomBytes(8000, 6));
  // 8000 bytes fill 500 lines: 499 of 49 characters with their line ends, and a last one of 51
  // with its mark, 24502 in all.
  ASSERT_GT(encoded.out.size(), 2u * 8192);
  ExpectStreamFailuresStop(ASCIIHEXDecode, encoded.out);
  ExpectShortInputEndOfData(ASCIIHEXDecode, ToBytes("414243"));
  ExpectAllocFailuresClean(ASCIIHEXDecode, encoded.out);
}

TEST(AsciiHexDecode, DigitHeldAcrossChunkBoundary) {
  // The pair's first digit ends one chunk and its second starts the next.
  Bytes text(8191, ' ');
  // Index 8191 is the last of the first chunk. If the held digit were lost, "1" would stand alone
  // and give 0x10.
  text.push_back('4');
  text.push_back('1');
  text.push_back('>');
  EXPECT_EQ(Bytes{0x41}, RunFilter(ASCIIHEXDecode, text).out);
}

TEST(AsciiHex, RoundTrips) {
  ExpectRoundTrips(asciihex_encode, ASCIIHEXDecode);
}

}  // namespace
