// JBIG2Decode: embedded streams with and without globals, PDF polarity, both row layouts,
// the stream contract on the page data and on the globals, memory failures, hostile sizes,
// and the pages of the public test files beside jbig2dec's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "jbig2/jbig2_manifest.h"
#include "jbig2/jbig2_writer.h"
#include "jbig2/jbig2dec_peer.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/filter_contract.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;

struct Decoded {
  int32_t code = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes out;
};

// Runs one decode on memory streams read from position 0. Empty globals are passed as a null
// stream, so a test that wants a real stream with length 0 has to make the call itself. The output
// is read back whatever the code, so tests can check that a failure wrote nothing.
Decoded Decode(const Bytes& data, const Bytes& globals = {}, int32_t padded = 0) {
  DSizedMemoryBlock in, g, out;
  Fill(in, data);
  Fill(g, globals);
  Decoded d;
  d.code = pdfcodecs::JBIG2Decode(&out, &in, 0, static_cast<int64_t>(data.size()),
                                  globals.empty() ? nullptr : &g, 0,
                                  static_cast<int64_t>(globals.size()), d.width, d.height, padded);
  d.out = Contents(out);
  return d;
}

// A page of page information only: white, or black with default pixel 1.
Bytes BlankPage(uint32_t width, uint32_t height, uint8_t flags = 0) {
  // One segment, number 1 on page 1, with no end of page after it; the filter is expected to give
  // out such a page all the same.
  return Stream(Organisation::kEmbedded, {PageInfo(1, 1, PageInfoData(width, height, flags))});
}

// JBIG2Decode as a filter of the common shape, without globals.
int32_t DecodeFilter(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  // The stream helpers want a plain (out, in, length, start) function, so the page size goes to
  // locals that are dropped, and start and length change places in the call.
  uint32_t w = 0, h = 0;
  return pdfcodecs::JBIG2Decode(out, in, start, length, nullptr, 0, 0, w, h, 0);
}

