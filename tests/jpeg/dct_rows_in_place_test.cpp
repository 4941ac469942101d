// Rows that stay where they lie in memory blocks: the stream core's bytes and positions are
// those of the same work through any other stream, and a subclass's callbacks still see
// every row.
#include <gtest/gtest.h>

#include "dct_test_support.h"
#include "jpeg_test_files.h"
#include "support/streams.h"

namespace {

using namespace pdfcodecs;
using namespace dcttest;
using pdfcodecs_test::FailingStream;

Bytes PixelsOf(const std::string& pnm) {
  Picture picture;
  ParsePnm(Bytes(pnm.begin(), pnm.end()), &picture);
  return picture.pixels;
}

Bytes TestJpeg(uint32_t components) {
  const std::string path = jpegtest::MakeJpeg(jpegtest::Picture(45, 21, components), "");
  return path.empty() ? Bytes{} : ReadAll(path);
}

// Writes a tag byte before every row it hands on.
class TaggingCore : public JPEG_StreamCore {
 public:
  using JPEG_StreamCore::JPEG_StreamCore;
  void DecoderGetData(unsigned char* data, uint32_t len) override {
    JPEG_StreamCore::DecoderGetData(&kTag, 1);
    JPEG_StreamCore::DecoderGetData(data, len);
  }
  static unsigned char kTag;
};
unsigned char TaggingCore::kTag = 0xA5;

// Into a block already holding bytes, from its middle: the rows overwrite and then grow it
// exactly as the same decode written to a plain stream, and the position follows.
TEST(DctRowsInPlace, DecodeIntoABlockAsIntoAnyStream) {
  for (uint32_t components : {1u, 3u}) {
    const Bytes jpeg = TestJpeg(components);
    ASSERT_FALSE(jpeg.empty()) << "cjpeg failed";
    for (int32_t flag : {0, 1}) {
      FailingStream plainIn(jpeg);
      FailingStream plainOut;
      ASSERT_EQ(DCDDecode(&plainOut, &plainIn, flag), 1);

      DSizedMemoryBlock in, out;
      in.Write(jpeg.data(), static_cast<int32_t>(jpeg.size()));
      in.Seek(kSeekSet, 0);
      const Bytes before(1000, 'Q');
      out.Write(before.data(), static_cast<int32_t>(before.size()));
      out.Seek(kSeekSet, 7);
      ASSERT_EQ(DCDDecode(&out, &in, flag), 1);
      Bytes expected(before.begin(), before.begin() + 7);
      expected.insert(expected.end(), plainOut.written.begin(), plainOut.written.end());
      if (expected.size() < before.size())
        expected.insert(expected.end(), before.begin() + expected.size(), before.end());
      EXPECT_EQ(Stream(out), expected) << components << " components, flag " << flag;
      EXPECT_EQ(out.GetPosition(), int64_t{7} + static_cast<int64_t>(plainOut.written.size()));
    }
  }
}

TEST(DctRowsInPlace, SubclassCallbacksSeeEveryRow) {
  const Bytes jpeg = TestJpeg(3);
  ASSERT_FALSE(jpeg.empty()) << "cjpeg failed";
  Bytes rows;
  ASSERT_EQ(DcdDecode(jpeg, 1, &rows), 1);
  DSizedMemoryBlock in, out;
  in.Write(jpeg.data(), static_cast<int32_t>(jpeg.size()));
  in.Seek(kSeekSet, 0);
  TaggingCore core(&out, &in);
  ASSERT_EQ(core.Decode(1, 0xFFFFFFFF), kDone);
  const size_t rowBytes = rows.size() / 21;
  Bytes expected;
  for (size_t y = 0; y < 21; ++y) {
    expected.push_back(TaggingCore::kTag);
    expected.insert(expected.end(), rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
  }
  EXPECT_EQ(Stream(out), expected);
}

// Rows taken where they lie in the input block: the same stream as rows read from a plain
// stream, the block's position after the last row; a block short of rows fails as a short
// plain stream does.
TEST(DctRowsInPlace, EncodeFromABlockAsFromAnyStream) {
  const Bytes rows = PixelsOf(jpegtest::Picture(45, 21, 3));
  FailingStream plainIn(rows);
  FailingStream plainOut;
  ASSERT_EQ(DCT_Encode(&plainOut, &plainIn, 45, 21, 0, 80), kDone);

  DSizedMemoryBlock in, out;
  in.Write(rows.data(), static_cast<int32_t>(rows.size()));
  ASSERT_EQ(DCT_Encode(&out, &in, 45, 21, 0, 80), kDone);
  EXPECT_EQ(Stream(out), plainOut.written);
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(rows.size()));

  const Bytes fewer(rows.begin(), rows.end() - 50);
  FailingStream shortPlain(fewer);
  FailingStream ignored;
  const int32_t plainResult = DCT_Encode(&ignored, &shortPlain, 45, 21, 0, 80);
  DSizedMemoryBlock shortBlock, out2;
  shortBlock.Write(fewer.data(), static_cast<int32_t>(fewer.size()));
  EXPECT_EQ(DCT_Encode(&out2, &shortBlock, 45, 21, 0, 80), plainResult);
  EXPECT_NE(plainResult, kDone);
}

}  // namespace
