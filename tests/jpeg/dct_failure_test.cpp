// Failures of JPEG_Core and the DCT filters: every result code, libjpeg errors at every
// stage, hostile sizes, copies; nothing leaks (MK blocks here, libjpeg's own under ASan).
#include <gtest/gtest.h>

#include "dct_test_support.h"
#include "jpeg_test_files.h"

namespace {

using namespace pdfcodecs;
using namespace dcttest;

Bytes CjpegFile(uint32_t width, uint32_t height, uint32_t components, const std::string& options) {
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(width, height, components), options);
  return path.empty() ? Bytes{} : ReadAll(path);
}

// A stream whose Seek fails.
class UnseekableStream : public DSizedMemoryBlock {
 public:
  int64_t Seek(int32_t, int64_t) override { return StreamFailure(kErrStreamIO, 0); }
};

TEST(DctFailures, ResultCodes) {
  const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
  const Bytes jpeg = CjpegFile(16, 16, 3, "");
  ASSERT_FALSE(jpeg.empty());
  const int64_t live = MKLiveAllocations();
  Bytes out;

  EXPECT_EQ(DcdDecode(garbage, 0, &out), 0);
  EXPECT_EQ(DcdDecode({}, 1, &out), 0);
  EXPECT_EQ(DecodeImage(garbage, kJcsRGB, &out), kErrHeader);
  EXPECT_EQ(DecodeImage(jpeg, static_cast<JPEG_COLOR_SPACE>(9), &out), kErrArgument);
  EXPECT_EQ(DecodeImage(jpeg, kJcsCMYK, &out), kErrJpegDecode);  // no YCbCr->CMYK
  EXPECT_TRUE(out.empty());
  {
    MemoryCore core(garbage);
    uint32_t w, h, c, b;
    JPEG_COLOR_SPACE s;
    EXPECT_EQ(core.GetStreamInfo(nullptr, w, h, c, b, s), kErrHeader);
    EXPECT_EQ(core.ReadPageInfo(nullptr, nullptr, nullptr), kErrHeader);
    EXPECT_EQ(core.Decode(0, 0xFFFFFFFF), kErrHeader);
    EXPECT_EQ(core.DecodeChunck(0, 0, 0), kErrJpegDecode);
    EXPECT_EQ(core.FinishDecompress(), kDone);
  }
  {
    UnseekableStream in;
    DSizedMemoryBlock sink;
    uint32_t w, h, c, b;
    JPEG_COLOR_SPACE s;
    EXPECT_EQ(DCT_GetStreamInfo(&in, 0, w, h, c, b, s), kErrStreamIO);
    EXPECT_EQ(DCT_DecodeImage(&sink, &in, 0, kJcsRGB), kErrStreamIO);
    EXPECT_EQ(DCT_Encode(&sink, &in, 8, 8, 1, 75), kErrStreamIO);
    EXPECT_EQ(sink.GetSize(), 0);
  }
  // Encoding: sizes libjpeg refuses, too few rows, the data half of the pair alone.
  EXPECT_EQ(Encode(Bytes(64), 0, 8, true, 75, &out), kErrFormat);
  EXPECT_EQ(Encode(Bytes(64), 8, 0, true, 75, &out), kErrFormat);
  EXPECT_EQ(Encode(Bytes(64), 70000, 8, true, 75, &out), kErrFormat);
  EXPECT_EQ(Encode(Bytes(64), 0xFFFFFFFF, 0xFFFFFFFF, false, 75, &out), kErrFormat);
  EXPECT_EQ(Encode(Bytes(60), 8, 8, true, 75, &out), kErrEndOfData);
  {
    MemoryCore core;
    EXPECT_EQ(core.EncodeData(), kErrFormat);
    EXPECT_EQ(core.EncodeTables(1, 0, 0, 75), kDone);  // sizes are checked with the data
    EXPECT_EQ(core.EncodeData(), kErrFormat);
  }
  // Memory: the filters' codec object itself.
  MKSetAllocLimit(0);
  EXPECT_EQ(DcdDecode(jpeg, 0, &out), 0);
  EXPECT_EQ(DecodeImage(jpeg, kJcsRGB, &out), kErrNoMemory);
  MKSetAllocLimit(-1);
  EXPECT_EQ(MKLiveAllocations(), live);
}

