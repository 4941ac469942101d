// Text region decoding on streams the tests write: every reference corner with and without
// transposition, strips, negative SBDSOFFSET, refinement of instances, Huffman coding with
// standard and custom tables and run codes 32-34; jbig2dec decodes the same streams as the
// peer. Broken data fails, and hostile instance counts stop.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jbig2/huffman_custom_table.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/refinement_region.h"
#include "jbig2/symbol_id_table.h"
#include "jbig2/text_region.h"
#include "jbig2_manifest.h"
#include "jbig2_region_model.h"
#include "jbig2_text_writer.h"
#include "jbig2dec_peer.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs_test {
namespace {

using namespace pdfcodecs;
using pdfcodecs::test::Pixel;
using pdfcodecs::test::RandomPicture;
using pdfcodecs::test::SetPixel;

struct Rect {
  uint32_t x, y, w, h;
};

// Symbols of rising heights, widths rising within a height, as the dictionary writer wants.
struct SymbolSet {
  std::vector<Jbig2Bitmap> bitmaps;
  std::vector<const DJBig2Image*> pointers;

  explicit SymbolSet(std::mt19937* rng) {
    const uint32_t shapes[][2] = {{1, 1}, {3, 2},  {5, 2}, {4, 5},
                                  {9, 5}, {17, 5}, {2, 8}, {12, 11}};
    for (const auto& s : shapes) {
      bitmaps.emplace_back();
      bitmaps.back().Create(s[0], s[1]);
      RandomPicture(&bitmaps.back(), rng);
      SetPixel(&bitmaps.back().image(), 0, 0, 1);  // every symbol shows
    }
    for (const Jbig2Bitmap& b : bitmaps) pointers.push_back(&b.image());
  }
  uint32_t size() const { return static_cast<uint32_t>(pointers.size()); }
};

uint32_t CodeLength(uint32_t n) {
  uint32_t l = 0;
  while ((1u << l) < n) ++l;
  return l;
}

TextRegionParams BaseParams(const SymbolSet& symbols) {
  TextRegionParams p;
  p.SBSYMS = symbols.pointers.data();
  p.SBNUMSYMS = symbols.size();
  p.SBSYMCODELEN = CodeLength(symbols.size());
  p.SBCOMBOP = kJbig2ComposeOr;
  for (int8_t& at : p.SBRAT) at = -1;  // the nominal refinement AT pixels
  return p;
}

// Refined bitmaps for a script, owned here.
struct Refinements {
  std::vector<Jbig2Bitmap> bitmaps;
  Refinements() { bitmaps.reserve(1000); }
};

TextScript RandomScript(const TextRegionParams& p, std::mt19937* rng, Refinements* refined,
                        int strips = 6) {
  TextScript script;
  // The standard DT tables start at 1.
  script.firstDt = 1 + static_cast<int32_t>((*rng)() % 4);
  for (int s = 0; s < strips; ++s) {
    TextStrip strip;
    strip.dt = 1 + static_cast<int32_t>((*rng)() % 3);
    const int count = 1 + static_cast<int>((*rng)() % 5);
    for (int i = 0; i < count; ++i) {
      TextInstance in;
      in.ds = static_cast<int32_t>((*rng)() % 14) - (i == 0 ? 2 : 3);
      in.t = (*rng)() % p.SBSTRIPS;
      in.id = (*rng)() % p.SBNUMSYMS;
      if (p.SBREFINE && (*rng)() % 2) {
        const DJBig2Image& sym = *p.SBSYMS[in.id];
        in.rdw = static_cast<int32_t>((*rng)() % 5) - 2;
        in.rdh = static_cast<int32_t>((*rng)() % 5) - 2;
        if (int64_t{sym.width} + in.rdw < 1) in.rdw = 1 - static_cast<int32_t>(sym.width);
        if (int64_t{sym.height} + in.rdh < 1) in.rdh = 1 - static_cast<int32_t>(sym.height);
        in.rdx = static_cast<int32_t>((*rng)() % 5) - 2;
        in.rdy = static_cast<int32_t>((*rng)() % 5) - 2;
        refined->bitmaps.emplace_back();
        Jbig2Bitmap& b = refined->bitmaps.back();
        b.Create(sym.width + in.rdw, sym.height + in.rdh);
        RandomPicture(&b, rng);
        in.refined = &b.image();
      }
      strip.instances.push_back(in);
    }
    script.strips.push_back(strip);
  }
  return script;
}

constexpr uint32_t kWidth = 64, kHeight = 48;

// Our region, decoded from `coded` alone.
struct Decoded {
  int32_t result = -1;
  Jbig2Bitmap region;
};

Decoded DecodeArith(TextRegionParams p, const Bytes& coded) {
  Decoded d;
  d.region.Create(kWidth, kHeight);
  Jbig2MqDecoder mq;
  mq.Init(coded.data(), coded.size());
  Jbig2TextArithDecoders arith;
  arith.mq = &mq;
  EXPECT_EQ(0, arith.IAID.Init(p.SBSYMCODELEN));
  std::vector<uint8_t> contexts(8192, 0);
  Jbig2TextCoders coders;
  coders.arith = &arith;
  coders.refinementContexts = contexts.data();
  d.result = DecodeTextRegion(p, &coders, &d.region.image());
  return d;
}

// The standard tables of a decoder state, for the Huffman side.
const Jbig2HuffmanTable* Standard(int number) {
  static Jbig2HuffmanTable tables[15];
  static bool built[15] = {};
  if (!built[number - 1]) {
    const Jbig2StandardTableLines& l = kJbig2StandardTables[number - 1];
    EXPECT_EQ(kJbig2HuffmanBuilt, tables[number - 1].Build(l.lines, l.count, l.htoob));
    built[number - 1] = true;
  }
  return &tables[number - 1];
}

Decoded DecodeHuffman(TextRegionParams p, const Jbig2TextHuffmanTables& tables,
                      const Bytes& coded) {
  Decoded d;
  d.region.Create(kWidth, kHeight);
  Jbig2HuffmanBitReader reader(coded.data(), coded.size());
  Jbig2HuffmanTable ids;
  d.result = ReadJbig2SymbolIdTable(&reader, p.SBNUMSYMS, &ids);
  if (d.result < 0) return d;
  p.SBSYMCODES = &ids;
  p.tables = tables;
  std::vector<uint8_t> contexts(8192, 0);
  Jbig2TextCoders coders;
  coders.reader = &reader;
  coders.refinementContexts = contexts.data();
  d.result = DecodeTextRegion(p, &coders, &d.region.image());
  return d;
}

Bytes RegionRows(const DJBig2Image& im) {
  Bytes rows;
  for (uint32_t y = 0; y < im.height; ++y)
    rows.insert(rows.end(), im.data + size_t{y} * im.stride,
                im.data + size_t{y} * im.stride + (im.width + 7) / 8);
  return PixelsOnly(rows, im.width);
}

// The page jbig2dec makes of the dictionary, optional tables segments and the region.
PeerPage PeerDecode(const SymbolSet& symbols, const TextRegionParams& p, uint32_t huffmanFlags,
                    const Bytes& coded, const std::vector<Bytes>& tables = {}) {
  std::vector<TestSegment> segments;
  segments.push_back(PageInfo(0, 1, PageInfoData(kWidth, kHeight)));
  segments.push_back(Plain(1, 0, 1, SymbolDictData(symbols.pointers)));
  TestSegment region = Plain(2 + static_cast<uint32_t>(tables.size()), 6, 1,
                             TextRegionData(p, kWidth, kHeight, 0, 0, 0, huffmanFlags, coded));
  region.referred.push_back(1);
  for (size_t i = 0; i < tables.size(); ++i) {
    segments.push_back(Plain(2 + static_cast<uint32_t>(i), 53, 1, tables[i]));
    region.referred.push_back(2 + static_cast<uint32_t>(i));
  }
  segments.push_back(region);
  const Bytes stream = Stream(Organisation::kEmbedded, segments);
  return Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
}

void ExpectPeerAgrees(const Decoded& ours, const PeerPage& peer) {
  ASSERT_EQ(0, ours.result);
  ASSERT_TRUE(peer.ok);
  EXPECT_TRUE(RegionRows(ours.region.image()) == PixelsOnly(peer.rows, peer.width));
}

bool AnyBlack(const DJBig2Image& im) {
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t x = 0; x < im.width; ++x)
      if (Pixel(im, x, y)) return true;
  return false;
}

