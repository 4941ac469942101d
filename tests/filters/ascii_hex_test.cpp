#include <gtest/gtest.h>

#include "pdfcodecs/filters.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

struct HexCase {
  const char* input;
  Bytes expected;
};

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
  EXPECT_EQ(kErrEndOfData, ASCIIHEXDecode(&out, &in, 10, 0));

  FailingStream writeFails;
  writeFails.failWriteAt = 1;
  Fill(in, ToBytes("414243"));
  EXPECT_EQ(kErrStreamIO, ASCIIHEXDecode(&writeFails, &in, 6, 0));
  EXPECT_EQ(Bytes{0x41}, writeFails.written);
}

}  // namespace
