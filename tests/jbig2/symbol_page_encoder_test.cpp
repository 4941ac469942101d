// Symbol coding of whole pages, decoded back by jbig2dec and by our decoder: the page must
// come back exactly.
#include "jbig2/symbol_page_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "jbig2/generic_region_encoder.h"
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
  // Embedded streams: page information, dictionary, text region, the generic region of
  // what is left (when there is some), end of page; and the same page shown by the
  // left-over generic region alone.
  Bytes bytes;
  Bytes leftoverOnly;
  size_t dictionarySize = 0;
  size_t textRegionSize = 0;
  size_t leftoverSize = 0;
};

struct Content {
  uint8_t type;
  bool refersToTheOneBefore;
  Jbig2OutBuffer* data;
};

// An embedded stream of one page shown by `content`.
Bytes EmbeddedPage(const DJBig2Image& page, const std::vector<Content>& content) {
  Jbig2OutBuffer info;
  EXPECT_TRUE(info.PutBE(page.width, 4) && info.PutBE(page.height, 4) && info.PutBE(0, 4) &&
              info.PutBE(0, 4) && info.Put(1) && info.PutBE(0, 2));
  Jbig2Encoding encoding;
  EXPECT_TRUE(encoding.Add(kJbig2PageInformation, 1, std::move(info)));
  for (const Content& c : content) {
    const uint32_t before = encoding.NextNumber() - 1;
    EXPECT_TRUE(
        encoding.Add(c.type, 1, std::move(*c.data), &before, c.refersToTheOneBefore ? 1 : 0));
  }
  EXPECT_TRUE(encoding.Add(49, 1));
  DSizedMemoryBlock block;
  block.Create(0, 0);
  EXPECT_EQ(0, encoding.Write(&block, Jbig2Layout()));
  return pdfcodecs_test::Contents(block);
}

SymbolStream EncodeSymbolStream(const DJBig2Image& page) {
  SymbolStream out;
  Jbig2SymbolPageEncoder encoder;
  Jbig2SymbolPageData data;
  out.code = encoder.Encode(page, &data);
  if (out.code != 0) return out;
  out.dictionarySize = data.dictionary.size();
  out.textRegionSize = data.textRegion.size();
  out.leftoverSize = data.leftover.size();
  Jbig2OutBuffer leftover;
  EXPECT_TRUE(leftover.Append(data.leftover.data(), data.leftover.size()));
  std::vector<Content> content = {{0, false, &data.dictionary}, {6, true, &data.textRegion}};
  if (out.leftoverSize) content.push_back({39, false, &data.leftover});
  out.bytes = EmbeddedPage(page, content);
  if (out.leftoverSize) out.leftoverOnly = EmbeddedPage(page, {{39, false, &leftover}});
  return out;
}

// The pixels of a page decoded by a peer or by us (whose padding bits are their own).
Bytes DecodedPixels(const pdfcodecs_test::PeerPage& decoded) {
  DJBig2Image image{decoded.width, decoded.height, (decoded.width + 7) / 8,
                    const_cast<uint8_t*>(decoded.rows.data())};
  return PackedRows(image);
}

// jbig2dec and our decoder both give exactly `want` from the embedded stream.
void ExpectDecodersGive(const Bytes& stream, const DJBig2Image& want) {
  std::vector<pdfcodecs_test::PeerPage> decoded = {
      pdfcodecs_test::Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0)};
  const std::vector<pdfcodecs_test::PeerPage> ours = pdfcodecs_test::DecodeOurs(stream, true);
  ASSERT_EQ(1u, ours.size()) << "our decoder";
  decoded.push_back(ours[0]);
  for (const pdfcodecs_test::PeerPage& got : decoded) {
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    EXPECT_TRUE(PackedRows(want) == DecodedPixels(got)) << "the decoded page differs";
  }
}

// Symbol-coded, the page decodes with jbig2dec and with our decoder to exactly itself.
void ExpectPeerDecodesPage(const DJBig2Image& page, SymbolStream* kept = nullptr) {
  SymbolStream s = EncodeSymbolStream(page);
  ASSERT_EQ(0, s.code);
  ExpectDecodersGive(s.bytes, page);
  if (kept) *kept = std::move(s);
}

// The segments of an embedded stream: type and data of each, in order.
std::vector<std::pair<uint8_t, Bytes>> SegmentsOf(const Bytes& stream) {
  std::vector<std::pair<uint8_t, Bytes>> out;
  for (size_t at = 0; at < stream.size();) {
    Jbig2SegmentHeader h;
    const int64_t n = ParseSegmentHeader(stream.data() + at, stream.size() - at, &h);
    if (n <= 0 || h.dataLength > stream.size() - at - static_cast<size_t>(n)) break;
    at += static_cast<size_t>(n);
    out.push_back({h.type(), Bytes(stream.begin() + at, stream.begin() + at + h.dataLength)});
    at += h.dataLength;
  }
  return out;
}

