// JPEG_Core encoding and DCT_Encode beside cjpeg, djpeg and libjpeg.
#include <gtest/gtest.h>

#include "dct_test_support.h"
#include "jpeg_test_files.h"

namespace {

using namespace pdfcodecs;
using namespace dcttest;

Bytes PixelsOf(const std::string& pnm) {
  Picture picture;
  ParsePnm(Bytes(pnm.begin(), pnm.end()), &picture);
  return picture.pixels;
}

// DCT_Encode writes the very stream cjpeg writes with the same quality: baseline, libjpeg's
// default tables scaled to the quality, 4:2:0 YCbCr for colour.
TEST(DctEncode, SameStreamAsCjpeg) {
  struct Case {
    uint32_t width, height, components;
    uint8_t quality;
  };
  for (const Case& c : {Case{8, 8, 1, 75}, Case{67, 45, 3, 75}, Case{1, 1, 3, 50},
                        Case{300, 17, 1, 100}, Case{33, 90, 3, 10}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string pnm = jpegtest::Picture(c.width, c.height, c.components);
    const std::string path =
        jpegtest::MakeJpeg(pnm, "-baseline -quality " + std::to_string(c.quality) +
                                    (c.components == 1 ? " -grayscale" : ""));
    ASSERT_FALSE(path.empty());
    const Bytes rows = PixelsOf(pnm);
    Bytes ours;
    ASSERT_EQ(Encode(rows, c.width, c.height, c.components == 1, c.quality, &ours), kDone);
    EXPECT_EQ(ours, ReadAll(path));
    Picture decoded;
    ASSERT_TRUE(Djpeg(WriteTemp(ours, ".jpg"), "-pnm", &decoded));
    EXPECT_EQ(decoded.components, c.components);
  }
}

// 8 x 8 grey at quality 75 reads exactly 64 bytes; the stream goes out in 4,096-byte blocks
// and a last partial block.
TEST(DctEncode, ReadsRowsWritesBlocks) {
  MemoryCore core;
  core.rows.assign(64, 128);
  ASSERT_EQ(core.Encode(0, 8, 8, 75), kDone);
  ASSERT_FALSE(core.writeSizes.empty());
  Bytes decoded;
  uint32_t n = 0;
  ASSERT_TRUE(LibjpegDecode(core.output, JCS_GRAYSCALE, &decoded, &n));
  EXPECT_EQ(decoded, Bytes(64, 128));

  MemoryCore big;
  const std::string pnm = jpegtest::Picture(256, 256, 3);
  big.rows = PixelsOf(pnm);
  ASSERT_EQ(big.Encode(1, 256, 256, 95), kDone);
  ASSERT_GT(big.writeSizes.size(), 2u);
  for (size_t i = 0; i + 1 < big.writeSizes.size(); ++i) EXPECT_EQ(big.writeSizes[i], 4096u);
  EXPECT_LE(big.writeSizes.back(), 4096u);
}

// A resolution above 1 x 1 is written as dots per inch.
TEST(DctEncode, WritesResolution) {
  MemoryCore core;
  core.rows.assign(16 * 16, 7);
  core.SetResolution(300, 150);
  ASSERT_EQ(core.Encode(0, 16, 16, 80), kDone);
  MemoryCore reader(core.output);
  ASSERT_EQ(reader.ReadPageInfo(nullptr, nullptr, nullptr), kDone);
  EXPECT_EQ(reader.XResolution(), 300u);
  EXPECT_EQ(reader.YResolution(), 150u);
}

// A tables-only stream and abbreviated image streams, decoded by the chunked form: each
// image gives the pixels djpeg gives for the complete stream of the same rows.
TEST(DctTablesAndData, RoundTripThroughChunkedDecode) {
  const uint32_t width = 41, height = 23;
  const Bytes first = PixelsOf(jpegtest::Picture(width, height, 3));
  MemoryCore encoder;
  ASSERT_EQ(encoder.EncodeTables(1, width, height, 60), kDone);
  const Bytes tables = encoder.output;
  encoder.output.clear();
  encoder.rows = first;
  ASSERT_EQ(encoder.EncodeData(), kDone);
  const Bytes image1 = encoder.output;
  EXPECT_EQ(encoder.EncodeData(), kErrFormat);  // the pair is used up

  MemoryCore full;
  full.rows = first;
  ASSERT_EQ(full.Encode(1, width, height, 60), kDone);
  Picture reference;
  ASSERT_TRUE(Djpeg(WriteTemp(full.output, ".jpg"), "-pnm", &reference));
  EXPECT_LT(image1.size(), full.output.size());  // no tables in the image stream

  MemoryCore decoder(tables);
  decoder.AddInput(image1);
  EXPECT_EQ(decoder.ReadCommonTables(), kDone);
  EXPECT_EQ(decoder.DecodeChunck(0, 0, 0), kDone);  // the tables
  EXPECT_TRUE(decoder.output.empty());
  EXPECT_EQ(decoder.DecodeChunck(0, 0, 0), kDone);
  EXPECT_EQ(decoder.output, reference.pixels);
  // Flag 1 keeps YCbCr and stores it reversed.
  decoder.output.clear();
  decoder.AddInput(image1);
  EXPECT_EQ(decoder.DecodeChunck(0, 0, 1), kDone);
  Bytes ycc;
  uint32_t n = 0;
  ASSERT_TRUE(LibjpegDecode(full.output, JCS_YCbCr, &ycc, &n));
  EXPECT_EQ(decoder.output, Reversed3(ycc));
  EXPECT_EQ(decoder.FinishDecompress(), kDone);
}

// bits 12 without 12-bit samples in this build: libjpeg refuses the precision.
TEST(DctEncode, TwelveBitsNeedTheTwelveBitLibrary) {
  if (JPEG_Core::Supports12Bit()) GTEST_SKIP() << "12-bit build";
  MemoryCore core;
  core.rows.assign(64, 1);
  core.SetBits(12);
  EXPECT_EQ(core.Encode(0, 8, 8, 75), kErrFormat);
  EXPECT_EQ(core.Bits(), 12u);
}

}  // namespace
