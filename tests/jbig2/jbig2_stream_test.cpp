// The JBIG2 stream layer: segment headers of every form, both file organisations and the
// embedded form pumped in pieces of every size, pages, stripes, composition of regions,
// references, copies, bad input and memory failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jbig2/generic_region_end.h"
#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2/jbig2_test_region.h"
#include "jbig2/jbig2_writer.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/push_driver.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;
using pdfcodecs::Jbig2DecoderState;
using pdfcodecs::Jbig2Page;
using pdfcodecs::Jbig2SegmentHeader;

// Sequential and random access streams share mode 0, because their file header says which they
// are. The embedded form has no header and must be announced.
uint32_t ModeOf(Organisation org) {
  return org == Organisation::kEmbedded ? DJbig2Codec::kEmbeddedStream : 0;
}

// Pumps `in` in pieces of `chunk` bytes; the last result, or the first negative one.
int32_t PumpInPieces(DJbig2Codec& codec, const Bytes& in, size_t chunk) {
  // A result above 0 does not stop the pumping, so bytes after the end of a random access file are
  // still handed over. `chunk` must not be 0.
  int32_t result = 0;
  for (size_t at = 0; at < in.size(); at += chunk) {
    const size_t n = std::min(chunk, in.size() - at);
    Bytes piece(in.begin() + at, in.begin() + at + n);  // a block of its own
    result = codec.PumpData(piece.data(), static_cast<uint32_t>(n));
    if (result < 0) return result;
  }
  return result;
}

// The same for a decoder state used directly, for the tests that look at its segments. The loop
// condition stops it at the first negative result.
int32_t PumpInPieces(Jbig2DecoderState& state, const Bytes& in, size_t chunk) {
  int32_t result = 0;
  for (size_t at = 0; at < in.size() && result >= 0; at += chunk) {
    const size_t n = std::min(chunk, in.size() - at);
    Bytes piece(in.begin() + at, in.begin() + at + n);
    result = state.Pump(piece.data(), n);
  }
  return result;
}

// The shift binds tighter than the `&`, so the pixel's bit is moved to the bottom and then masked.
bool Pixel(const uint8_t* data, uint32_t stride, uint32_t x, uint32_t y) {
  return data[size_t{y} * stride + x / 8] >> (7 - x % 8) & 1;
}