// Every corner with and without transposition, one and four strips, SBDSOFFSET negative,
// zero and positive, each composition operator in turn, a third of them with refinements.
TEST(Jbig2TextRegion, CornersStripsAndOffsetsAgreeWithPeer) {
  std::mt19937 rng(11);
  const SymbolSet symbols(&rng);
  int cases = 0;
  for (uint8_t corner = 0; corner < 4; ++corner) {
    for (bool transposed : {false, true}) {
      for (uint32_t strips : {1u, 4u}) {
        for (int32_t offset : {-7, 0, 5}) {
          SCOPED_TRACE("corner " + std::to_string(corner) + (transposed ? " transposed" : "") +
                       " strips " + std::to_string(strips) + " offset " + std::to_string(offset));
          TextRegionParams p = BaseParams(symbols);
          p.REFCORNER = corner;
          p.TRANSPOSED = transposed;
          p.SBSTRIPS = strips;
          p.SBDSOFFSET = offset;
          p.SBCOMBOP = cases % 4;  // OR, AND, XOR, XNOR
          p.SBDEFPIXEL = p.SBCOMBOP == kJbig2ComposeAnd;
          p.SBREFINE = cases % 3 == 1;
          Refinements refined;
          const TextScript script = RandomScript(p, &rng, &refined);
          p.SBNUMINSTANCES = script.Count();
          const Bytes coded = EncodeTextArith(p, script);
          const Decoded ours = DecodeArith(p, coded);
          EXPECT_TRUE(AnyBlack(ours.region.image()));
          ExpectPeerAgrees(ours, PeerDecode(symbols, p, 0, coded));
          ++cases;
        }
      }
    }
  }
}

