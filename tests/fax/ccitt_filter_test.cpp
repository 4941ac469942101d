// The CCITT filter functions between streams.
#include <gtest/gtest.h>

#include "fax/fax_pages.h"
#include "pdfcodecs/fax.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSizedMemoryBlock;

// The filter's code goes out through `result` and is not asserted here, so a test can look at
// failing runs as well. Rows 0 stands for the page's own height; another value lets a caller ask
// for more rows than the input holds. The end code is requested on each call.
Bytes Encode(const FaxPage& p, int32_t k, int32_t* result, int32_t eol = 0, int32_t align = 0,
             uint32_t rows = 0) {
  DSizedMemoryBlock in, out;
  Fill(in, p.rows);
  out.Create(0, 0);
  *result = pdfcodecs::Compress_CCITT(&out, &in, p.width, rows ? rows : p.height, k, eol, align, 1);
  return Contents(out);
}

// Length -2 is a sentinel for everything from `start` to the end, so 60 coded bytes with start 2
// give 58. Other lengths, 0 and negative ones included, reach the filter unchanged. Rows is passed
// as 0 with EndOfBlock 1, so the caller never tells the decoder the height.
Bytes Decode(const Bytes& coded, uint32_t width, int32_t k, int32_t* result, int64_t start = 0,
             int64_t length = -2, int32_t eol = 0, int32_t align = 0) {
  DSizedMemoryBlock in, out;
  Fill(in, coded);
  out.Create(0, 0);
  if (length == -2) length = static_cast<int64_t>(coded.size()) - start;
  *result = pdfcodecs::Decompress_CCITT_2(&out, &in, start, length, k, eol, align,
                                          static_cast<int32_t>(width), 0, 1, 0);
  return Contents(out);
}

TEST(CcittFilter, RoundTripsLargerThanTheOutputArea) {
  const FaxPage page = TextPage(2480, 400, 300);
  // At one bit a pixel a row of 2480 takes 310 bytes, so 400 rows make 124,000, well above the
  // 49,152 asked for. A smaller page could pass without the output being written in several
  // pieces.
  ASSERT_GT(page.rows.size(), 16384u * 3);
  for (int32_t k : {-1, 0, 1}) {
    for (int32_t eol : {0, 1}) {
      int32_t r = -1;
      // `eol` is given twice, for the EOL and the alignment argument, so both are on or both are
      // off.
      const Bytes coded = Encode(page, k, &r, eol, eol);
      ASSERT_EQ(r, 0);
      EXPECT_EQ(PixelsOnly(Decode(coded, page.width, k, &r, 0, -2, eol, eol), page.width),
                page.rows)
          << "K " << k << " EOL " << eol;
      EXPECT_EQ(r, 0);
    }
  }
  // The whole-stream form reads from 0 to the end.
  int32_t r = -1;
  const Bytes coded = Encode(page, -1, &r);
  DSizedMemoryBlock in, out;
  Fill(in, coded);
  out.Create(0, 0);
  EXPECT_EQ(pdfcodecs::Decompress_CCITT(&out, &in, -1, 0, 0, page.width, 0, 1, 0), 0);
  EXPECT_EQ(PixelsOnly(Contents(out), page.width), page.rows);
}

TEST(CcittFilter, RangesAndEnds) {
  // 64 pixels fill 8 whole bytes, so the 20 rows are 160 bytes with no pad bits.
  const FaxPage page = StressPage(64, 20);
  int32_t r = -1;
  Bytes coded = Encode(page, -1, &r);
  ASSERT_EQ(r, 0);
  // Length 0 or negative writes nothing.
  EXPECT_TRUE(Decode(coded, 64, -1, &r, 0, 0).empty());
  EXPECT_EQ(r, 0);
  // Any negative length but -2 would do, since the helper turns -2 into the rest of the stream.
  EXPECT_TRUE(Decode(coded, 64, -1, &r, 0, -5).empty());
  EXPECT_EQ(r, 0);
  // Garbage after EOFB is not decoded; a start position skips leading bytes.
  Bytes framed = {0xAA, 0xBB};
  framed.insert(framed.end(), coded.begin(), coded.end());
  framed.insert(framed.end(), 50, 0x00);
  // The length defaults to all bytes after the first two, so the 50 zero bytes are within the
  // range and only the end code can stop the decoder before them.
  EXPECT_EQ(PixelsOnly(Decode(framed, 64, -1, &r, 2), 64), page.rows);
  EXPECT_EQ(r, 0);
  // More than the stream holds: the read's end-of-data code.
  Decode(coded, 64, -1, &r, 0, static_cast<int64_t>(coded.size()) + 1);
  EXPECT_EQ(r, pdfcodecs::kErrEndOfData);
  // Rows beyond the input fail the encoder, which then writes nothing.
  DSizedMemoryBlock in, out;
  Fill(in, page.rows);
  out.Create(0, 0);
  // 21 rows need 168 bytes and the input has 160, so the last row can't be filled.
  EXPECT_EQ(pdfcodecs::Compress_CCITT(&out, &in, 64, 21, -1, 0, 0, 1),
            pdfcodecs::kErrCodecUnfinished);
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(pdfcodecs::Compress_CCITT(&out, &in, 0, 1, -1, 0, 0, 1), pdfcodecs::kErrArgument);
}