// The page's pixels as text rows ('#' black), for readable failures.
std::string PageText(DJbig2Codec& codec, uint32_t index) {
  // A page without information or data gives a text that no picture can equal, so a comparison
  // fails with a readable reason.
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  const uint8_t* data = codec.GetPageData(index);
  if (codec.GetPageInfo(index, w, h, xr, yr) != 0 || !data) return "(no page)";
  std::string text;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x)
      text += Pixel(data, pdfcodecs::Jbig2Stride(w), x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

// Must give the same form as PageText, with a newline after each row including the last.
std::string UniformPage(uint32_t w, uint32_t h, char c) {
  std::string text;
  for (uint32_t y = 0; y < h; ++y) text += std::string(w, c) + '\n';
  return text;
}

// ---- segment headers ----

struct HeaderCase {
  const char* what;
  TestSegment segment;
  size_t size;  // of the header
};

// The data is always 3 bytes, so the length field has a known value. The long page number has four
// different bytes, which makes a wrong byte order show.
TestSegment WithRefs(uint32_t number, std::vector<uint32_t> refs, bool longPage = false) {
  TestSegment s = Plain(number, 62, longPage ? 0x01020304u : 7, {1, 2, 3});
  s.referred = std::move(refs);
  s.longPage = longPage;
  return s;
}

TEST(Jbig2SegmentHeaderTest, EveryFormReadsItsFieldsAndWaitsForTheWhole) {
  TestSegment unknown = Plain(9, 38, 1);
  unknown.unknownLength = true;
  TestSegment forcedLong = WithRefs(12, {1, 2});
  forcedLong.longReferred = true;
  // A header is number (4), flags (1), reference count and retention, the references, page (1 or
  // 4) and data length (4). Three short references give 4 + 1 + 1 + 3 + 1 + 4 = 14. A reference's
  // width follows from the segment's own number, not from the one it refers to.
  const std::vector<HeaderCase> cases = {
      {"no referred segments", Plain(1, 48, 1), 11},
      {"three short-form references", WithRefs(20, {3, 4, 5}), 14},
      {"four short-form references", WithRefs(20, {3, 4, 5, 6}), 15},
      // Five need the long form: 4 bytes and one retention byte after the flags.
      {"five references, long form", WithRefs(20, {1, 2, 3, 4, 5}), 5 + 5 + 5 + 1 + 4},
      {"nine references, two retention bytes", WithRefs(20, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       5 + 6 + 9 + 1 + 4},
      {"long form for two", forcedLong, 5 + 5 + 2 + 1 + 4},
      {"segment 256 has 1-byte numbers", WithRefs(256, {255, 1}), 13},
      {"segment 300 has 2-byte numbers", WithRefs(300, {299, 1}), 15},
      {"segment 65536 has 2-byte numbers", WithRefs(65536, {65535}), 13},
      {"segment 70000 has 4-byte numbers", WithRefs(70000, {69999, 1}), 19},
      {"4-byte page association", WithRefs(5, {1}, true), 15},
      {"unknown data length", unknown, 11},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = SegmentHeader(c.segment);
    ASSERT_EQ(c.size, bytes.size());
    // Every proper prefix, the empty one included, must give 0, meaning that more bytes are
    // needed, and not an error: pumping in small pieces depends on it.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      Jbig2SegmentHeader header;
      EXPECT_EQ(0, pdfcodecs::ParseSegmentHeader(bytes.data(), cut, &header)) << cut;
    }
    Bytes more = bytes;
    more.push_back(0xAB);  // a following byte is not part of it
    Jbig2SegmentHeader header;
    ASSERT_EQ(static_cast<int64_t>(c.size),
              pdfcodecs::ParseSegmentHeader(more.data(), more.size(), &header));
    EXPECT_EQ(c.segment.number, header.number);
    EXPECT_EQ(c.segment.type, header.type());
    EXPECT_EQ(c.segment.page, header.page);
    // 0xFFFFFFFF in the length field stands for an unknown data length; any other value is the
    // length itself.
    EXPECT_EQ(c.segment.unknownLength ? 0xFFFFFFFFu : c.segment.data.size(), header.dataLength);
    EXPECT_EQ(c.segment.referred,
              std::vector<uint32_t>(header.referred.begin(), header.referred.end()));
  }
}

// ---- organisations, pieces, pages ----

std::vector<TestSegment> TwoPages() {
  // 37 and 10 pixels are not whole bytes, so padding is in play on both pages. The end of file
  // segment belongs to no page, hence page 0, and closes the header list that random access puts
  // in front of all data.
  return {PageInfo(1, 1, PageInfoData(37, 5, 0x04, 0, 300, 200)),  // default pixel 1
          Plain(2, 49, 1),
          PageInfo(3, 2, PageInfoData(10, 3)),
          Plain(4, 62, 2, {0xDE, 0xAD}),  // an extension: kept, no effect
          Plain(5, 49, 2),
          Plain(6, 51, 0)};
}

TEST(Jbig2StreamTest, EveryOrganisationInEveryPieceSizeGivesThePages) {
  for (Organisation org :
       {Organisation::kSequential, Organisation::kRandomAccess, Organisation::kEmbedded}) {
    const Bytes in = Stream(org, TwoPages());
    for (size_t chunk : EverySize(in.size())) {
      SCOPED_TRACE("organisation " + std::to_string(static_cast<int>(org)) + " pieces " +
                   std::to_string(chunk));
      DJbig2Codec codec;
      ASSERT_EQ(0, codec.InitDecoder(ModeOf(org), nullptr, nullptr, nullptr, nullptr));
      // Random access knows from its header list when the last data byte is in and reports 1. The
      // other two give 0 even here, after an end of file segment.
      EXPECT_EQ(org == Organisation::kRandomAccess ? 1 : 0, PumpInPieces(codec, in, chunk));
      EXPECT_EQ(2u, codec.GetPagesCount());  // before PreDecode too
      ASSERT_EQ(0, codec.PreDecode());
      EXPECT_EQ(2u, codec.GetPagesCount());
      uint32_t w = 0, h = 0, xr = 0, yr = 0;
      ASSERT_EQ(0, codec.GetPageInfo(0, w, h, xr, yr));
      EXPECT_EQ(37u, w);
      EXPECT_EQ(5u, h);
      EXPECT_EQ(300u, xr);
      EXPECT_EQ(200u, yr);
      ASSERT_EQ(0, codec.DecodePage(0));
      EXPECT_EQ(UniformPage(37, 5, '#'), PageText(codec, 0));
      ASSERT_EQ(0, codec.DecodePage(1));
      EXPECT_EQ(UniformPage(10, 3, '.'), PageText(codec, 1));
      // Past the last page the three calls differ: the information gives kErrNoPage, decoding
      // gives 0 without doing anything, and the data is null.
      EXPECT_EQ(pdfcodecs::kErrNoPage, codec.GetPageInfo(2, w, h, xr, yr));
      EXPECT_EQ(0, codec.DecodePage(2));  // no such page
      EXPECT_EQ(nullptr, codec.GetPageData(2));
    }
  }
}

TEST(Jbig2StreamTest, FileHeaderForms) {
  const Bytes body = Stream(Organisation::kEmbedded, {PageInfo(1, 1, PageInfoData(3, 2))});
  struct Case {
    Bytes header;
    int32_t result;
  };
  Bytes notJbig2 = FileHeader(true);
  // One wrong byte in the file's ID is enough for the stream to be refused.
  notJbig2[3] = '3';
  const std::vector<Case> cases = {
      {FileHeader(true, true, 1), 0},
      {FileHeader(true, false), 0},             // page count unknown: 9 bytes
      {FileHeader(true, true, 0xFFFFFFFF), 0},  // a page count reserves nothing
      {notJbig2, -1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Bytes in = cases[i].header;
    in.insert(in.end(), body.begin(), body.end());
    // A byte at a time the header arrives in parts and must be collected first; as one piece it
    // comes together with the segments after it.
    for (size_t chunk : {size_t{1}, in.size()}) {
      DJbig2Codec codec;
      ASSERT_EQ(0, codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr));
      EXPECT_EQ(cases[i].result, PumpInPieces(codec, in, chunk));
      if (cases[i].result < 0) {
        // After a bad header more data cannot revive the codec, and none of the segments that
        // followed has become a page.
        const uint8_t more[1] = {0};
        EXPECT_EQ(-1, codec.PumpData(more, 1));  // a failure stays
        EXPECT_EQ(0u, codec.GetPagesCount());
        continue;
      }
      ASSERT_EQ(0, codec.PreDecode());
      uint32_t w = 0, h = 0, xr = 0, yr = 0;
      ASSERT_EQ(0, codec.GetPageInfo(0, w, h, xr, yr));
      EXPECT_EQ(3u, w);
    }
  }
  // The embedded form needs no header, the file form one.
  DJbig2Codec embedded, file;
  ASSERT_EQ(0,
            embedded.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(0, file.InitDecoder(0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, PumpInPieces(embedded, body, body.size()));
  // Without the embedded mode the first bytes of the page information segment are read as a file
  // ID and refused.
  EXPECT_EQ(-1, PumpInPieces(file, body, body.size()));
}

TEST(Jbig2StreamTest, RandomAccessTakesNothingAfterItsLastSegment) {
  Bytes in = Stream(Organisation::kRandomAccess, TwoPages());
  // Every segment is complete when these three bytes come one by one. They must neither turn the
  // result 1 into an error nor start another segment.
  in.insert(in.end(), {1, 2, 3});
  DJbig2Codec codec;
  ASSERT_EQ(0, codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, PumpInPieces(codec, in, 1));
  EXPECT_EQ(2u, codec.GetPagesCount());
}

// ---- stripes ----

struct StripeCase {
  // `height` is compared only where `preDecode` is 0; the failing cases leave it 0.
  const char* what;
  std::vector<TestSegment> segments;
  int32_t preDecode;
  uint32_t height;
};

TEST(Jbig2StreamTest, StripedPagesOfUnknownHeightTakeTheirStripes) {
  // 0xFFFFFFFF is the unknown height. 0x8000 marks the page as striped and the low bits hold the
  // largest stripe size, 64 rows.
  const Bytes unknown = PageInfoData(8, 0xFFFFFFFF, 0, 0x8000 | 64);
  const Bytes unknownNotMarked = PageInfoData(8, 0xFFFFFFFF, 0, 64);
  // An end of stripe names its last row counted from 0, so the height is the largest such row plus
  // 1: rows 63 and 127 give 128, and 0xFFFF gives 0x10000.
  const std::vector<StripeCase> cases = {
      {"rows 63 and 127",
       {PageInfo(1, 1, unknown), EndOfStripe(2, 1, 63), EndOfStripe(3, 1, 127)},
       0,
       128},
      {"unknown height marks striped",
       {PageInfo(1, 1, unknownNotMarked), EndOfStripe(2, 1, 9)},
       0,
       10},
      {"the largest row counts",
       {PageInfo(1, 1, unknown), EndOfStripe(2, 1, 50), EndOfStripe(3, 1, 20)},
       0,
       51},
      {"row 0xFFFF is the last allowed",
       {PageInfo(1, 1, unknown), EndOfStripe(2, 1, 0xFFFF)},
       0,
       0x10000},
      {"row 0x10000 is too far", {PageInfo(1, 1, unknown), EndOfStripe(2, 1, 0x10000)}, -1, 0},
      {"no stripe", {PageInfo(1, 1, unknown)}, -1, 0},
      {"another page's stripe", {PageInfo(1, 1, unknown), EndOfStripe(2, 2, 9)}, -1, 0},
      {"known height ignores stripes",
       {PageInfo(1, 1, PageInfoData(8, 30, 0, 0x8000 | 10)), EndOfStripe(2, 1, 9),
        EndOfStripe(3, 1, 0x7FFFFFFF)},
       0,
       30},
      {"width 0", {PageInfo(1, 1, PageInfoData(0, 30))}, -1, 0},
      {"height 0", {PageInfo(1, 1, PageInfoData(8, 0))}, -1, 0},
      {"a short page information counts missing bytes as 0",
       {PageInfo(1, 1, Bytes{0, 0, 0, 9})},
       -1,
       0},
  };
  for (const StripeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes in = Stream(Organisation::kEmbedded, c.segments);
    DJbig2Codec codec;
    ASSERT_EQ(0,
              codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
    // Pumping succeeds even for the bad pages; whether a page can be used is decided only in
    // PreDecode, once all its stripes are known.
    ASSERT_EQ(0, PumpInPieces(codec, in, 1));
    EXPECT_EQ(c.preDecode, codec.PreDecode());
    uint32_t w = 0, h = 0, xr = 0, yr = 0;
    // The page exists but has no usable size, so its information gives -1 here rather than the
    // kErrNoPage of an index past the last page.
    if (c.preDecode < 0) {
      EXPECT_EQ(-1, codec.GetPageInfo(0, w, h, xr, yr));
      EXPECT_EQ(-1, codec.DecodePage(0));
      EXPECT_EQ(nullptr, codec.GetPageData(0));
      continue;
    }
    ASSERT_EQ(0, codec.GetPageInfo(0, w, h, xr, yr));
    EXPECT_EQ(c.height, h);
    ASSERT_EQ(0, codec.DecodePage(0));
    EXPECT_NE(nullptr, codec.GetPageData(0));
  }
}

// ---- regions on pages (with the test-only raw region kind) ----

struct RawPage {
  // Declared before `regions`, whose pointers are to segments that FindReferred of this state
  // returns; they are for looking at results.
  Jbig2DecoderState state{DJbig2Codec::kEmbeddedStream, nullptr};
  std::vector<RawRegion*> regions;

  // Parses `segments`; those of the region types become raw regions.
  explicit RawPage(const std::vector<TestSegment>& segments) {
    EXPECT_EQ(0, PumpInPieces(state, Stream(Organisation::kEmbedded, segments), 1));
    // Goes by position because AdoptAsRawRegion is told which entry of state.segments to take.
    // Type 36 is an intermediate region, 38 and 39 are immediate ones.
    for (size_t i = 0; i < state.segments.size(); ++i) {
      const uint8_t type = state.segments[i]->type();
      if (type == 36 || type == 38 || type == 39) regions.push_back(AdoptAsRawRegion(&state, i));
    }
  }
  // Takes the page number written in the stream, usually 1, while PageText takes an index counted
  // from 0.
  std::string Text(uint32_t number) {
    Jbig2Page* page = state.FindPage(number);
    if (!page || !page->hasBitmap) return "(no page)";
    std::string text;
    for (uint32_t y = 0; y < page->height; ++y) {
      for (uint32_t x = 0; x < page->width; ++x)
        text += Pixel(page->bitmap.image().data, page->bitmap.image().stride, x, y) ? '#' : '.';
      text += '\n';
    }
    return text;
  }
};

// A raw region: `rows` of '#' and '.' at (x, y) with `op`.
TestSegment Region(uint32_t number, uint8_t type, uint32_t x, uint32_t y, uint8_t op,
                   const std::vector<std::string>& rows, std::vector<uint32_t> refs = {}) {
  // The width is that of the first row, and the loop below reads that many characters from each
  // row, so all rows must be equally long. No rows give an empty 0 x 0 region.
  const uint32_t w = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
  Bytes data = RegionInfoData(w, static_cast<uint32_t>(rows.size()), x, y, op);
  for (const std::string& row : rows) {
    // Every row starts on a new byte with its first pixel in the top bit: "#." becomes 0x80.
    Bytes packed((w + 7) / 8, 0);
    for (uint32_t i = 0; i < w; ++i)
      if (row[i] == '#') packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    data.insert(data.end(), packed.begin(), packed.end());
  }
  // The region goes to page 1; tests that want it on another page, or on none, change `page`
  // afterwards.
  TestSegment s = Plain(number, type, 1, data);
  s.referred = std::move(refs);
  return s;
}

TEST(Jbig2PageTest, RegionsComposeWithTheirOperatorsAndAreClippedToThePage) {
  struct Case {
    const char* what;
    uint8_t pageFlags;
    std::vector<TestSegment> regions;
    std::string page;
  };
  // The page is 4 x 3, and flag 0x04 makes it start black. In the double XOR, "###" at column 0
  // and again at column 1 cancel where they overlap, on columns 1 and 2, which leaves "#..#".
  const std::vector<Case> cases = {
      {"or at (1, 1)", 0, {Region(2, 38, 1, 1, 0, {"##", "#."})}, "....\n.##.\n.#..\n"},
      {"or on a black page", 0x04, {Region(2, 38, 1, 1, 0, {"##", "#."})}, "####\n####\n####\n"},
      {"and on a black page", 0x04, {Region(2, 38, 1, 1, 1, {"#.", ".#"})}, "####\n##.#\n#.##\n"},
      {"xor twice",
       0,
       {Region(2, 38, 0, 0, 2, {"###"}), Region(3, 38, 1, 0, 2, {"###"})},
       "#..#\n....\n....\n"},
      {"xnor on white", 0, {Region(2, 38, 0, 0, 3, {"#.#."})}, ".#.#\n....\n....\n"},
      {"replace keeps white pixels", 0x04, {Region(2, 38, 1, 0, 4, {".#"})}, "#.##\n####\n####\n"},
      {"lossless immediate", 0, {Region(2, 39, 3, 2, 0, {"#"})}, "....\n....\n...#\n"},
      {"past the right and bottom edges",
       0,
       {Region(2, 38, 3, 2, 0, {"##", "##"})},
       "....\n....\n...#\n"},
      {"wholly outside",
       0,
       {Region(2, 38, 4, 0, 0, {"#"}), Region(3, 38, 0, 3, 0, {"#"}),
        Region(4, 38, 0xFFFFFFFF, 0xFFFFFFFF, 0, {"#"})},
       "....\n....\n....\n"},
      {"an unknown operator changes nothing",
       0,
       {Region(2, 38, 0, 0, 5, {"##"})},
       "....\n....\n....\n"},
      {"an intermediate region stays off the page",
       0,
       {Region(2, 36, 0, 0, 0, {"##"})},
       "....\n....\n....\n"},
      {"an empty region", 0, {Region(2, 38, 0, 0, 0, {})}, "....\n....\n....\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestSegment> segments = {PageInfo(1, 1, PageInfoData(4, 3, c.pageFlags))};
    segments.insert(segments.end(), c.regions.begin(), c.regions.end());
    RawPage page(segments);
    ASSERT_EQ(0, page.state.PreDecode());
    // Regions that are clipped away, empty or have an unknown operator still count as success;
    // only the pixels tell that nothing was drawn.
    EXPECT_EQ(0, page.state.DecodePage(1));
    EXPECT_EQ(c.page, page.Text(1));
  }
}

TEST(Jbig2PageTest, ReferencesAreProcessedOnceInOrderAndBadOnesSkipped) {
  // Region 5 refers to a missing segment, itself, a later segment and intermediate region 2
  // (on no page: processed only through the reference).
  TestSegment intermediate = Region(2, 36, 0, 0, 0, {"#"});
  // With page 0 the region is not among the segments of page 1, so decoding the page reaches it
  // only by following the reference.
  intermediate.page = 0;
  RawPage page({PageInfo(1, 1, PageInfoData(2, 1)), intermediate,
                Region(5, 38, 1, 0, 0, {"#"}, {99, 5, 7, 2, 2}), Region(7, 38, 0, 0, 0, {"."})});
  ASSERT_EQ(3u, page.regions.size());
  // Positions: 0 page information, 1 region 2, 2 region 5, 3 region 7.
  EXPECT_EQ(page.regions[0], page.state.FindReferred(2, 2));
  EXPECT_EQ(nullptr, page.state.FindReferred(7, 2));  // forward
  EXPECT_EQ(nullptr, page.state.FindReferred(5, 2));  // itself
  EXPECT_EQ(nullptr, page.state.FindReferred(99, 4));
  ASSERT_EQ(0, page.state.PreDecode());
  EXPECT_EQ(0, page.state.DecodePage(1));
  // Segment 5 lists region 2 twice, yet it is decoded a single time: its result is kept for later
  // references.
  EXPECT_EQ(1, page.regions[0]->decodes);
  ASSERT_NE(nullptr, page.regions[0]->RegionBitmap());
  EXPECT_EQ(1u, page.regions[0]->RegionBitmap()->width);
  // Region 5 puts its pixel on column 1. Region 7 is a white pixel joined by OR, so column 0 stays
  // white, and so would it not if region 2 had been drawn.
  EXPECT_EQ(".#\n", page.Text(1));
}

TEST(Jbig2PageTest, AnImmediateRegionDrawsOnlyOnItsOwnPage) {
  // An immediate region, which is normally drawn, but on page 2. The reference from region 3 on
  // page 1 must decode it without drawing it there.
  TestSegment otherPage = Region(2, 38, 0, 0, 0, {"##"});
  otherPage.page = 2;
  RawPage page({PageInfo(1, 1, PageInfoData(2, 1)), otherPage, Region(3, 38, 5, 5, 0, {"#"}, {2})});
  EXPECT_EQ(-1, page.state.PreDecode());  // page 2 has no page information; page 1 is ready
  EXPECT_EQ(0, page.state.DecodePage(1));
  EXPECT_EQ(1, page.regions[0]->decodes);  // decoded through the reference, not drawn here
  EXPECT_EQ("..\n", page.Text(1));
}

TEST(Jbig2PageTest, GlobalSegmentsAreFoundThroughTheGlobalState) {
  // The globals are a decoder state of their own, filled from their own stream, and the page's
  // state is given a pointer to it. They must outlive that state.
  Jbig2DecoderState globals(DJbig2Codec::kEmbeddedStream, nullptr);
  ASSERT_EQ(
      0, PumpInPieces(globals,
                      Stream(Organisation::kEmbedded, {Plain(1, 62, 0, {1}), Plain(9, 62, 0, {2})}),
                      1));
  Jbig2DecoderState own(DJbig2Codec::kEmbeddedStream, &globals);
  ASSERT_EQ(
      0, PumpInPieces(own, Stream(Organisation::kEmbedded, {Plain(1, 62, 0, {3}), Plain(4, 62, 1)}),
                      1));
  // The page stream's own segment 1 comes first; 9 is only among the globals, which come
  // before the page stream whatever their numbers.
  ASSERT_NE(nullptr, own.FindReferred(1, 1));
  // Both streams have a segment 1, told apart by their data byte: 3 is the page stream's, 1 the
  // globals'.
  EXPECT_EQ(3, own.FindReferred(1, 1)->data()[0]);
  ASSERT_NE(nullptr, own.FindReferred(9, 1));
  EXPECT_EQ(2, own.FindReferred(9, 1)->data()[0]);
  EXPECT_EQ(nullptr, own.FindReferred(5, 2));
  // Numbers out of order: still only what comes before counts.
  Jbig2DecoderState unordered(DJbig2Codec::kEmbeddedStream, nullptr);
  ASSERT_EQ(0, PumpInPieces(unordered,
                            Stream(Organisation::kEmbedded,
                                   {Plain(10, 62, 0), Plain(4, 62, 0), Plain(7, 62, 0)}),
                            1));
  // The segments come as 10, 4, 7, so a search that relied on rising numbers would go wrong.
  // Segment 7 is at position 2 itself and must not find itself.
  EXPECT_EQ(unordered.segments[1], unordered.FindReferred(4, 2));
  EXPECT_EQ(unordered.segments[0], unordered.FindReferred(10, 2));
  EXPECT_EQ(nullptr, unordered.FindReferred(7, 2));
  // A codec is not its own global codec.
  DJbig2Codec self;
  ASSERT_EQ(0, self.InitDecoder(0, nullptr, nullptr, nullptr, nullptr));
  // The second call replaces the state made by the first. Given itself as globals, the codec must
  // still start properly, which pumping a file header shows.
  ASSERT_EQ(0, self.InitDecoder(0, &self, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, PumpInPieces(self, FileHeader(true), 1));
}

TEST(Jbig2PageTest, DeepReferenceChainsFailCleanly) {
  // Each intermediate region refers to the one before: deeper than any real stream.
  std::vector<TestSegment> segments = {PageInfo(1, 1, PageInfoData(2, 2))};
  // Segments 2 to n - 1 form a chain, each referring to the one before, and the immediate region n
  // refers to the last of them. Following it from n goes deeper than kJbig2MaxReferralDepth
  // allows.
  const uint32_t n = pdfcodecs::kJbig2MaxReferralDepth + 10;
  for (uint32_t i = 2; i < n; ++i) {
    TestSegment r = Region(i, 36, 0, 0, 0, {"#"}, {i - 1});
    r.page = 0;
    segments.push_back(r);
  }
  segments.push_back(Region(n, 38, 0, 0, 0, {"#"}, {n - 1}));
  RawPage page(segments);
  ASSERT_EQ(0, page.state.PreDecode());
  // Going over the depth limit makes the page's decoding fail instead of recursing on. The page
  // bitmap already exists by then and stays white, since region n is not drawn.
  EXPECT_EQ(-1, page.state.DecodePage(1));
  EXPECT_EQ("..\n..\n", page.Text(1));
}

TEST(Jbig2PageTest, AFreedPageIsDrawnAgain) {
  RawPage page({PageInfo(1, 1, PageInfoData(3, 1)), Region(2, 38, 1, 0, 0, {"#"})});
  ASSERT_EQ(0, page.state.PreDecode());
  ASSERT_EQ(0, page.state.DecodePage(1));
  ASSERT_EQ(0, page.state.DecodePage(1));  // the same bitmap: nothing drawn twice
  EXPECT_EQ(".#.\n", page.Text(1));
  Jbig2Page* record = page.state.FindPage(1);
  // Stands for freeing the page. The flag has to be cleared with the bitmap, because it is what
  // tells DecodePage whether there is still something to draw.
  record->bitmap = pdfcodecs::Jbig2Bitmap();
  record->hasBitmap = false;
  ASSERT_EQ(0, page.state.DecodePage(1));
  EXPECT_EQ(".#.\n", page.Text(1));
  // Three calls but two decodes: the second call found the bitmap in place and did no work, the
  // third had to decode the region again.
  EXPECT_EQ(2, page.regions[0]->decodes);
}

// Only the first page information of a page describes it: a second one must not change
// the size that GetPageInfo reports for the bitmap already drawn.
TEST(Jbig2PageTest, ASecondPageInformationChangesNothing) {
  RawPage page({PageInfo(1, 1, PageInfoData(3, 1)), PageInfo(2, 1, PageInfoData(4096, 4096)),
                Region(3, 38, 1, 0, 0, {"#"})});
  ASSERT_EQ(0, page.state.PreDecode());
  ASSERT_EQ(0, page.state.DecodePage(1));
  // Both the recorded size and the bitmap's size are checked, because a reader of the page data
  // takes the row length from the recorded one.
  const Jbig2Page* record = page.state.FindPage(1);
  EXPECT_EQ(3u, record->width);
  EXPECT_EQ(1u, record->height);
  EXPECT_EQ(3u, record->bitmap.image().width);
  EXPECT_EQ(".#.\n", page.Text(1));
}

}  // namespace
}  // namespace pdfcodecs_test

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;

// One black 12 x 4 page with an extension and an end of page. The list is built once and shared by
// the tests, so a test that needs more segments takes a copy.
const std::vector<TestSegment>& OnePage() {
  static const std::vector<TestSegment> segments = {
      PageInfo(1, 1, PageInfoData(12, 4, 0x04)), Plain(2, 62, 1, {1, 2, 3, 4, 5}), Plain(3, 49, 1)};
  return segments;
}

TEST(Jbig2CodecTest, WithoutDecoderStateEveryCallFails) {
  DJbig2Codec codec;
  const uint8_t byte[1] = {0};
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  EXPECT_EQ(-1, codec.PumpData(byte, 1));
  EXPECT_EQ(-1, codec.PreDecode());
  EXPECT_EQ(0u, codec.GetPagesCount());
  EXPECT_EQ(-1, codec.GetPageInfo(0, w, h, xr, yr));
  EXPECT_EQ(-1, codec.DecodePage(0));
  EXPECT_EQ(nullptr, codec.GetPageData(0));
  // Freeing without a state must simply do nothing.
  codec.FreePageData(0);
  // A decoder with no pages.
  ASSERT_EQ(0, codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
  // A codec that was set up but never fed is a valid stream with no pages: the calls that gave -1
  // above now give 0 or kErrNoPage.
  EXPECT_EQ(0, codec.PreDecode());
  EXPECT_EQ(0u, codec.GetPagesCount());
  EXPECT_EQ(pdfcodecs::kErrNoPage, codec.GetPageInfo(0, w, h, xr, yr));
  EXPECT_EQ(0, codec.DecodePage(0));
}

TEST(Jbig2CodecTest, CopiesShareNothing) {
  const int64_t live = pdfcodecs::MKLiveAllocations();
  const Bytes in = Stream(Organisation::kEmbedded, OnePage());
  {
    DJbig2Codec original;
    ASSERT_EQ(
        0, original.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
    // 20 bytes are the 11 of the first header and 9 of the 19 of its data, so the copies are taken
    // in the middle of a segment.
    ASSERT_EQ(0, PumpInPieces(original, Bytes(in.begin(), in.begin() + 20), 1));
    DJbig2Codec copy(original);
    // A copy takes over no decoder state, so pumping fails as it does on a codec that was never
    // initialized.
    EXPECT_EQ(-1, PumpInPieces(copy, in, in.size()));  // an empty codec
    DJbig2Codec assigned;
    ASSERT_EQ(0, assigned.InitDecoder(0, nullptr, nullptr, nullptr, nullptr));
    assigned = original;  // releases what it held
    EXPECT_EQ(-1, assigned.PreDecode());
    // Assigning a codec to itself must not drop its state: the rest of the stream is pumped into
    // it next and the page has to come out whole.
    original = original;
    ASSERT_EQ(0, PumpInPieces(original, Bytes(in.begin() + 20, in.end()), 1));
    ASSERT_EQ(0, original.PreDecode());
    ASSERT_EQ(0, original.DecodePage(0));
    EXPECT_EQ(UniformPage(12, 4, '#'), PageText(original, 0));
    // A new page bitmap after FreePageData.
    original.FreePageData(0);
    EXPECT_EQ(nullptr, original.GetPageData(0));
    ASSERT_EQ(0, original.DecodePage(0));
    EXPECT_EQ(UniformPage(12, 4, '#'), PageText(original, 0));
  }
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
}

TEST(Jbig2CodecTest, EveryTruncationDecodesWhatArrivedOrFailsCleanly) {
  for (Organisation org :
       {Organisation::kSequential, Organisation::kRandomAccess, Organisation::kEmbedded}) {
    // Random access lists its headers up to the end of file segment.
    std::vector<TestSegment> segments = OnePage();
    if (org == Organisation::kRandomAccess) segments.push_back(Plain(4, 51, 0));
    const Bytes in = Stream(org, segments);
    // Runs up to and including the full size, so the untruncated stream is checked by the same
    // code.
    for (size_t cut = 0; cut <= in.size(); ++cut) {
      SCOPED_TRACE("organisation " + std::to_string(static_cast<int>(org)) + " cut " +
                   std::to_string(cut));
      const int64_t live = pdfcodecs::MKLiveAllocations();
      {
        DJbig2Codec codec;
        ASSERT_EQ(0, codec.InitDecoder(ModeOf(org), nullptr, nullptr, nullptr, nullptr));
        const int32_t pumped = PumpInPieces(codec, Bytes(in.begin(), in.begin() + cut), 1);
        // Only the complete random access file is known to be finished; every shorter piece of any
        // form just waits for more, which is no error.
        EXPECT_EQ(org == Organisation::kRandomAccess && cut == in.size() ? 1 : 0, pumped);
        const int32_t pre = codec.PreDecode();
        uint32_t w = 0, h = 0, xr = 0, yr = 0;
        if (pre == 0 && codec.GetPageInfo(0, w, h, xr, yr) == 0) {
          EXPECT_EQ(0, codec.DecodePage(0));
          // A page information cut short reads its missing flags as 0: a white page.
          const std::string page = PageText(codec, 0);
          if (cut == in.size())
            EXPECT_EQ(UniformPage(12, 4, '#'), page);
          else
            EXPECT_TRUE(page == UniformPage(w, h, '#') || page == UniformPage(w, h, '.'));
        } else {
          // Nothing positive may come back: 0 when no page was seen yet, negative when its size
          // cannot be used. In both cases there is no page data.
          EXPECT_LE(codec.DecodePage(0), 0);  // no page yet, or one that cannot be prepared
          EXPECT_EQ(nullptr, codec.GetPageData(0));
        }
      }
      // Checked for each cut on its own, so a leak is reported together with the length that
      // caused it.
      EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
    }
  }
}

TEST(Jbig2CodecTest, DataLongerThanWhatArrivesIsUsedAsFarAsItGoes) {
  // The page information claims 4 GiB of data; 19 bytes come.
  Bytes in = SegmentHeader(PageInfo(1, 1, {}));
  // Bytes 7 to 10 are the data length, after number (4), flags, reference count and page (1 each).
  // 0xFFFFFFF0 is huge but still a stated length, while 0xFFFFFFFF would mean an unknown one.
  in[7] = in[8] = in[9] = 0xFF;
  in[10] = 0xF0;
  const Bytes info = PageInfoData(9, 2);
  in.insert(in.end(), info.begin(), info.end());
  DJbig2Codec codec;
  ASSERT_EQ(0, codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(0, PumpInPieces(codec, in, 3));
  // The segment never completes, yet its 19 bytes are all that a page information needs, so the
  // page is prepared from what has arrived.
  ASSERT_EQ(0, codec.PreDecode());
  ASSERT_EQ(0, codec.DecodePage(0));
  EXPECT_EQ(UniformPage(9, 2, '.'), PageText(codec, 0));
}

TEST(Jbig2CodecTest, HostilePageSizesFailWithoutAllocating) {
  // 0x10000 squared is 2^32 pixels, the first count past 32 bits. The other two put the excess in
  // one direction only; 0xFFFFFFFE is the largest height that does not mean unknown.
  for (const Bytes& info :
       {PageInfoData(0x10000, 0x10000), PageInfoData(0xFFFFFFFF, 2), PageInfoData(2, 0xFFFFFFFE)}) {
    DJbig2Codec codec;
    ASSERT_EQ(0,
              codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, PumpInPieces(codec, Stream(Organisation::kEmbedded, {PageInfo(1, 1, info)}), 7));
    // Such a page is accepted here, as its size is known and not 0; it is refused only when
    // DecodePage has to make the bitmap.
    ASSERT_EQ(0, codec.PreDecode());
    // Counted after the segments are stored, so the comparison covers DecodePage alone.
    const int64_t live = pdfcodecs::MKLiveAllocations();
    EXPECT_EQ(-1, codec.DecodePage(0));
    EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
    EXPECT_EQ(nullptr, codec.GetPageData(0));
  }
}

TEST(Jbig2CodecTest, EveryAllocationFailureIsCleanAndReported) {
  // Random access is used because its complete stream ends with the result 1, which lets the
  // pumping step tell a full read from a partial one.
  const Bytes in = Stream(Organisation::kRandomAccess,
                          {OnePage()[0], OnePage()[1], OnePage()[2], Plain(4, 51, 0)});
  SweepAllocations(0, -1, [&](const Limited& limited) {
    DJbig2Codec codec;
    return limited([&] {
      // Each step that fails is turned into -1, the failure value handed to SweepAllocations
      // above, whichever call ran out of memory.
      if (codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr) < 0) return -1;
      if (PumpInPieces(codec, in, 5) != 1) return -1;
      // The page count is checked as well, so a page lost on the way cannot pass for a successful
      // decode of nothing.
      if (codec.PreDecode() < 0 || codec.GetPagesCount() != 1) return -1;
      return codec.DecodePage(0);
    });
  });
}

}  // namespace
}  // namespace pdfcodecs_test

namespace pdfcodecs_test {
namespace {

// A generic region's data up to its coded part: region information, flags, AT bytes.
Bytes GenericPrefix(uint8_t flags) {
  // The height 0xFFFFFFFF goes with an unknown data length: the real row count follows the coded
  // data, and finding it is what the scan is for.
  Bytes d = RegionInfoData(8, 0xFFFFFFFF, 0, 0, 0);
  d.push_back(flags);
  // The start of the coded data is counted from the region information, so this adds just the AT
  // bytes. As 0xFF they would pair with a 0xAC that comes next if the scan began too early.
  d.resize(pdfcodecs::GenericCodedDataStart(flags), 0xFF);  // AT bytes look like a marker
  return d;
}

TEST(Jbig2GenericRegionEndTest, TheEndSequenceAndRowCountCloseTheData) {
  struct Case {
    const char* what;
    uint8_t flags;
    Bytes coded;      // then the row count, then other bytes
    size_t codedEnd;  // the length of `coded` that belongs to the region
  };
  // The arithmetic end is 0xFF 0xAC and the MMR end two zero bytes. The decoys are a 0xFF followed
  // by 0x7F, a 0xAC right after the last AT byte, and a single zero byte before 0x10.
  const std::vector<Case> cases = {
      {"arithmetic, template 0", 0x00, {0x12, 0xFF, 0x7F, 0xFF, 0xAC}, 5},
      {"arithmetic, template 2", 0x04, {0xFF, 0xAC}, 2},
      {"arithmetic, marker split from its start", 0x00, {0xAC, 0xFF, 0xAC}, 3},
      {"MMR: two zero bytes", 0x01, {0x00, 0x10, 0x01, 0x00, 0x00}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = GenericPrefix(c.flags);
    data.insert(data.end(), c.coded.begin(), c.coded.end());
    // The four-byte row count belongs to the region, so the length to be found includes it.
    PutBE(data, 7, 4);
    const size_t length = data.size();
    // These bytes hold the end sequence again; the scan has to stop at the first one and not run
    // on into the next segment.
    data.insert(data.end(), {0xFF, 0xAC, 0, 0, 0, 0});  // the next segment's bytes
    // Arriving whole, or a byte at a time.
    size_t scanned = 0;
    EXPECT_EQ(length, pdfcodecs::FindGenericRegionEnd(data.data(), data.size(), &scanned));
    // `scanned` carries the progress from one call to the next over the same growing data, so it
    // is set back to 0 before the data is scanned anew.
    scanned = 0;
    size_t found = 0;
    for (size_t n = 1; n <= data.size() && !found; ++n) {
      found = pdfcodecs::FindGenericRegionEnd(data.data(), n, &scanned);
      // The end may be reported neither early, while part of the row count is still to come, nor a
      // byte late.
      if (found) EXPECT_EQ(length, n);
    }
    EXPECT_EQ(length, found);
  }
  size_t scanned = 0;
  const Bytes noEnd = GenericPrefix(0);
  // With nothing but the prefix there is no end yet, and 0 says so, however much the AT bytes look
  // like the start of a marker.
  EXPECT_EQ(0u, pdfcodecs::FindGenericRegionEnd(noEnd.data(), noEnd.size(), &scanned));
}

}  // namespace
}  // namespace pdfcodecs_test

namespace pdfcodecs_test {
namespace {

TEST(Jbig2CodecTest, AGiantPageFromTheCorpusFailsWithoutAllocating) {
  Bytes in;
  if (!ReadTestData("jbig2/pdf/pdfjs-bomb_giant.jb2e", &in)) GTEST_SKIP() << "no test data";
  pdfcodecs::DJbig2Codec codec;
  ASSERT_EQ(0, codec.InitDecoder(pdfcodecs::DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr,
                                 nullptr));
  ASSERT_EQ(0, codec.PumpData(in.data(), static_cast<uint32_t>(in.size())));
  ASSERT_EQ(0, codec.PreDecode());
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  // The size can be asked for although the page is too large to be made, so a caller can see what
  // the stream wants.
  ASSERT_EQ(0, codec.GetPageInfo(0, w, h, xr, yr));
  EXPECT_EQ(100000u, w);
  // Taken after PreDecode, so that only what DecodePage might leave behind is measured.
  const int64_t live = pdfcodecs::MKLiveAllocations();
  EXPECT_EQ(-1, codec.DecodePage(0));
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
}

}  // namespace
}  // namespace pdfcodecs_test

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;
using pdfcodecs::Jbig2DecoderState;

TEST(Jbig2GenericRegionSegmentTest, UnknownLengthEndsAtItsRowCountInEveryPieceSize) {
  Bytes in;
  if (!ReadTestData("jbig2/serenity/bitmap-initially-unknown-size.jbig2", &in))
    GTEST_SKIP() << "no test data";
  for (size_t chunk : EverySize(in.size())) {
    SCOPED_TRACE(chunk);
    Jbig2DecoderState state(0, nullptr);
    // The file form is used, mode 0, so the state reads the file header before the segments.
    ASSERT_EQ(0, PumpInPieces(state, in, chunk));
    // Page information, the region (data up to its row count), end of page.
    ASSERT_EQ(3u, state.segments.size());
    EXPECT_EQ(38, state.segments[1]->type());
    EXPECT_TRUE(state.segments[1]->DataComplete());
    // The count covers the region's data with its closing row count. Only if it is exact is the
    // next header read from the right place, which the end of page segment after it confirms.
    EXPECT_EQ(252u, state.segments[1]->received());
    EXPECT_EQ(49, state.segments[2]->type());
  }
}

TEST(Jbig2GenericRegionSegmentTest, ARegionTooLargeForMemoryFailsAndLeavesThePage) {
  // Only the 2 rows on the page are decoded, but even they do not fit in 32 bits.
  Bytes region = RegionInfoData(0x80000001, 0x10000, 0, 0, 0);
  region.push_back(0x04);  // template 2
  // The one AT pixel of template 2 at (3, -1), two coded bytes and the end marker 0xFF 0xAC.
  region.insert(region.end(), {3, 0xFF, 0x00, 0x00, 0xFF, 0xAC});
  const Bytes in = Stream(Organisation::kEmbedded,
                          {PageInfo(1, 1, PageInfoData(8, 2, 0x04)), Plain(2, 38, 1, region)});
  DJbig2Codec codec;
  ASSERT_EQ(0, codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(0, PumpInPieces(codec, in, in.size()));
  ASSERT_EQ(0, codec.PreDecode());
  EXPECT_EQ(-1, codec.DecodePage(0));
  // The page was made black before its region failed and must still be there, complete and
  // unchanged.
  EXPECT_EQ(UniformPage(8, 2, '#'), PageText(codec, 0));
}

// A few bytes may ask for a region millions of pixels wide on a small page: its columns
// beyond the page would all be decoded, so past the page's bound the region fails at once.
TEST(Jbig2GenericRegionSegmentTest, ARegionFarWiderThanItsPageFails) {
  // The page is 64 pixels wide. 4096 is wider than that but within the bound and has to decode;
  // 3000000 is past it and has to be refused.
  for (const uint32_t width : {uint32_t{4096}, uint32_t{3000000}}) {
    Bytes region = RegionInfoData(width, 400, 0, 0, 0);
    region.push_back(0x04);  // template 2
    // The same short coded data serves both widths. Once it runs out the decoder still has pixels
    // to produce, so the 4096 case succeeds on very little input.
    region.insert(region.end(), {3, 0xFF, 0x00, 0x00, 0xFF, 0xAC});
    const Bytes in = Stream(Organisation::kEmbedded,
                            {PageInfo(1, 1, PageInfoData(64, 400, 0x04)), Plain(2, 38, 1, region)});
    DJbig2Codec codec;
    ASSERT_EQ(0,
              codec.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, PumpInPieces(codec, in, in.size()));
    ASSERT_EQ(0, codec.PreDecode());
    EXPECT_EQ(width == 4096 ? 0 : -1, codec.DecodePage(0)) << width;
  }
}

}  // namespace
}  // namespace pdfcodecs_test

namespace pdfcodecs_test {
namespace {

TEST(Jbig2GenericRegionSegmentTest, EveryAllocationFailureIsCleanAndNeverAWrongPage) {
  Bytes in;
  if (!ReadTestData("jbig2/pdf/pdfjs-jbig2_file_header.jb2e", &in)) GTEST_SKIP() << "no test data";
  // Used for both the reference and the limited runs, so the two differ only in the memory they
  // get.
  auto decode = [&](pdfcodecs::DJbig2Codec& codec, Bytes* page) {
    if (codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr) < 0) return -1;
    if (PumpInPieces(codec, in, 16) < 0 || codec.PreDecode() < 0) return -1;
    // The stream ends with end of page and end of file: a region's failure does not show
    // in the result, so the page itself is compared.
    if (codec.DecodePage(0) < 0 || !codec.GetPageData(0)) return -1;
    const uint8_t* data = codec.GetPageData(0);
    // The page is 128 x 96, a stride of 16 bytes, so 1536 bytes are copied out before the codec
    // goes away.
    page->assign(data, data + pdfcodecs::Jbig2Stride(128) * 96);
    return 0;
  };
  Bytes whole;
  {
    // A first decode without a limit gives the page that every later run is held against; if it
    // fails the sweep would mean nothing.
    pdfcodecs::DJbig2Codec codec;
    ASSERT_EQ(0, decode(codec, &whole));
  }
  SweepAllocations(0, -1, [&](const Limited& limited) {
    pdfcodecs::DJbig2Codec codec;
    Bytes page;
    const int32_t result = limited([&] { return decode(codec, &page); });
    // A result of 0 with other pixels than the reference is counted as a failed run, so 0 is left
    // only for runs that gave the right page.
    return result == 0 && page != whole ? -1 : result;
  });
}

}  // namespace
}  // namespace pdfcodecs_test
