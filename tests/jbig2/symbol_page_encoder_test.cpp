// Symbol coding of whole pages, decoded back by jbig2dec and by our decoder: the page must
// come back exactly.
#include "jbig2/symbol_page_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "jbig2/jbig2_encoding.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2_encoder_pages.h"
#include "jbig2_test_bitmaps.h"
#include "jbig2_text_page.h"
#include "jbig2dec_peer.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace pdfcodecs {
namespace {

using pdfcodecs_test::Bytes;

// The page's rows, (width + 7) / 8 bytes each, the bits after the last pixel cleared.
Bytes PackedRows(const DJBig2Image& page) {
  const uint32_t bytes = (page.width + 7) / 8;
  const uint8_t last = static_cast<uint8_t>(0xFF00u >> (((page.width - 1) & 7) + 1));
  Bytes rows;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.data + size_t{y} * page.stride;
    rows.insert(rows.end(), row, row + bytes);
    rows.back() &= last;
  }
  return rows;
}

struct SymbolStream {
  int32_t code = -1;
  Bytes bytes;  // an embedded stream: page information, dictionary, text region, end of page
  size_t dictionarySize = 0;
  size_t textRegionSize = 0;
};

SymbolStream EncodeSymbolStream(const DJBig2Image& page) {
  SymbolStream out;
  Jbig2OutBuffer dictionary, text;
  out.code = Jbig2EncodeSymbolPage(page, &dictionary, &text);
  if (out.code != 0) return out;
  out.dictionarySize = dictionary.size();
  out.textRegionSize = text.size();
  Jbig2OutBuffer info;
  EXPECT_TRUE(info.PutBE(page.width, 4) && info.PutBE(page.height, 4) && info.PutBE(0, 4) &&
              info.PutBE(0, 4) && info.Put(1) && info.PutBE(0, 2));
  Jbig2Encoding encoding;
  EXPECT_TRUE(encoding.Add(kJbig2PageInformation, 1, std::move(info)));
  const uint32_t dictionaryNumber = encoding.NextNumber();
  EXPECT_TRUE(encoding.Add(0, 1, std::move(dictionary)));
  EXPECT_TRUE(encoding.Add(6, 1, std::move(text), &dictionaryNumber, 1));
  EXPECT_TRUE(encoding.Add(49, 1));
  DSizedMemoryBlock block;
  block.Create(0, 0);
  EXPECT_EQ(0, encoding.Write(&block, Jbig2Layout()));
  out.bytes = pdfcodecs_test::Contents(block);
  return out;
}

// Symbol-coded, the page decodes with jbig2dec to exactly itself.
// The pixels of a page decoded by a peer or by us (whose padding bits are their own).
Bytes DecodedPixels(const pdfcodecs_test::PeerPage& decoded) {
  DJBig2Image image{decoded.width, decoded.height, (decoded.width + 7) / 8,
                    const_cast<uint8_t*>(decoded.rows.data())};
  return PackedRows(image);
}

// Symbol-coded, the page decodes with jbig2dec and with our decoder to exactly itself.
void ExpectPeerDecodesPage(const DJBig2Image& page, SymbolStream* kept = nullptr) {
  SymbolStream s = EncodeSymbolStream(page);
  ASSERT_EQ(0, s.code);
  std::vector<pdfcodecs_test::PeerPage> decoded = {
      pdfcodecs_test::Jbig2decEmbeddedPage(s.bytes.data(), s.bytes.size(), nullptr, 0)};
  const std::vector<pdfcodecs_test::PeerPage> ours = pdfcodecs_test::DecodeOurs(s.bytes, true);
  ASSERT_EQ(1u, ours.size()) << "our decoder";
  decoded.push_back(ours[0]);
  for (const pdfcodecs_test::PeerPage& got : decoded) {
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(page.width, got.width);
    ASSERT_EQ(page.height, got.height);
    EXPECT_TRUE(PackedRows(page) == DecodedPixels(got)) << "the decoded page differs";
  }
  if (kept) *kept = std::move(s);
}

Jbig2Bitmap TextPage(uint32_t width, uint32_t height, uint32_t glyphs, uint32_t size,
                     uint32_t seed) {
  std::mt19937 rng(seed);
  const std::vector<pdfcodecs_test::Glyph> font = pdfcodecs_test::RandomFont(&rng, glyphs, size);
  Jbig2Bitmap page;
  EXPECT_EQ(0, page.Create(width, height));
  pdfcodecs_test::SetText(page.image().data, width, height, page.image().stride, font, &rng,
                          size * 3 / 2, size);
  return page;
}