// A 3 x 2 symbol with TRANSPOSED and REFCORNER top right: T is the column of its right
// edge, S the row of its top, and CURS moves down by its height.
TEST(Jbig2TextRegion, TransposedTopRightPlacesByHand) {
  Jbig2Bitmap symbol;
  ASSERT_EQ(0, symbol.Create(3, 2));
  SetPixel(&symbol.image(), 0, 0, 1);  // its top left pixel only
  const DJBig2Image* syms[] = {&symbol.image()};
  TextRegionParams p;
  p.SBSYMS = syms;
  p.SBNUMSYMS = 1;
  p.REFCORNER = 3;
  p.TRANSPOSED = true;
  TextScript script;
  script.firstDt = 0;
  TextStrip strip;
  strip.dt = 10;  // T = 10
  TextInstance first;
  first.ds = 4;  // S = 4
  TextInstance second;
  second.ds = 1;  // S = 4 + (2 - 1) + 1 + 0
  strip.instances = {first, second};
  script.strips = {strip};
  p.SBNUMINSTANCES = 2;
  const Decoded d = DecodeArith(p, EncodeTextArith(p, script));
  ASSERT_EQ(0, d.result);
  int black = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) black += Pixel(d.region.image(), x, y);
  EXPECT_EQ(2, black);
  EXPECT_EQ(1, Pixel(d.region.image(), 8, 4));  // columns 8-10, rows 4-5
  EXPECT_EQ(1, Pixel(d.region.image(), 8, 6));  // the next one right below
}

