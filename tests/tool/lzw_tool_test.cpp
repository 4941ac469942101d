/*
 * Runs the tool's LZW encoder and decoder against each other through files. One case decodes with
 * the same and with the opposite early-change setting; the other adds row prediction and an empty
 * input. The exit status is asserted before a round-tripped output is compared, so a failed run
 * ends the test there.
 */
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

using LzwTool = ToolTest;

TEST_F(LzwTool, EarlyChangeOnBothSides) {
  const Bytes input = MixedBytes(90000, 5);
  Write("in.bin", input);
  for (const char* early : {"0", "1"}) {
    const std::string key = std::string("--EarlyChange=") + early;
    ASSERT_EQ(0, Tool("encode LZW " + key + " in.bin enc.bin").status) << early;
    const ToolRun dec = Tool("decode LZW " + key + " enc.bin out.bin");
    ASSERT_EQ(0, dec.status) << early << dec.err;
    EXPECT_EQ(input, Read("out.bin")) << early;
    // Read with the other setting the codes widen at the wrong place.
    const std::string other = std::string("--EarlyChange=") + (early[0] == '0' ? "1" : "0");
    // The status is left unchecked, since misread codes need not end in an error; what counts is
    // that the output differs.
    Tool("decode LZW " + other + " enc.bin wrong.bin");
    EXPECT_NE(input, Read("wrong.bin")) << early;
  }
  // Early change is the default.
  ASSERT_EQ(0, Tool("encode LZW in.bin default.bin").status);
  ASSERT_EQ(0, Tool("encode LZW --EarlyChange=1 in.bin enc.bin").status);
  EXPECT_EQ(Read("enc.bin"), Read("default.bin"));
}

TEST_F(LzwTool, PredictorRowsAndEmptyInput) {
  const Bytes input = MixedBytes(3 * 50 * 40, 6);  // 40 rows of 50 RGB pixels
  Write("in.bin", input);
  const std::string keys = "--Predictor=15 --Colors=3 --Columns=50";
  ASSERT_EQ(0, Tool("encode LZW " + keys + " in.bin enc.bin").status);
  ASSERT_EQ(0, Tool("decode LZW " + keys + " enc.bin out.bin").status);
  EXPECT_EQ(input, Read("out.bin"));

  Write("empty.bin", {});
  ASSERT_EQ(0, Tool("encode LZW empty.bin enc.bin").status);
  // The 9-bit codes 256 and 257 make the 18 bits 10000000 01000000 01, and six zero bits fill the
  // third byte to 0x40.
  EXPECT_EQ((Bytes{0x80, 0x40, 0x40}), Read("enc.bin"));  // clear, end and a zero code
  ASSERT_EQ(0, Tool("decode LZW enc.bin out.bin").status);
  EXPECT_TRUE(Read("out.bin").empty());
}

}  // namespace
}  // namespace pdfcodecs_test