// The data cut at many points and damaged at many places: every call returns, with a
// success only when a whole image came out; nothing leaks.
TEST(DctFailures, TruncatedAndCorruptStreams) {
  for (const char* options : {"-quality 90", "-progressive", "-restart 1 -sample 2x1"}) {
    SCOPED_TRACE(options);
    const Bytes jpeg = CjpegFile(40, 24, 3, options);
    ASSERT_FALSE(jpeg.empty());
    const size_t whole = 40 * 24 * 3;
    const int64_t live = MKLiveAllocations();
    for (size_t cut = 0; cut < jpeg.size(); cut += 7) {
      const Bytes part(jpeg.begin(), jpeg.begin() + cut);
      Bytes out;
      const int32_t image = DecodeImage(part, kJcsRGB, &out);
      ASSERT_TRUE(image == kDone || image == kErrHeader || image == kErrJpegDecode) << cut;
      if (image == kDone) {
        EXPECT_EQ(out.size(), whole);
      }
      const int32_t dcd = DcdDecode(part, 1, &out);
      if (dcd == 1) {
        EXPECT_EQ(out.size() % (40 * 3), 0u);
      }
      MemoryCore chunked(part);
      chunked.Decode(1, 5);
      chunked.Decode(0, 3);  // same stream, flag ignored once started
    }
    for (size_t at = 2; at < jpeg.size(); at += 3) {
      for (uint8_t value : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t(jpeg[at] ^ 0x5A)}) {
        Bytes damaged = jpeg;
        damaged[at] = value;
        Bytes out;
        const int32_t image = DecodeImage(damaged, kJcsGrayscale, &out);
        ASSERT_TRUE(image == kDone || image == kErrHeader || image == kErrJpegDecode);
        MemoryCore info(damaged);
        uint32_t w = 0, h = 0, c = 0, b = 0;
        JPEG_COLOR_SPACE s;
        if (image == kDone && info.GetStreamInfo(nullptr, w, h, c, b, s) == kOk) {
          EXPECT_EQ(out.size(), size_t{w} * h);
        }
        DcdDecode(damaged, 0, &out);
        MemoryCore chunks(damaged);
        chunks.ReadCommonTables();
        chunks.DecodeChunck(0, 0, 1);
      }
    }
    EXPECT_EQ(MKLiveAllocations(), live);
  }
}

// A header that claims 65500 x 65500 progressive: libjpeg's whole-image buffers exceed the
// memory cap and decoding fails at the start, before any buffer of that size exists.
TEST(DctFailures, HostileSizeFailsCleanly) {
  const Bytes small = CjpegFile(16, 16, 3, "-progressive");
  ASSERT_FALSE(small.empty());
  size_t sof = 2;
  while (sof + 9 < small.size() && !(small[sof] == 0xFF && small[sof + 1] == 0xC2)) ++sof;
  ASSERT_LT(sof + 9, small.size());
  const auto withSize = [&](uint8_t high, uint8_t low) {
    Bytes jpeg = small;
    for (size_t i : {sof + 5, sof + 7}) jpeg[i] = high, jpeg[i + 1] = low;
    return jpeg;
  };
  const Bytes huge = withSize(0xFF, 0xDC);  // 65500 x 65500
  Bytes out;
  uint32_t w = 0, h = 0, c = 0, b = 0;
  JPEG_COLOR_SPACE s;
  MemoryCore info(huge);
  EXPECT_EQ(info.GetStreamInfo(nullptr, w, h, c, b, s), kOk);
  EXPECT_EQ(w, 65500u);
  EXPECT_EQ(DecodeImage(huge, kJcsRGB, &out), kErrJpegDecode);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(DcdDecode(huge, 1, &out), 0);
  // 1024 x 1024 fits the default cap and not a lower one.
  const Bytes large = withSize(0x04, 0x00);
  MemoryCore fits(large);
  EXPECT_EQ(fits.Decode(1, 0xFFFFFFFF), kDone);
  EXPECT_EQ(fits.rowsReceived, 1024u);
  MemoryCore capped(large);
  capped.SetMemoryLimit(100000);
  EXPECT_EQ(capped.Decode(1, 0xFFFFFFFF), kErrJpegDecode);
  EXPECT_EQ(capped.rowsReceived, 0u);
}

// Copies start fresh: settings come along, libjpeg state does not; both can go on and be
// destroyed without sharing anything.
TEST(DctCore, CopiesStartFresh) {
  const Bytes jpeg = CjpegFile(24, 16, 1, "");
  ASSERT_FALSE(jpeg.empty());
  MemoryCore original(jpeg);
  original.SetResolution(200, 100);
  ASSERT_EQ(original.Decode(0, 4), kOk);  // mid-image, decompressor alive
  MemoryCore copy(original);
  copy.Rewind();
  copy.output.clear();
  EXPECT_EQ(copy.Bits(), 8u);
  EXPECT_EQ(copy.XResolution(), 1u);             // the stream's own (no JFIF unit) took over
  EXPECT_EQ(copy.Decode(0, 0xFFFFFFFF), kDone);  // its own read of the same bytes, from the start
  EXPECT_EQ(original.Decode(0, 0xFFFFFFFF), kDone);
  EXPECT_EQ(original.output.size(), 24u * 16);

  MemoryCore assigned;
  assigned.rows.assign(64, 3);
  ASSERT_EQ(assigned.EncodeTables(0, 8, 8, 50), kDone);  // compressor alive
  assigned = original;
  EXPECT_EQ(assigned.EncodeData(), kErrFormat);  // the compressor went with the assignment
}

}  // namespace