// Refined instances, arithmetic against the peer; the same instances Huffman-coded (each
// refinement in bytes of its own after RSIZE) decode to the same region. jbig2dec 0.19
// reads such Huffman refinements otherwise, as it does the public files of that kind.
TEST(Jbig2TextRegion, RefinedInstancesAgreeWithPeer) {
  std::mt19937 rng(12);
  const SymbolSet symbols(&rng);
  for (uint8_t grTemplate : {0, 1}) {
    SCOPED_TRACE("template " + std::to_string(grTemplate));
    TextRegionParams p = BaseParams(symbols);
    p.SBREFINE = true;
    p.SBRTEMPLATE = grTemplate;
    const int8_t at[4] = {-2, -1, 1, 1};
    for (int i = 0; i < 4; ++i) p.SBRAT[i] = grTemplate == 0 ? at[i] : 0;
    p.REFCORNER = 1;
    Refinements refined;
    const TextScript script = RandomScript(p, &rng, &refined, 8);
    p.SBNUMINSTANCES = script.Count();
    ASSERT_GT(refined.bitmaps.size(), 5u);
    const Bytes arith = EncodeTextArith(p, script);
    const Decoded fromArith = DecodeArith(p, arith);
    ExpectPeerAgrees(fromArith, PeerDecode(symbols, p, 0, arith));

    // B.6, B.8, B.11, B.15 for every refinement delta, B.1 for sizes.
    p.SBHUFF = true;
    const TextTables tables{StandardLines(6),  StandardLines(8),  StandardLines(11),
                            StandardLines(15), StandardLines(15), StandardLines(15),
                            StandardLines(15), StandardLines(1)};
    const std::vector<int32_t> lengths(symbols.size(), 3);
    const Bytes huffman = EncodeTextHuffman(p, tables, lengths, PlainRunCodes(lengths), script);
    const Jbig2TextHuffmanTables ours{Standard(6),  Standard(8),  Standard(11), Standard(15),
                                      Standard(15), Standard(15), Standard(15), Standard(1)};
    const Decoded fromHuffman = DecodeHuffman(p, ours, huffman);
    ASSERT_EQ(0, fromHuffman.result);
    EXPECT_TRUE(RegionRows(fromArith.region.image()) == RegionRows(fromHuffman.region.image()));
  }
}

// Every standard table a selector can choose, in three combinations.
TEST(Jbig2TextRegion, HuffmanStandardTablesAgreeWithPeer) {
  std::mt19937 rng(13);
  const SymbolSet symbols(&rng);
  struct Case {
    int fs, ds, dt;
    uint32_t flags;
  };
  const Case cases[] = {
      {6, 8, 11, 0x00}, {7, 9, 12, 0x01 | 1 << 2 | 1 << 4}, {6, 10, 13, 0x00 | 2 << 2 | 2 << 4}};
  for (const Case& c : cases) {
    for (uint32_t strips : {1u, 8u}) {
      SCOPED_TRACE("B." + std::to_string(c.fs) + " B." + std::to_string(c.ds) + " B." +
                   std::to_string(c.dt) + " strips " + std::to_string(strips));
      TextRegionParams p = BaseParams(symbols);
      p.SBHUFF = true;
      p.SBSTRIPS = strips;
      p.SBDSOFFSET = -2;
      p.REFCORNER = 2;
      Refinements none;
      const TextScript script = RandomScript(p, &rng, &none);
      p.SBNUMINSTANCES = script.Count();
      const TextTables tables{StandardLines(c.fs), StandardLines(c.ds), StandardLines(c.dt),
                              StandardLines(14),   StandardLines(14),   StandardLines(14),
                              StandardLines(14),   StandardLines(1)};
      std::vector<int32_t> lengths = {2, 3, 3, 4, 4, 4, 5, 5};  // a complete prefix code
      const Bytes coded = EncodeTextHuffman(p, tables, lengths, PlainRunCodes(lengths), script);
      const Jbig2TextHuffmanTables ours{Standard(c.fs), Standard(c.ds), Standard(c.dt),
                                        Standard(14),   Standard(14),   Standard(14),
                                        Standard(14),   Standard(1)};
      ExpectPeerAgrees(DecodeHuffman(p, ours, coded), PeerDecode(symbols, p, c.flags, coded));
    }
  }
}

// Tables segment data: flags (HTOOB, HTPS - 1, HTRS - 1), HTLOW, HTHIGH, then the lines.
Bytes TableData(bool oob, uint32_t ps, uint32_t rs, int32_t low, int32_t high,
                const BitWriter& lines) {
  Bytes out;
  out.push_back(static_cast<uint8_t>((oob ? 1 : 0) | (ps - 1) << 1 | (rs - 1) << 4));
  PutBE(out, static_cast<uint32_t>(low), 4);
  PutBE(out, static_cast<uint32_t>(high), 4);
  out.insert(out.end(), lines.bytes().begin(), lines.bytes().end());
  out.push_back(0);  // jbig2dec 0.19 wants a byte more than the lines need
  return out;
}