TEST(Jbig2DecodeTest, WritesPdfPolarityRowsUnpaddedOrWithTheStride) {
  struct Case {
    const char* what;
    uint8_t flags;
    int32_t padded;
    // 10 pixels take (10 + 7) / 8 = 2 bytes, and padding raises that to 4. The cases pass both 1
    // and 7 for padded, so any value but 0 is expected to ask for it.
    size_t rowBytes;
    uint8_t fill;
  };
  const Case cases[] = {
      {"white page, 2 bytes a row", 0x00, 0, 2, 0xFF},
      {"white page, padded to 4", 0x00, 1, 4, 0xFF},
      {"default pixel 1 is black: 0 bits", 0x04, 0, 2, 0x00},
      {"black page, padded", 0x04, 7, 4, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(BlankPage(10, 3, c.flags), {}, c.padded);
    ASSERT_EQ(pdfcodecs::kOk, d.code);
    EXPECT_EQ(10u, d.width);
    EXPECT_EQ(3u, d.height);
    ASSERT_EQ(3 * c.rowBytes, d.out.size());
    for (size_t y = 0; y < 3; ++y) {
      EXPECT_EQ(c.fill, d.out[y * c.rowBytes]);
      // Pixels 8 and 9 are the top two bits of the second byte. The six bits after them hold no
      // pixel, so the mask keeps them out of the comparison.
      EXPECT_EQ(c.fill & 0xC0, d.out[y * c.rowBytes + 1] & 0xC0) << "the last two pixels";
    }
  }
}

TEST(Jbig2DecodeTest, GlobalsComeBeforeThePageDataAndAnEmptyGlobalsStreamIsNone) {
  // A page whose page information sits in the globals is still found: both streams are one
  // sequence of segments.
  const Bytes globals = Stream(Organisation::kEmbedded, {Plain(1, 62, 0, {1, 2, 3})});
  // The page data numbers its segments on from the globals: 2 and 3 after 1.
  const Bytes page =
      Stream(Organisation::kEmbedded, {PageInfo(2, 1, PageInfoData(16, 2)), Plain(3, 49, 1)});
  const Decoded with = Decode(page, globals);
  ASSERT_EQ(pdfcodecs::kOk, with.code);
  // 16 x 2 pixels are two rows of 2 bytes, white as 0xFF. The type 62 segment in the globals must
  // leave the page as it is without them.
  EXPECT_EQ(Bytes(4, 0xFF), with.out);
  EXPECT_EQ(with.out, Decode(page).out);

  DSizedMemoryBlock in, g, out;
  Fill(in, page);
  Fill(g, globals);
  uint32_t w = 0, h = 0;
  // A stream is given here but with length 0, which the helper cannot express. The call must not
  // fail and must give the same page.
  EXPECT_EQ(pdfcodecs::kOk, pdfcodecs::JBIG2Decode(&out, &in, 0, page.size(), &g, 0, 0, w, h, 0));
  EXPECT_EQ(with.out, Contents(out));
}

TEST(Jbig2DecodeTest, DataWithoutAPageFailsAndWritesNothing) {
  const std::vector<Bytes> inputs = {
      {},
      Stream(Organisation::kEmbedded, {Plain(1, 62, 1, {1})}),
      BlankPage(0, 5),
      BlankPage(5, 0),
      // Striped with an unknown height but no end of stripe.
      Stream(Organisation::kEmbedded, {PageInfo(1, 1, PageInfoData(8, 0xFFFFFFFF, 0, 0x8010))}),
      // The first page is page 1: a page 2 alone is none.
      Stream(Organisation::kEmbedded, {PageInfo(1, 2, PageInfoData(8, 8))}),
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Decoded d = Decode(inputs[i]);
    // The empty input has to give the same code as the streams that hold segments but no usable
    // page; i tells which one did not.
    EXPECT_EQ(pdfcodecs::kErrDamaged, d.code) << i;
    EXPECT_TRUE(d.out.empty()) << i;
  }
}

TEST(Jbig2DecodeTest, StripedPageTakesItsHeightFromItsStripes) {
  // Height 0xFFFFFFFF stands for unknown, and 0x8040 for striped with at most 64 rows a stripe.
  // Each end of stripe names its last row, so rows 0 to 63 and 64 to 127 make 128, of one byte
  // each at width 8.
  const Bytes page =
      Stream(Organisation::kEmbedded, {PageInfo(1, 1, PageInfoData(8, 0xFFFFFFFF, 0, 0x8040)),
                                       EndOfStripe(2, 1, 63), EndOfStripe(3, 1, 127)});
  const Decoded d = Decode(page);
  ASSERT_EQ(pdfcodecs::kOk, d.code);
  EXPECT_EQ(128u, d.height);
  EXPECT_EQ(Bytes(128, 0xFF), d.out);
}

TEST(Jbig2DecodeTest, APageTooLargeForABitmapFailsWithoutTakingItsMemory) {
  struct Size {
    uint32_t width, height;
  };
  // Each size strains another limit: 2^32 pixels, which 32 bits cannot count; a width where adding
  // 7 to round up to bytes wraps in 32 bits; and rows of one byte, but almost 2^32 of them.
  for (const Size s : {Size{0x10000, 0x10000}, Size{0xFFFFFFFF, 2}, Size{3, 0xFFFFFFF0}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    // Taken before the call, so that the comparison at the end shows whether the refused page left
    // a library allocation behind.
    const int64_t live = pdfcodecs::MKLiveAllocations();
    const Decoded d = Decode(BlankPage(s.width, s.height));
    EXPECT_EQ(pdfcodecs::kErrDamaged, d.code);
    // The width is reported although the decode fails, so a caller can still see what the page
    // asked for.
    EXPECT_EQ(s.width, d.width);
    EXPECT_TRUE(d.out.empty());
    EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
  }
}

TEST(Jbig2DecodeTest, AGiantPageOfAPdfFailsAtOnce) {
  Bytes bomb;
  if (!ReadTestData("jbig2/pdf/pdfjs-bomb_giant.jb2e", &bomb)) GTEST_SKIP() << "no test file";
  const Decoded d = Decode(bomb);  // 100000 x 100000 pixels
  // At 12500 bytes a row the page would need 1.25 * 10^9 bytes.
  EXPECT_EQ(pdfcodecs::kErrDamaged, d.code);
  EXPECT_EQ(100000u, d.width);
  EXPECT_TRUE(d.out.empty());
}

TEST(Jbig2DecodeTest, KeepsTheStreamContractOnThePageData) {
  // The 20000 bytes of the type 62 segment draw nothing. They lengthen the input, so that a
  // failure can strike between the page information and the end of page.
  const Bytes page = Stream(
      Organisation::kEmbedded,
      {PageInfo(1, 1, PageInfoData(40, 700)), Plain(2, 62, 1, Bytes(20000, 7)), Plain(3, 49, 1)});
  ExpectStreamFailuresStop(DecodeFilter, page);
  ExpectShortInputEndOfData(DecodeFilter, page);
  // From a start inside the stream, as a PDF file holds it.
  Bytes placed(100, 0xEE);
  // 100 foreign bytes come first, so a decoder that ignored the start would meet 0xEE where a
  // segment header belongs.
  placed.insert(placed.end(), page.begin(), page.end());
  const JournalRun run = RunJournaled(DecodeFilter, placed, FailAt::kNothing, 0,
                                      static_cast<int32_t>(page.size()), 100);
  EXPECT_EQ(pdfcodecs::kOk, run.code);
  // 40 pixels are 5 bytes a row, so 700 rows give 3500 white bytes.
  EXPECT_EQ(Bytes(700 * 5, 0xFF), run.out);
}

TEST(Jbig2DecodeTest, AFailingGlobalsStreamEndsTheCallWithItsCode) {
  const Bytes globals = Stream(Organisation::kEmbedded, {Plain(1, 62, 0, Bytes(20000, 1))});
  const Bytes page = BlankPage(8, 2);
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    FailingStream in(page), g(globals), out;
    // Step 0 fails the seek and sets failReadAt to -1, an index no read has; steps 1 to 3 let the
    // seek pass and fail reads 0 to 2. Step 3 can fail only if the globals take at least three
    // reads, which is why they are this long.
    g.failSeek = step == 0 ? 0 : -1;
    g.failReadAt = step - 1;  // the first, second and third read
    uint32_t w = 0, h = 0;
    const int32_t code =
        pdfcodecs::JBIG2Decode(&out, &in, 0, page.size(), &g, 0, globals.size(), w, h, 0);
    EXPECT_EQ(pdfcodecs::kErrStreamIO, code);
    EXPECT_EQ(0, in.reads) << "the page data is not read after the globals failed";
    EXPECT_TRUE(out.written.empty());
  }
  // Globals shorter than their length: what they hold is fed, then their end of data.
  FailingStream in(page), g(globals), out;
  uint32_t w = 0, h = 0;
  // One byte more is asked for than the stream holds. That is an error even though the segment in
  // it is whole, and the page data again stays unread.
  EXPECT_EQ(pdfcodecs::kErrEndOfData,
            pdfcodecs::JBIG2Decode(&out, &in, 0, page.size(), &g, 0, globals.size() + 1, w, h, 0));
  EXPECT_EQ(0, in.reads);
}

// With n = 0, 1, ... allocations allowed: a failure, nothing written and nothing left
// behind, until the clean page. The work buffer's failure is a memory failure; one inside
// the codec is data that did not decode.
void ExpectMemoryFailuresClean(const Bytes& page, const Bytes& globals) {
  const Decoded clean = Decode(page, globals);
  ASSERT_EQ(pdfcodecs::kOk, clean.code);
  // The loop has no end condition of its own: it stops at the first success, and the assertion on
  // kSweepBound ends it if none comes.
  for (int64_t n = 0;; ++n) {
    ASSERT_LT(n, kSweepBound) << "no success";
    SCOPED_TRACE("allocations allowed: " + std::to_string(n));
    const int64_t live = pdfcodecs::MKLiveAllocations();
    // Each run gets new streams, since the run before has moved the positions and may have filled
    // the output.
    FailingStream in(page), g(globals), out;
    uint32_t w = 0, h = 0;
    const int32_t code = Limited(n)([&] {
      return pdfcodecs::JBIG2Decode(&out, &in, 0, page.size(), &g, 0, globals.size(), w, h, 0);
    });
    EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
    if (code == pdfcodecs::kOk) {
      // A success under a limit must equal the unlimited page, so a swallowed allocation failure
      // that cost pixels shows up here.
      EXPECT_EQ(clean.out, out.written);
      return;
    }
    EXPECT_TRUE(code == pdfcodecs::kErrNoMemory || code == pdfcodecs::kErrDamaged)
        << std::hex << code;
    EXPECT_TRUE(out.written.empty());
  }
}

TEST(Jbig2DecodeTest, EveryMemoryFailureIsReportedAndLeavesNothingBehind) {
  // This pair is built in place, so the sweep has something to run on even where the test files
  // are absent.
  ExpectMemoryFailuresClean(
      Stream(Organisation::kEmbedded, {PageInfo(2, 1, PageInfoData(33, 20)),
                                       Plain(3, 62, 1, Bytes(300, 2)), EndOfStripe(4, 1, 19)}),
      Stream(Organisation::kEmbedded, {Plain(1, 62, 0, Bytes(9000, 1))}));
  Bytes generic, globals, symbols;
  if (ReadTestData("jbig2/serenity/embedded/bitmap-customat-tpgdon.jb2e", &generic))
    ExpectMemoryFailuresClean(generic, {});
  if (ReadTestData("jbig2/pdf/serenity-jbig2-globals.jb2e", &symbols) &&
      ReadTestData("jbig2/pdf/serenity-jbig2-globals.globals.jb2e", &globals))
    ExpectMemoryFailuresClean(symbols, globals);
}

// ---- the public test files ----

// Rows of PDF polarity (0 black) as JBIG2 rows (1 black).
Bytes BlackIs1(Bytes rows, uint32_t width) {
  // Inverting also flips the bits after the last pixel, so PixelsOnly has to come after it to
  // clear them.
  for (uint8_t& b : rows) b = static_cast<uint8_t>(~b);
  return PixelsOnly(rows, width);
}

TEST(Jbig2DecodeFilesTest, EmbeddedTestFilesDecodeToTheirReferenceAndJbig2decsPage) {
  const std::vector<ManifestRow> rows = ReadManifest();
  if (rows.empty()) GTEST_SKIP() << "../shared/testdata/jbig2 is absent";
  int decoded = 0;
  for (const ManifestRow& row : rows) {
    if (row.form != "embedded" || !OnlyKindsDecoded(row.segments)) continue;
    SCOPED_TRACE(row.file);
    Bytes data, globals;
    ASSERT_TRUE(ReadTestData("jbig2/" + row.file, &data));
    // A dash in the manifest means no globals; the empty Bytes then reaches the filter as a null
    // stream.
    if (row.globals != "-") ASSERT_TRUE(ReadTestData("jbig2/" + row.globals, &globals));
    const Decoded ours = Decode(data, globals);
    ASSERT_EQ(pdfcodecs::kOk, ours.code);
    EXPECT_EQ(row.width, ours.width);
    EXPECT_EQ(row.height, ours.height);
    const Bytes pixels = BlackIs1(ours.out, ours.width);
    if (row.reference.rfind("sha256:", 0) != 0) {  // else only a digest of the page
      Bytes pbm, reference;
      uint32_t w = 0, h = 0;
      ASSERT_TRUE(ReadTestData("jbig2/" + row.reference, &pbm));
      ASSERT_TRUE(ReadPbm(pbm, &w, &h, &reference));
      // The reference is cut to its pixels too, so bits after a row's last pixel cannot cause a
      // difference.
      EXPECT_TRUE(PixelsOnly(reference, w) == pixels) << "not the reference page";
    }
    if (row.jbig2dec == "match") {
      const PeerPage peer =
          Jbig2decEmbeddedPage(data.data(), data.size(), globals.data(), globals.size());
      ASSERT_TRUE(peer.ok);
      EXPECT_TRUE(PixelsOnly(peer.rows, peer.width) == pixels) << "not jbig2dec's page";
    }
    // Counts the files that got past the ASSERTs. A failed ASSERT leaves the whole test, so the
    // total is printed only if none failed.
    ++decoded;
  }
  std::printf("%d embedded test files decoded\n", decoded);
}

}  // namespace
}  // namespace pdfcodecs_test