TEST(SymbolPageEncoder, RenderedTextLikePagesDecodeExactly) {
  struct Case {
    uint32_t width, height, glyphs, size, seed;
  } cases[] = {
      {1700, 2200, 70, 24, 1},  // 200 dpi letter, 12 pt
      {2550, 600, 90, 40, 2},   // 300 dpi, large type
      {333, 101, 5, 9, 3},      // width not a multiple of 8, few glyphs, many copies
      {77, 40, 1, 8, 4},        // one glyph: no symbol number bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Jbig2Bitmap page = TextPage(c.width, c.height, c.glyphs, c.size, c.seed);
    ExpectPeerDecodesPage(page.image());
  }
}

TEST(SymbolPageEncoder, ManyCopiesOfFewGlyphsCostLittleMoreThanTheirDictionary) {
  const Jbig2Bitmap few = TextPage(1200, 1600, 4, 20, 9);
  SymbolStream s;
  ExpectPeerDecodesPage(few.image(), &s);
  // Four glyphs (one with a dot) give a handful of symbols and thousands of instances.
  EXPECT_LT(s.dictionarySize, 600u);
  EXPECT_LT(s.bytes.size(), 1200u * 1600 / 8 / 20);
}

TEST(SymbolPageEncoder, SmallAndEdgePages) {
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    uint32_t width, height;
    uint32_t density;  // of 16: 0 all white
  } cases[] = {
      {"one pixel wide", 1, 50, 5},
      {"one pixel tall", 70, 1, 5},
      {"noisy scan-like", 203, 97, 5},
      {"checkerboard, one component", 64, 64, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(c.width, c.height));
    for (uint32_t y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < c.width; ++x)
        test::SetPixel(&page.image(), x, y,
                       c.density == 99 ? (x + y) % 2 == 0 : rng() % 16 < c.density);
    ExpectPeerDecodesPage(page.image());
  }
}

TEST(SymbolPageEncoder, BitsAfterARowsLastPixelAreIgnored) {
  Jbig2Bitmap page = TextPage(301, 90, 6, 12, 5);
  for (uint32_t y = 0; y < 90; ++y) {
    page.Row(y)[37] |= 0x07;  // pixels 301..303 do not exist
    for (uint32_t i = 38; i < page.image().stride; ++i) page.Row(y)[i] = 0xFF;
  }
  ExpectPeerDecodesPage(page.image());
}

// More than half black, or without a black pixel: nothing symbols can (or need) show.
TEST(SymbolPageEncoder, PagesSymbolsCannotShowAskForTheGenericRegion) {
  struct Case {
    const char* what;
    uint32_t width, height;
    int32_t fill;
    bool oneWhite;  // pixel (3, 3) white
  } cases[] = {{"black but one pixel", 40, 10, 1, true},
               {"1x1 black", 1, 1, 1, false},
               {"1x1 white", 1, 1, 0, false},
               {"white", 100, 30, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(c.width, c.height));
    Jbig2ImageFill(&page.image(), c.fill);
    if (c.oneWhite) test::SetPixel(&page.image(), 3, 3, 0);
    Jbig2OutBuffer dictionary, text;
    EXPECT_EQ(kJbig2UseGenericPage, Jbig2EncodeSymbolPage(page.image(), &dictionary, &text));
    EXPECT_TRUE(dictionary.empty());
    EXPECT_TRUE(text.empty());
  }
  // Exactly half black stays with symbols.
  Jbig2Bitmap half;
  ASSERT_EQ(0, half.Create(2, 1));
  Jbig2ImageFill(&half.image(), 0);
  test::SetPixel(&half.image(), 0, 0, 1);
  ExpectPeerDecodesPage(half.image());
}

TEST(SymbolPageEncoder, RealScannedPagesDecodeExactly) {
  for (const char* name : {"jbig2/pdfbox/003.pbm", "jbig2/pdfbox/005.pbm"}) {
    SCOPED_TRACE(name);
    pdfcodecs_test::FaxPage scan;  // PDF polarity
    if (!pdfcodecs_test::ReadPbmPage(pdfcodecs_test::TestDataPath(name), &scan))
      GTEST_SKIP() << name << " is not there";
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(scan.width, scan.height));
    Jbig2ImageLoadRows(&page.image(), scan.rows.data(), scan.Stride(), true);
    ExpectPeerDecodesPage(page.image());
  }
}