// Custom FS, DS (with out-of-band) and DT tables, taken in that order from the referred
// tables segments.
TEST(Jbig2TextRegion, HuffmanCustomTablesAgreeWithPeer) {
  std::mt19937 rng(14);
  const SymbolSet symbols(&rng);
  // FS: values -4..27 in 4 lines of 3 range bits, prefix 3 (lower and upper lines 4 bits).
  BitWriter fsLines;
  for (int i = 0; i < 4; ++i) fsLines.Put("0011 0011");  // PREFLEN 3, RANGELEN 3
  fsLines.Put("0100 0100");                              // lower, upper PREFLEN 4
  const std::vector<Jbig2HuffmanLine> fsModel = {{3, 3, -4}, {3, 3, 4},         {3, 3, 12},
                                                 {3, 3, 20}, {4, 32, -5, true}, {4, 32, 28}};
  // DS with out-of-band: -8..7 in 2 lines, OOB at PREFLEN 2.
  BitWriter dsLines;
  dsLines.Put("010 011 010 011");  // PREFLEN 2 RANGELEN 3, twice
  dsLines.Put("100 100 010");      // lower 4, upper 4, OOB 2
  const std::vector<Jbig2HuffmanLine> dsModel = {
      {2, 3, -8}, {2, 3, 0}, {4, 32, -9, true}, {4, 32, 8}, {2, 0, 0}};
  // DT: 0..15 in one line of 4 range bits.
  BitWriter dtLines;
  dtLines.Put("001 100 010 010");
  const std::vector<Jbig2HuffmanLine> dtModel = {{1, 4, 0}, {2, 32, -1, true}, {2, 32, 16}};
  const std::vector<Bytes> tableData = {TableData(false, 4, 4, -4, 28, fsLines),
                                        TableData(true, 3, 3, -8, 8, dsLines),
                                        TableData(false, 3, 3, 0, 16, dtLines)};
  Jbig2HuffmanTable built[3];
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(kJbig2HuffmanBuilt,
              BuildJbig2CustomTable(tableData[i].data(), tableData[i].size(), &built[i]));

  // Each of FS, DS, DT custom or standard (B.6, B.8, B.11); the custom ones are the next
  // tables segments in turn.
  for (int custom = 1; custom < 8; ++custom) {
    SCOPED_TRACE("custom " + std::to_string(custom));
    TextRegionParams p = BaseParams(symbols);
    p.SBHUFF = true;
    p.SBDSOFFSET = 1;
    Refinements none;
    const TextScript script = RandomScript(p, &rng, &none);
    p.SBNUMINSTANCES = script.Count();
    const Jbig2StandardTableLines models[3] = {{fsModel.data(), fsModel.size(), false},
                                               {dsModel.data(), dsModel.size(), true},
                                               {dtModel.data(), dtModel.size(), false}};
    const int standard[3] = {6, 8, 11};
    Jbig2StandardTableLines chosen[3];
    const Jbig2HuffmanTable* ours[3];
    std::vector<Bytes> segments;
    uint32_t flags = 0;
    for (int i = 0; i < 3; ++i) {
      const bool c = custom & (1 << i);
      chosen[i] = c ? models[i] : StandardLines(standard[i]);
      ours[i] = c ? &built[i] : Standard(standard[i]);
      if (c) segments.push_back(tableData[i]);
      if (c) flags |= 3u << (2 * i);
    }
    const TextTables tables{chosen[0],         chosen[1],         chosen[2],
                            StandardLines(14), StandardLines(14), StandardLines(14),
                            StandardLines(14), StandardLines(1)};
    const std::vector<int32_t> lengths(symbols.size(), 3);
    const Bytes coded = EncodeTextHuffman(p, tables, lengths, PlainRunCodes(lengths), script);
    const Jbig2TextHuffmanTables t{ours[0],      ours[1],      ours[2],      Standard(14),
                                   Standard(14), Standard(14), Standard(14), Standard(1)};
    ExpectPeerAgrees(DecodeHuffman(p, t, coded), PeerDecode(symbols, p, flags, coded, segments));
  }
}