// Without EndOfBlock, Rows ends the image, as PDF defines the key; with EndOfBlock the
// decoder goes on to the end code or the end of the data.
TEST(CcittFilter, RowsEndTheImageWithoutEndOfBlock) {
  const FaxPage page = TextPage(300, 40, 200);
  for (int32_t k : {-1, 0, 3}) {
    DSizedMemoryBlock raw, coded;
    Fill(raw, page.rows);
    coded.Create(0, 0);
    // Coded with EndOfBlock 0, so the stream carries no end code and a decoder that ignores Rows
    // stops only where the data ends.
    ASSERT_EQ(pdfcodecs::Compress_CCITT(&coded, &raw, page.width, page.height, k, 0, 0, 0), 0);
    const struct {
      int32_t rows, endOfBlock;
      // Rows 10 gives 10 rows alone but all 40 with EndOfBlock set; Rows 0 sets no limit, and 41
      // can't give more than the 40 coded.
      uint32_t expected;
    } cases[] = {{10, 0, 10}, {10, 1, 40}, {0, 0, 40}, {39, 0, 39}, {41, 0, 40}, {1, 0, 1}};
    for (const auto& c : cases) {
      DSizedMemoryBlock out;
      out.Create(0, 0);
      EXPECT_EQ(
          pdfcodecs::Decompress_CCITT(&out, &coded, k, 0, 0, page.width, c.rows, c.endOfBlock, 0),
          0);
      const Bytes rows = Contents(out);
      EXPECT_EQ(PixelsOnly(rows, page.width),
                Bytes(page.rows.begin(), page.rows.begin() + c.expected * page.Stride()))
          << "K " << k << " Rows " << c.rows << " EndOfBlock " << c.endOfBlock;
    }
  }
}

TEST(CcittFilter, StreamFailuresAreReturned) {
  const FaxPage page = TextPage(1728, 200, 200);
  int32_t r = -1;
  const Bytes coded = Encode(page, 0, &r);
  const struct {
    int64_t seek, read, write;
  } cases[] = {{0, -1, -1}, {-1, 0, -1}, {-1, -1, 0}, {-1, 1, -1}, {-1, -1, 1}};
  for (const auto& c : cases) {
    FailingStream in(coded), out;
    in.failSeek = c.seek;
    in.failReadAt = c.read;
    out.failWriteAt = c.write;
    // The coded page is one chunk: no second read.
    const int32_t got = pdfcodecs::Decompress_CCITT_2(
        &out, &in, 0, static_cast<int64_t>(coded.size()), 0, 0, 0, 1728, 0, 0, 0);
    // Read 1 is the one case expected to succeed here, while the encoder below must fail on it:
    // its raw input is large enough to need a second read.
    EXPECT_EQ(got, c.read == 1 ? 0 : pdfcodecs::kErrStreamIO) << c.seek << c.read << c.write;
    FailingStream raw(page.rows), sink;
    raw.failSeek = c.seek;
    raw.failReadAt = c.read;
    sink.failWriteAt = c.write;
    if (c.write == 1) continue;  // the coded page fits one output area
    EXPECT_EQ(pdfcodecs::Compress_CCITT(&sink, &raw, 1728, 200, 0, 0, 0, 1),
              pdfcodecs::kErrStreamIO)
        << c.seek << c.read << c.write;
  }
}

TEST(CcittFilter, AllocationFailuresFreeEverything) {
  const FaxPage page = StressPage(3000, 6);
  int32_t r = -1;
  const Bytes coded = Encode(page, -1, &r);
  for (int64_t n = 0; n < 8; ++n) {
    // Counted before the limit and compared after the inner block, once the helpers' streams are
    // gone and the limit is lifted, so any difference is memory a failed run kept.
    const int64_t live = pdfcodecs::MKLiveAllocations();
    int32_t dec = 0, enc = 0;
    {
      ScopedAllocLimit limit(n);
      Decode(coded, page.width, -1, &dec);
      Encode(page, -1, &enc);
    }
    EXPECT_EQ(pdfcodecs::MKLiveAllocations(), live) << n;
    // The output stream's own allocations fail with its code.
    for (int32_t got : {dec, enc})
      EXPECT_TRUE(got == 0 || got == pdfcodecs::kErrNoMemoryF4 || got == pdfcodecs::kErrNoMemory)
          << n << " " << got;
    // With no allocation granted the decoder can't start, so its code is exact; for larger limits
    // success is allowed too.
    if (n == 0) {
      EXPECT_EQ(dec, pdfcodecs::kErrNoMemoryF4);
    }
  }
}

}  // namespace
}  // namespace pdfcodecs_test
