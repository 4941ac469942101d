#include "png_reference.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

using Demo = ToolTest;

TEST_F(Demo, EveryRoundTripIsOkAndEveryFilterHasRows) {
  const ToolRun run = Tool("demo");
  EXPECT_EQ(0, run.status) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.out.find("round trip"));
  for (const char* filter :
       {"ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode", "LZWDecode",
        "LZWDecode /Predictor 15", "FlateDecode", "FlateDecode /Predictor 15",
        "CCITTFaxDecode /K -1", "CCITTFaxDecode /K 0", "CCITTFaxDecode /K 4", "JBIG2Decode generic",
        "JBIG2Decode box", "JBIG2Decode symbol", "DCTDecode", "JPXDecode"}) {
    EXPECT_NE(std::string::npos, run.out.find(filter)) << filter;
  }
  for (const char* sample : {"text page", "photo RGB", "random", "repetitive"})
    EXPECT_NE(std::string::npos, run.out.find(sample)) << sample;
  EXPECT_EQ(std::string::npos, run.out.find("FAILED")) << run.out;
  // Header, 5 filters x 4 samples, the predictor on the two images of LZW and Flate, three
  // fax forms and three JBIG2 modes of the text page, DCT and JPX of the photo.
  EXPECT_EQ(1u + 20u + 4u + 3u + 3u + 2u, LineCount(run.out)) << run.out;
  // The lossy rows tell how near they come.
  for (const char* filter : {"\nDCTDecode ", "\nJPXDecode "}) {
    const size_t row = run.out.find(filter);
    ASSERT_NE(std::string::npos, row) << filter;
    const std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(std::string::npos, line.find("photo RGB")) << line;
    EXPECT_NE(std::string::npos, line.find("ok, PSNR ")) << line;
  }
}

TEST_F(Demo, WritesSampleAndDecodedImagesAsPng) {
  const ToolRun run = Tool("demo pictures");
  EXPECT_EQ(0, run.status) << run.err;
  for (const char* name :
       {"text-page.png", "photo-RGB.png", "photo-RGB-FlateDecode-Predictor-15-decoded.png",
        "text-page-RunLengthDecode-decoded.png"}) {
    PngFile png;
    ASSERT_TRUE(ParsePng(Read(std::string("pictures/") + name), &png)) << name;
    EXPECT_GT(png.width, 0u) << name;
  }
  PngFile page;
  ASSERT_TRUE(ParsePng(Read("pictures/text-page.png"), &page));
  EXPECT_EQ(1, page.bitDepth);
  EXPECT_EQ(1728u, page.width);
}

}  // namespace
}  // namespace pdfcodecs_test