// Symbol code lengths given by run codes 32 (repeat), 33 (short zero run) and 34 (long
// zero run) among plain lengths, for 40 symbols of which 12 have codes.
TEST(Jbig2TextRegion, RunCodes32To34AgreeWithPeer) {
  std::mt19937 rng(15);
  std::vector<Jbig2Bitmap> many(40);
  std::vector<const DJBig2Image*> pointers;
  for (uint32_t i = 0; i < 40; ++i) {
    many[i].Create(1 + i, 6);  // one height class, widths rising
    RandomPicture(&many[i], &rng);
    SetPixel(&many[i].image(), 0, 0, 1);
    pointers.push_back(&many[i].image());
  }
  // 3 and four repeats, 8 zeros, 4 4 and three repeats, 13 zeros, 5 5, 7 zeros.
  const RunCodes runs = {{3, 0},  {32, 1}, {33, 5}, {4, 0}, {4, 0},
                         {32, 0}, {34, 2}, {5, 0},  {5, 0}, {33, 4}};
  std::vector<int32_t> lengths;
  const std::pair<int32_t, int> spans[] = {{3, 5}, {0, 8}, {4, 5}, {0, 13}, {5, 2}, {0, 7}};
  for (const auto& span : spans) lengths.insert(lengths.end(), span.second, span.first);
  ASSERT_EQ(40u, lengths.size());

  TextRegionParams p;
  p.SBSYMS = pointers.data();
  p.SBNUMSYMS = 40;
  p.SBHUFF = true;
  TextScript script;
  script.firstDt = 1;
  for (uint32_t id : {0u, 4u, 13u, 17u, 31u, 32u, 2u}) {
    TextStrip strip;
    strip.dt = 6;
    TextInstance in;
    in.ds = static_cast<int32_t>(id % 7);
    in.id = id;
    strip.instances.push_back(in);
    script.strips.push_back(strip);
  }
  p.SBNUMINSTANCES = script.Count();
  const TextTables tables{StandardLines(6),  StandardLines(8),  StandardLines(11),
                          StandardLines(14), StandardLines(14), StandardLines(14),
                          StandardLines(14), StandardLines(1)};
  const Bytes coded = EncodeTextHuffman(p, tables, lengths, runs, script);
  const Jbig2TextHuffmanTables ours{Standard(6),  Standard(8),  Standard(11), Standard(14),
                                    Standard(14), Standard(14), Standard(14), Standard(1)};
  const Decoded d = DecodeHuffman(p, ours, coded);
  std::vector<TestSegment> segments;
  segments.push_back(PageInfo(0, 1, PageInfoData(kWidth, kHeight)));
  segments.push_back(Plain(1, 0, 1, SymbolDictData(pointers)));
  TestSegment region = Plain(2, 6, 1, TextRegionData(p, kWidth, kHeight, 0, 0, 0, 0, coded));
  region.referred.push_back(1);
  segments.push_back(region);
  const Bytes stream = Stream(Organisation::kEmbedded, segments);
  ExpectPeerAgrees(d, Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0));
}

// ---- text region segments through DJbig2Codec ----

constexpr uint32_t kPageW = 90, kPageH = 70;

// A text region segment's data for an arithmetic script.
Bytes ArithRegion(TextRegionParams p, const TextScript& script, Rect r = {0, 0, kWidth, kHeight},
                  uint8_t op = 0) {
  p.SBNUMINSTANCES = script.Count();
  return TextRegionData(p, r.w, r.h, r.x, r.y, op, 0, EncodeTextArith(p, script));
}

// Page information, the dictionary (segment 2), then `more`.
Bytes PageStream(const SymbolSet& symbols, std::vector<TestSegment> more) {
  std::vector<TestSegment> segments = {PageInfo(1, 1, PageInfoData(kPageW, kPageH)),
                                       Segment(2, 0, {}, SymbolDictData(symbols.pointers))};
  segments.insert(segments.end(), more.begin(), more.end());
  return Stream(Organisation::kEmbedded, segments);
}