// Their types and referred-to numbers.
std::vector<std::pair<uint8_t, std::vector<uint32_t>>> ReferencesOf(const Bytes& stream) {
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

Jbig2Bitmap BitmapOf(const pdfcodecs_test::Page& p) {
  Jbig2Bitmap page;
  EXPECT_EQ(0, page.Create(p.width, p.height));
  Jbig2ImageLoadRows(&page.image(), p.rows.data(), p.RowBytes(), false);
  return page;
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
      {"sparse noise", 203, 97, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(c.width, c.height));
    for (uint32_t y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < c.width; ++x)
        test::SetPixel(&page.image(), x, y, rng() % 16 < c.density);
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

// More than half black, without a black pixel, or with few components that repeat:
// nothing symbols can (or need) show.
TEST(SymbolPageEncoder, PagesSymbolsCannotShowAskForTheGenericRegion) {
  struct Case {
    const char* what;
    uint32_t width, height;
    int32_t fill;
    bool oneWhite;  // pixel (3, 3) white
    bool checkers;  // one component over the page
  } cases[] = {{"black but one pixel", 40, 10, 1, true, false},
               {"1x1 black", 1, 1, 1, false, false},
               {"1x1 white", 1, 1, 0, false, false},
               {"white", 100, 30, 0, false, false},
               {"checkerboard, one component", 64, 64, 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(c.width, c.height));
    Jbig2ImageFill(&page.image(), c.fill);
    if (c.oneWhite) test::SetPixel(&page.image(), 3, 3, 0);
    for (uint32_t y = 0; y < c.height && c.checkers; ++y)
      for (uint32_t x = 0; x < c.width; ++x) test::SetPixel(&page.image(), x, y, (x + y) % 2 == 0);
    Jbig2SymbolPageEncoder encoder;
    Jbig2SymbolPageData data;
    EXPECT_EQ(kJbig2UseGenericPage, encoder.Encode(page.image(), &data));
    EXPECT_TRUE(data.dictionary.empty() && data.textRegion.empty() && data.leftover.empty());
  }
  // Every glyph seen once; glyphs drawn anew, of which only small pieces repeat.
  for (const pdfcodecs_test::Page& p :
       {pdfcodecs_test::GlyphPage(1, 6, false, false), pdfcodecs_test::Text(850, 1100, 200),
        pdfcodecs_test::Text(1275, 1650, 300)}) {
    const Jbig2Bitmap page = BitmapOf(p);
    Jbig2SymbolPageEncoder encoder;
    Jbig2SymbolPageData data;
    EXPECT_EQ(kJbig2UseGenericPage, encoder.Encode(page.image(), &data)) << p.width;
  }
  // Exactly half black stays with symbols.
  Jbig2Bitmap half;
  ASSERT_EQ(0, half.Create(4, 1));
  Jbig2ImageFill(&half.image(), 0);
  test::SetPixel(&half.image(), 0, 0, 1);
  test::SetPixel(&half.image(), 2, 0, 1);
  ExpectPeerDecodesPage(half.image());
}

// Components seen once that hold many black pixels are no symbols: a generic region over
// their box shows exactly their pixels (not those of repeated components inside the box),
// ORed beside the text region. A few small ones stay in the dictionary.
TEST(SymbolPageEncoder, ComponentsSeenOnceGoToAGenericRegionOfTheirOwnPixels) {
  struct Case {
    const char* what;
    uint32_t repeats, uniques;
    bool nested, picture;
    bool leftover;
  } cases[] = {
      {"unique inside repeated boxes and the reverse", 30, 5, true, true, true},
      {"a picture holding a repeated ring", 30, 0, false, true, true},
      {"a few small unique components", 30, 5, true, false, false},
      {"every glyph repeated", 30, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Jbig2Bitmap page =
        BitmapOf(pdfcodecs_test::GlyphPage(c.repeats, c.uniques, c.nested, c.picture));
    const Jbig2Bitmap left =
        BitmapOf(pdfcodecs_test::GlyphPage(c.repeats, c.uniques, c.nested, c.picture, true));
    SymbolStream s;
    ExpectPeerDecodesPage(page.image(), &s);
    if (!c.leftover) {
      EXPECT_EQ(0u, s.leftoverSize);
      continue;
    }
    ASSERT_NE(0u, s.leftoverSize);
    ExpectDecodersGive(s.leftoverOnly, left.image());
    // The region is the box of the left-over pixels.
    Jbig2Box box;
    ASSERT_TRUE(Jbig2ImageBlackBox(left.image(), &box));
    const std::vector<std::pair<uint8_t, Bytes>> segments = SegmentsOf(s.leftoverOnly);
    ASSERT_EQ(3u, segments.size());
    const Bytes& info = segments[1].second;
    ASSERT_GE(info.size(), 17u);
    EXPECT_EQ(box.width(), Jbig2ReadBE(info.data(), info.size(), 0, 4));
    EXPECT_EQ(box.height(), Jbig2ReadBE(info.data(), info.size(), 4, 4));
    EXPECT_EQ(box.x0, Jbig2ReadBE(info.data(), info.size(), 8, 4));
    EXPECT_EQ(box.y0, Jbig2ReadBE(info.data(), info.size(), 12, 4));
    EXPECT_EQ(kJbig2ComposeOr, info[16]);
  }
}

// Real scanned pages: text whose few unique components stay in the dictionary, a page
// whose large unique parts (pictures) go to a generic region beside the text, and one
// where nothing worth a symbol repeats.
TEST(SymbolPageEncoder, RealScannedPagesDecodeExactly) {
  enum Layout { kSymbolsOnly, kWithLeftover, kGenericPage };
  struct Case {
    const char* name;
    Layout layout;
  } cases[] = {{"jbig2/pdfbox/003.pbm", kSymbolsOnly},
               {"jbig2/pdfbox/005.pbm", kSymbolsOnly},
               {"jbig/mx.pbm", kWithLeftover},
               {"jbig2/pdfbox/21.pbm", kGenericPage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdfcodecs_test::FaxPage scan;  // PDF polarity
    if (!pdfcodecs_test::ReadPbmPage(pdfcodecs_test::TestDataPath(c.name), &scan))
      GTEST_SKIP() << c.name << " is not there";
    Jbig2Bitmap page;
    ASSERT_EQ(0, page.Create(scan.width, scan.height));
    Jbig2ImageLoadRows(&page.image(), scan.rows.data(), scan.Stride(), true);
    if (c.layout == kGenericPage) {
      Jbig2SymbolPageEncoder encoder;
      Jbig2SymbolPageData data;
      EXPECT_EQ(kJbig2UseGenericPage, encoder.Encode(page.image(), &data));
      continue;
    }
    SymbolStream s;
    ExpectPeerDecodesPage(page.image(), &s);
    EXPECT_EQ(c.layout == kWithLeftover, s.leftoverSize != 0);
  }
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
  const Jbig2Bitmap mixed = BitmapOf(pdfcodecs_test::GlyphPage(30, 5, true, true));
  const Jbig2Bitmap repeated = BitmapOf(pdfcodecs_test::GlyphPage(30, 0, false, false));
  const Jbig2Bitmap unique = BitmapOf(pdfcodecs_test::GlyphPage(1, 6, false, false));
  using Segments = std::vector<std::pair<uint8_t, std::vector<uint32_t>>>;
  struct Case {
    const char* what;
    const DJBig2Image& page;
    Segments segments;
  } cases[] = {
      {"text", text.image(), {{48, {}}, {0, {}}, {6, {2}}, {49, {}}}},
      {"repeated and unique", mixed.image(), {{48, {}}, {0, {}}, {6, {2}}, {39, {}}, {49, {}}}},
      {"all repeated", repeated.image(), {{48, {}}, {0, {}}, {6, {2}}, {49, {}}}},
      {"all unique", unique.image(), {{48, {}}, {39, {}}, {49, {}}}},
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
    EXPECT_EQ(c.segments, ReferencesOf(stream));
    const std::vector<pdfcodecs_test::PeerPage> peer =
        pdfcodecs_test::Jbig2decPages(stream.data(), stream.size(), true);
    ASSERT_EQ(1u, peer.size());
    EXPECT_TRUE(PackedRows(c.page) == DecodedPixels(peer[0]));
  }
}

// One encoder over several pages codes each as a fresh one would.
TEST(SymbolPageEncoder, AnEncoderReusedOverPagesCodesEachAsAFreshOne) {
  const Jbig2Bitmap pages[] = {
      TextPage(700, 400, 20, 16, 3), BitmapOf(pdfcodecs_test::GlyphPage(30, 5, true, true)),
      BitmapOf(pdfcodecs_test::GlyphPage(1, 6, false, false)),
      BitmapOf(pdfcodecs_test::GlyphPage(30, 0, false, true)), TextPage(300, 200, 9, 12, 4)};
  Jbig2SymbolPageEncoder reused;
  for (int round = 0; round < 2; ++round) {
    for (const Jbig2Bitmap& page : pages) {
      Jbig2SymbolPageData once, again;
      Jbig2SymbolPageEncoder fresh;
      const int32_t code = fresh.Encode(page.image(), &once);
      ASSERT_EQ(code, reused.Encode(page.image(), &again));
      for (auto [a, b] : {std::pair{&once.dictionary, &again.dictionary},
                          {&once.textRegion, &again.textRegion},
                          {&once.leftover, &again.leftover}})
        EXPECT_TRUE(Bytes(a->data(), a->data() + a->size()) ==
                    Bytes(b->data(), b->data() + b->size()));
    }
  }
}

TEST(SymbolPageEncoder, AllocationFailuresAreReported) {
  const Jbig2Bitmap text = TextPage(400, 200, 12, 14, 8);
  const Jbig2Bitmap mixed = BitmapOf(pdfcodecs_test::GlyphPage(30, 5, true, true));
  for (const Jbig2Bitmap* page : {&text, &mixed}) {
    const int64_t needed = pdfcodecs_test::SweepAllocations(0, kErrNoMemory, [&](auto limited) {
      Jbig2SymbolPageEncoder encoder;
      Jbig2SymbolPageData data;
      return limited([&] { return encoder.Encode(page->image(), &data); });
    });
    EXPECT_GT(needed, 5);  // analysis, contexts, symbol numbers and the buffers
  }
}

}  // namespace
}  // namespace pdfcodecs