// The segments of an embedded stream: type and referred-to numbers of each, in order.
std::vector<std::pair<uint8_t, std::vector<uint32_t>>> SegmentsOf(const Bytes& stream) {
  std::vector<std::pair<uint8_t, std::vector<uint32_t>>> out;
  for (size_t at = 0; at < stream.size();) {
    Jbig2SegmentHeader h;
    const int64_t n = ParseSegmentHeader(stream.data() + at, stream.size() - at, &h);
    if (n <= 0) break;
    out.push_back({h.type(), std::vector<uint32_t>(h.referred.begin(), h.referred.end())});
    at += static_cast<size_t>(n) + h.dataLength;
  }
  return out;
}

TEST(SymbolPageEncoder, PageModeTwoOfTheCodecWritesSymbolsOrFallsBackToTheWholePage) {
  Jbig2Bitmap black;  // more than half black: the holes cannot be symbols ORed on white
  ASSERT_EQ(0, black.Create(60, 20));
  Jbig2ImageFill(&black.image(), 1);
  for (uint32_t x = 3; x < 50; x += 4) test::SetPixel(&black.image(), x, 9, 0);
  Jbig2Bitmap rings;  // nested boxes beyond the analysis's budget: it fails
  ASSERT_EQ(0, rings.Create(600, 600));
  Jbig2ImageFill(&rings.image(), 0);
  for (uint32_t r = 0; r < 300; r += 2)
    for (uint32_t i = r; i < 600 - r; ++i) {
      test::SetPixel(&rings.image(), i, r, 1);
      test::SetPixel(&rings.image(), i, 599 - r, 1);
      test::SetPixel(&rings.image(), r, i, 1);
      test::SetPixel(&rings.image(), 599 - r, i, 1);
    }
  const Jbig2Bitmap text = TextPage(640, 480, 30, 16, 12);
  Jbig2Bitmap white;
  ASSERT_EQ(0, white.Create(33, 5));
  Jbig2ImageFill(&white.image(), 0);
  using Segments = std::vector<std::pair<uint8_t, std::vector<uint32_t>>>;
  struct Case {
    const char* what;
    const DJBig2Image& page;
    Segments segments;
  } cases[] = {
      {"text", text.image(), {{48, {}}, {0, {}}, {6, {2}}, {49, {}}}},
      {"more than half black", black.image(), {{48, {}}, {39, {}}, {49, {}}}},
      {"white", white.image(), {{48, {}}, {39, {}}, {49, {}}}},
      {"analysis fails", rings.image(), {{48, {}}, {39, {}}, {49, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DJbig2Codec codec;
    codec.InitEncoder(0x120);  // mode 2, end of page
    ASSERT_EQ(0, codec.AddPage(c.page.data, c.page.width, c.page.height,
                               static_cast<int32_t>(c.page.stride)));
    DSizedMemoryBlock block;
    block.Create(0, 0);
    ASSERT_EQ(0, codec.Encode(&block, 0));
    const Bytes stream = pdfcodecs_test::Contents(block);
    EXPECT_EQ(c.segments, SegmentsOf(stream));
    const std::vector<pdfcodecs_test::PeerPage> peer =
        pdfcodecs_test::Jbig2decPages(stream.data(), stream.size(), true);
    ASSERT_EQ(1u, peer.size());
    EXPECT_TRUE(PackedRows(c.page) == DecodedPixels(peer[0]));
  }
}

TEST(SymbolPageEncoder, AllocationFailuresAreReported) {
  const Jbig2Bitmap page = TextPage(400, 200, 12, 14, 8);
  const int64_t needed = pdfcodecs_test::SweepAllocations(0, kErrNoMemory, [&](auto limited) {
    Jbig2OutBuffer dictionary, text;
    return limited([&] { return Jbig2EncodeSymbolPage(page.image(), &dictionary, &text); });
  });
  EXPECT_GT(needed, 5);  // analysis, contexts, symbol numbers and both buffers
}

}  // namespace
}  // namespace pdfcodecs