void ExpectSamePage(const Bytes& stream) {
  int32_t result = 1;
  const PeerPage ours = OurPage(stream, SIZE_MAX, &result);
  EXPECT_EQ(0, result);
  const PeerPage bytewise = OurPage(stream, 1);
  const PeerPage peer = Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
  ASSERT_TRUE(ours.ok && peer.ok);
  EXPECT_EQ(0u, DifferentPixels(ours, peer));
  EXPECT_EQ(0u, DifferentPixels(ours, bytewise)) << "byte by byte";
}

// Two regions at places of their own with external operators, one Huffman-coded with a
// custom table, one arithmetic with refinements, and a region reaching past the page.
TEST(Jbig2TextRegionSegment, RegionsOnAPageAgreeWithPeer) {
  std::mt19937 rng(21);
  const SymbolSet symbols(&rng);
  TextRegionParams p = BaseParams(symbols);
  p.SBREFINE = true;
  p.REFCORNER = 3;
  p.TRANSPOSED = true;
  p.SBSTRIPS = 2;
  Refinements refined;
  const TextScript script = RandomScript(p, &rng, &refined);
  const Bytes first = ArithRegion(p, script, {7, 5, 60, 40}, 0);

  TextRegionParams h = BaseParams(symbols);
  h.SBHUFF = true;
  h.SBDEFPIXEL = 1;
  h.SBCOMBOP = kJbig2ComposeXor;
  Refinements none;
  const TextScript hs = RandomScript(h, &rng, &none);
  h.SBNUMINSTANCES = hs.Count();
  // DT from a custom table: 0..15 in one line of 4 range bits.
  BitWriter dtLines;
  dtLines.Put("001 100 010 010");
  const std::vector<Jbig2HuffmanLine> dtModel = {{1, 4, 0}, {2, 32, -1, true}, {2, 32, 16}};
  const TextTables tables{StandardLines(7),  StandardLines(10), {dtModel.data(), 3, false},
                          StandardLines(14), StandardLines(14), StandardLines(14),
                          StandardLines(14), StandardLines(1)};
  const std::vector<int32_t> lengths(symbols.size(), 3);
  const Bytes coded = EncodeTextHuffman(h, tables, lengths, PlainRunCodes(lengths), hs);
  const Bytes second = TextRegionData(h, 50, 50, 60, 40, 2, 1 | 2 << 2 | 3 << 4, coded);
  ExpectSamePage(PageStream(symbols, {Segment(3, 6, {2}, first),
                                      Segment(4, 53, {}, TableData(false, 3, 3, 0, 16, dtLines)),
                                      Segment(5, 7, {2, 4}, second)}));
}

// Each malformed field fails its segment: DecodePage, whose result is the last segment's,
// fails, and a good region after it still decodes as if the bad one were absent. A symbol
// ID past the count fails too, after the instances before it are drawn.
TEST(Jbig2TextRegionSegment, MalformedFieldsFailTheSegmentAndDecodingGoesOn) {
  std::mt19937 rng(22);
  const SymbolSet symbols(&rng);
  TextRegionParams p = BaseParams(symbols);
  Refinements none;
  const TextScript script = RandomScript(p, &rng, &none);
  const TestSegment good = Segment(9, 6, {2}, ArithRegion(p, script, {20, 20, 64, 48}));

  TextRegionParams huff = BaseParams(symbols);
  huff.SBHUFF = true;
  huff.SBNUMINSTANCES = 1;
  TextRegionParams refine = huff;
  refine.SBREFINE = true;
  auto huffmanRegion = [&](const TextRegionParams& q, uint32_t flags) {
    return TextRegionData(q, kWidth, kHeight, 0, 0, 0, flags, Bytes(64, 0));
  };
  BitWriter badLines;
  badLines.Put("001 100 001 001");  // three codes of 1 bit: no prefix code
  struct Case {
    const char* name;
    std::vector<TestSegment> segments;
  };
  const Case cases[] = {
      {"reserved FS selector", {Segment(3, 6, {2}, huffmanRegion(huff, 2))}},
      {"reserved RDW selector", {Segment(3, 6, {2}, huffmanRegion(refine, 2 << 6))}},
      {"no symbols", {Segment(3, 6, {}, ArithRegion(p, script))}},
      {"custom table missing", {Segment(3, 6, {2}, huffmanRegion(huff, 3))}},
      {"custom table that does not build",
       {Segment(3, 53, {}, TableData(false, 3, 3, 0, 16, badLines)),
        Segment(4, 6, {2, 3}, huffmanRegion(huff, 3))}},
  };
  const PeerPage alone = OurPage(PageStream(symbols, {good}));
  ASSERT_TRUE(alone.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t live = MKLiveAllocations();
    int32_t result = 0;
    OurPage(PageStream(symbols, c.segments), SIZE_MAX, &result);
    EXPECT_EQ(-1, result);
    std::vector<TestSegment> then = c.segments;
    then.push_back(good);
    const PeerPage page = OurPage(PageStream(symbols, then), SIZE_MAX, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(0u, DifferentPixels(alone, page));
    EXPECT_EQ(live, MKLiveAllocations());
  }

  // Three symbols have 2-bit IDs, so ID 3 can be coded: past the count.
  const std::vector<const DJBig2Image*> three(symbols.pointers.begin(),
                                              symbols.pointers.begin() + 3);
  TextRegionParams q = p;
  q.SBSYMS = three.data();
  q.SBNUMSYMS = 3;
  q.SBSYMCODELEN = 2;
  TextScript badId;
  badId.firstDt = 0;
  badId.strips.resize(1);
  badId.strips[0].dt = 0;
  badId.strips[0].instances.resize(2);
  badId.strips[0].instances[1].id = 3;
  q.SBNUMINSTANCES = 2;
  const Bytes region = TextRegionData(q, kWidth, kHeight, 0, 0, 0, 0, EncodeTextArith(q, badId));
  int32_t result = 0;
  const PeerPage page =
      OurPage(Stream(Organisation::kEmbedded,
                     {PageInfo(1, 1, PageInfoData(kPageW, kPageH)),
                      Segment(2, 0, {}, SymbolDictData(three)), Segment(3, 6, {2}, region)}),
              SIZE_MAX, &result);
  EXPECT_EQ(-1, result);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(0x80, page.rows[0] & 0x80);  // symbol 0, a 1 x 1 black pixel, at (0, 0)
}

// A strip ends only with an out-of-band S difference, so SBNUMINSTANCES does not end one
// that never ends, and data that has ended reads on as 0xFF bytes. A strip of 70000
// instances, each just left of a 64 x 48 region, stops at the bound the region's size gives
// (one instance for every 4 pixels plus 65536) and fails; one of 60000 decodes. So do
// broken data at every reference corner.
TEST(Jbig2TextRegion, HostileInstanceCountsStop) {
  std::mt19937 rng(23);
  const SymbolSet symbols(&rng);
  for (uint32_t count : {60000u, 70000u}) {
    TextRegionParams p = BaseParams(symbols);
    TextScript script;
    script.endStrips = count < 65536;
    script.strips.resize(1);
    script.strips[0].instances.resize(count);
    script.strips[0].instances[0].ds = -100;
    for (TextInstance& in : script.strips[0].instances)
      if (&in != &script.strips[0].instances[0])
        in.ds = -static_cast<int32_t>(symbols.pointers[0]->width);
    p.SBNUMINSTANCES = count < 65536 ? count : 0xFFFFFFFF;
    EXPECT_EQ(count < 65536 ? 0 : -1, DecodeArith(p, EncodeTextArith(p, script)).result) << count;
  }
  for (uint8_t corner = 0; corner < 4; ++corner) {
    for (bool refine : {false, true}) {
      TextRegionParams p = BaseParams(symbols);
      p.REFCORNER = corner;
      p.SBREFINE = refine;
      p.SBNUMINSTANCES = 0xFFFFFFFF;
      for (const Bytes& data : {Bytes{}, Bytes{0x00}, Bytes{0x12, 0x34, 0x56}})
        EXPECT_EQ(-1, DecodeArith(p, data).result);
    }
  }
}

}  // namespace
}  // namespace pdfcodecs_test
