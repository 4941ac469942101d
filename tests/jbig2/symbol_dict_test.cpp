// Symbol dictionary segments written by the test writer: arithmetic dictionaries of every
// template, Huffman ones with uncompressed and MMR collective bitmaps, refinements of input
// and new symbols, export runs, context reuse and retention, and malformed or hostile
// fields, which end as the decoder promises (a -1 header, or a dictionary with no symbols).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/symbol_dict_segment.h"
#include "pdfcodecs/memory.h"
#include "support/alloc_limit.h"
#include "symbol_dict_writer.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::Jbig2DecoderState;
using pdfcodecs::Jbig2SymbolDictSegment;
using pdfcodecs::test::SamePixels;

Jbig2SymbolDictSegment* FindDict(const Jbig2DecoderState& state, uint32_t number) {
  for (pdfcodecs::Jbig2Segment* s : state.segments)
    if (s->number() == number) return static_cast<Jbig2SymbolDictSegment*>(s);
  return nullptr;
}

// A page of `width` x `height` and its dictionaries, decoded.
struct Decoded {
  std::unique_ptr<Jbig2DecoderState> state;

  Jbig2SymbolDictSegment* Dict(uint32_t number) const { return FindDict(*state, number); }
  // The dictionary's processing result (it is processed once; this returns that result).
  int32_t Result(uint32_t number) const { return Dict(number)->Process(state->FindPage(1)); }
};

Decoded DecodeDictionaries(const std::vector<TestSegment>& dictionaries, uint32_t width = 64,
                           uint32_t height = 64) {
  std::vector<TestSegment> segments = {PageInfo(1, 1, PageInfoData(width, height))};
  segments.insert(segments.end(), dictionaries.begin(), dictionaries.end());
  const Bytes stream = Stream(Organisation::kEmbedded, segments);
  Decoded d;
  d.state.reset(new Jbig2DecoderState(1, nullptr));
  EXPECT_LE(0, d.state->Pump(stream.data(), stream.size()));
  EXPECT_EQ(0, d.state->PreDecode());
  d.state->DecodePage(1);
  return d;
}

void ExpectExports(const Jbig2SymbolDictSegment& dict,
                   const std::vector<const DJBig2Image*>& expected) {
  ASSERT_EQ(expected.size(), dict.ExportedCount());
  for (uint32_t i = 0; i < dict.ExportedCount(); ++i)
    EXPECT_TRUE(SamePixels(*expected[i], *dict.Exported(i))) << "symbol " << i;
}

// Runs that export about half of `total` symbols, in runs of up to 4.
std::vector<uint32_t> RandomRuns(uint32_t total, std::mt19937* rng) {
  std::vector<uint32_t> runs;
  for (uint32_t left = total; left;) {
    const uint32_t run = std::min<uint32_t>(left, (*rng)() % 5);
    runs.push_back(run);
    left -= run;
  }
  if (runs.size() % 2 == 1) runs.push_back(0);
  return runs;
}

std::vector<const DJBig2Image*> Images(const std::vector<WrittenClass>& classes) {
  std::vector<const DJBig2Image*> out;
  for (const WrittenClass& c : classes)
    for (const WrittenSymbol& s : c.symbols) out.push_back(&s.bitmap.image());
  return out;
}

struct DictCase {
  const char* name;
  DictOptions options;
  uint32_t classes, perClass;
  bool input;  // refers to a first dictionary of 6 symbols
};

DictOptions Options(bool huffman, bool refagg, uint8_t tmpl, uint8_t rtmpl, bool mmr = false) {
  DictOptions s;
  s.huffman = huffman;
  s.refagg = refagg;
  s.tmpl = tmpl;
  s.rtmpl = rtmpl;
  s.mmr = mmr;
  return s;
}

DictOptions WithAt(DictOptions s, std::vector<int8_t> at) {
  for (size_t i = 0; i < at.size(); ++i) s.at[i] = at[i];
  return s;
}

const DictCase kDictionaries[] = {
    {"arith T0", Options(false, false, 0, 0), 4, 5, false},
    {"arith T0 far AT pixels", WithAt(Options(false, false, 0, 0), {-8, 0, 5, -3, -6, -1, 7, -4}),
     3, 4, true},
    {"arith T1", Options(false, false, 1, 0), 3, 6, false},
    {"arith T2 AT (-3, 0)", WithAt(Options(false, false, 2, 0), {-3, 0}), 3, 4, true},
    {"arith T3", Options(false, false, 3, 0), 5, 3, false},
    {"huffman uncompressed", Options(true, false, 0, 0), 4, 6, false},
    {"huffman MMR", Options(true, false, 0, 0, true), 4, 6, true},
    {"arith refinement T0", Options(false, true, 0, 0), 3, 4, true},
    {"arith refinement T1", Options(false, true, 1, 1), 3, 4, true},
    {"huffman refinement T0", Options(true, true, 0, 0), 3, 4, true},
    {"huffman refinement T1", Options(true, true, 0, 1), 3, 4, true},
};

TEST(Jbig2SymbolDictTest, WrittenDictionariesExportTheirSymbols) {
  for (const DictCase& c : kDictionaries) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      // The first dictionary: input symbols for the second.
      const DictOptions firstOptions;
      const std::vector<WrittenClass> firstClasses = RandomClasses(2, 3, false, false, 0, &rng);
      const Bytes first = DictWriter(firstOptions, {}, firstClasses).Write();
      const std::vector<const DJBig2Image*> input =
          c.input ? Images(firstClasses) : std::vector<const DJBig2Image*>{};

      DictOptions options = c.options;
      const std::vector<WrittenClass> classes =
          RandomClasses(c.classes, c.perClass, options.huffman, options.refagg,
                        static_cast<uint32_t>(input.size()), &rng);
      options.runs =
          RandomRuns(static_cast<uint32_t>(input.size()) + NewSymbolCount(classes), &rng);
      DictContexts contexts;
      const Bytes second =
          DictWriter(options, input, classes).Write(UINT32_MAX, UINT32_MAX, &contexts);
      std::vector<uint32_t> referred;
      if (c.input) referred.push_back(2);
      const Decoded d =
          DecodeDictionaries({Segment(2, 0, {}, first), Segment(3, 0, referred, second)});
      EXPECT_EQ(0, d.Result(3));
      ExpectExports(*d.Dict(2), Images(firstClasses));
      ExpectExports(*d.Dict(3), ExportedModel(options, input, classes));
    }
  }
}

// Huffman dictionaries with B.5 and B.3, whose steps may go down, and with custom tables
// from the tables segments they refer to (the height table first, then the width table).
TEST(Jbig2SymbolDictTest, HuffmanTableSelectors) {
  using pdfcodecs::Jbig2HuffmanLine;
  using pdfcodecs::test::BitWriter;
  // Heights: 1-32 in one prefix bit and five range bits, then the lower and upper ranges.
  const Jbig2HuffmanLine dhLines[] = {{1, 5, 1}, {2, 32, 0, true}, {2, 32, 33}};
  // Widths: 0-31, the ranges and OOB.
  const Jbig2HuffmanLine dwLines[] = {{1, 5, 0}, {3, 32, -1, true}, {3, 32, 32}, {2, 0, 0}};
  const pdfcodecs::Jbig2StandardTableLines dh = {dhLines, 3, false}, dw = {dwLines, 4, true};
  BitWriter dhFields, dwFields;  // PREFLEN and RANGELEN in 3 bits each
  dhFields.Put("001 101 010 010");
  dwFields.Put("001 101 011 011 010");
  const Bytes dhTable = pdfcodecs::test::TablesSegment(false, 3, 3, 1, 33, dhFields);
  const Bytes dwTable = pdfcodecs::test::TablesSegment(true, 3, 3, 0, 32, dwFields);
  for (uint8_t selector : {1, 3}) {
    for (bool mmr : {false, true}) {
      SCOPED_TRACE("selector " + std::to_string(selector) + (mmr ? " MMR" : ""));
      std::mt19937 rng(selector + 2 * mmr);
      DictOptions options = Options(true, false, 0, 0, mmr);
      options.dhSelector = options.dwSelector = selector;
      options.customDh = &dh;
      options.customDw = &dw;
      // Widths up and down: only the growing steps fit B.2.
      const std::vector<WrittenClass> classes = RandomClasses(4, 5, false, false, 0, &rng);
      options.runs = RandomRuns(NewSymbolCount(classes), &rng);
      const Bytes data = DictWriter(options, {}, classes).Write();
      const Decoded d = DecodeDictionaries(
          {Plain(2, 53, 1, dhTable), Plain(3, 53, 1, dwTable), Segment(4, 0, {2, 3}, data)});
      EXPECT_EQ(0, d.Result(4));
      ExpectExports(*d.Dict(4), ExportedModel(options, {}, classes));
    }
  }
}

// Aggregate symbols: small text regions over the input symbols and the new ones before,
// some instances refined, on the coders the dictionary carries on from symbol to symbol.
TEST(Jbig2SymbolDictTest, AggregateSymbolsComposeTheirParts) {
  for (const DictOptions& base : {Options(false, true, 0, 0), Options(false, true, 2, 1),
                                  Options(true, true, 0, 0), Options(true, true, 0, 1)}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(base.huffman ? "huffman" : "arith") + " rtemplate " +
                   std::to_string(base.rtmpl) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      const std::vector<WrittenClass> firstClasses = RandomClasses(2, 3, false, false, 0, &rng);
      const Bytes first = DictWriter(DictOptions{}, {}, firstClasses).Write();
      const std::vector<const DJBig2Image*> input = Images(firstClasses);
      DictOptions options = base;
      const std::vector<WrittenClass> classes = RandomAggregates(3, 3, input, &rng);
      options.runs =
          RandomRuns(static_cast<uint32_t>(input.size()) + NewSymbolCount(classes), &rng);
      const Bytes second = DictWriter(options, input, classes).Write();
      const Decoded d = DecodeDictionaries({Segment(2, 0, {}, first), Segment(3, 0, {2}, second)});
      EXPECT_EQ(0, d.Result(3));
      ExpectExports(*d.Dict(3), ExportedModel(options, input, classes));
    }
  }
}

// No new symbols: the dictionary re-exports some of the symbols of the two it refers to.
TEST(Jbig2SymbolDictTest, NoNewSymbolsExportsInputSymbolsOnly) {
  std::mt19937 rng(7);
  const std::vector<WrittenClass> a = RandomClasses(2, 3, false, false, 0, &rng);
  const std::vector<WrittenClass> b = RandomClasses(1, 4, true, false, 0, &rng);
  const Bytes first = DictWriter(DictOptions{}, {}, a).Write();
  const Bytes second = DictWriter(Options(true, false, 0, 0), {}, b).Write();
  std::vector<const DJBig2Image*> input = Images(a);
  for (const DJBig2Image* im : Images(b)) input.push_back(im);
  for (bool huffman : {false, true}) {
    SCOPED_TRACE(huffman ? "huffman" : "arith");
    DictOptions options = Options(huffman, false, 0, 0);
    options.runs = RandomRuns(static_cast<uint32_t>(input.size()), &rng);
    const Bytes third = DictWriter(options, input, {}).Write();
    const Decoded d = DecodeDictionaries(
        {Segment(2, 0, {}, first), Segment(3, 0, {}, second), Segment(4, 0, {2, 3}, third)});
    EXPECT_EQ(0, d.Result(4));
    ExpectExports(*d.Dict(4), ExportedModel(options, input, {}));
  }
}

// A dictionary that keeps its contexts hands them to the next one that asks for them: the
// second is coded with the contexts the first ended with.
TEST(Jbig2SymbolDictTest, RetainedContextsCarryOnIntoTheNextDictionary) {
  for (bool refagg : {false, true}) {
    SCOPED_TRACE(refagg ? "refinement" : "generic");
    std::mt19937 rng(11);
    DictOptions firstOptions = Options(false, refagg, 1, 1);
    firstOptions.contextRetained = true;
    const std::vector<WrittenClass> base = RandomClasses(1, 3, false, false, 0, &rng);
    DictContexts contexts;
    const Bytes zero = DictWriter(DictOptions{}, {}, base).Write(UINT32_MAX, UINT32_MAX, &contexts);
    const std::vector<const DJBig2Image*> input = Images(base);
    const std::vector<WrittenClass> a =
        RandomClasses(3, 4, false, refagg, static_cast<uint32_t>(input.size()), &rng);
    contexts = {};
    const Bytes first = DictWriter(firstOptions, input, a).Write(UINT32_MAX, UINT32_MAX, &contexts);
    DictOptions secondOptions = firstOptions;
    secondOptions.contextUsed = true;
    secondOptions.contextRetained = false;
    std::vector<const DJBig2Image*> input2 = ExportedModel(firstOptions, input, a);
    const std::vector<WrittenClass> b =
        RandomClasses(3, 4, false, refagg, static_cast<uint32_t>(input2.size()), &rng);
    const Bytes second =
        DictWriter(secondOptions, input2, b).Write(UINT32_MAX, UINT32_MAX, &contexts);
    const Decoded d = DecodeDictionaries(
        {Segment(2, 0, {}, zero), Segment(3, 0, {2}, first), Segment(4, 0, {3}, second)});
    ExpectExports(*d.Dict(3), input2);
    ExpectExports(*d.Dict(4), ExportedModel(secondOptions, input2, b));
    EXPECT_NE(0u, d.Dict(3)->genericContexts().size);
    EXPECT_EQ(refagg, d.Dict(3)->refinementContexts().size != 0);
    EXPECT_EQ(0u, d.Dict(4)->genericContexts().size) << "not retained";
  }
}

// One dictionary of random symbols (no input), written by `options`.
struct OneDict {
  std::vector<WrittenClass> classes;
  Bytes data;
};

OneDict WriteOne(const DictOptions& options, uint32_t seed, uint32_t declaredExports = UINT32_MAX,
                 uint32_t declaredNew = UINT32_MAX) {
  std::mt19937 rng(seed);
  OneDict one;
  one.classes = RandomClasses(3, 4, options.huffman, false, 0, &rng);
  one.data = DictWriter(options, {}, one.classes).Write(declaredExports, declaredNew);
  return one;
}

// The result of a lone dictionary and the count it exports.
std::pair<int32_t, uint32_t> DecodeLone(const Bytes& data, uint32_t pageSize = 64) {
  const int64_t live = pdfcodecs::MKLiveAllocations();
  std::pair<int32_t, uint32_t> out;
  {
    const Decoded d = DecodeDictionaries({Segment(2, 0, {}, data)}, pageSize, pageSize);
    out = {d.Result(2), d.Dict(2)->ExportedCount()};
  }
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
  return out;
}

TEST(Jbig2SymbolDictTest, MalformedFieldsEndAsDeclared) {
  using Outcome = std::pair<int32_t, uint32_t>;
  const DictOptions arith;
  const DictOptions huffman = Options(true, false, 0, 0);
  const uint32_t n = NewSymbolCount(WriteOne(arith, 5).classes);
  const uint32_t nh = NewSymbolCount(WriteOne(huffman, 5).classes);
  EXPECT_EQ(Outcome(0, n), DecodeLone(WriteOne(arith, 5).data));
  EXPECT_EQ(Outcome(0, nh), DecodeLone(WriteOne(huffman, 5).data));
  // Header checks fail the segment.
  Bytes shortHeader = WriteOne(arith, 5).data;
  shortHeader.resize(9);
  EXPECT_EQ(-1, DecodeLone(shortHeader).first) << "9 bytes";
  for (uint32_t shift : {2u, 4u}) {
    Bytes reserved = WriteOne(huffman, 5).data;
    reserved[1] |= static_cast<uint8_t>(2 << shift);
    EXPECT_EQ(-1, DecodeLone(reserved).first) << "reserved table selector at bit " << shift;
    Bytes custom = WriteOne(huffman, 5).data;
    custom[1] |= static_cast<uint8_t>(3 << shift);
    EXPECT_EQ(-1, DecodeLone(custom).first) << "custom table without a tables segment";
  }
  EXPECT_EQ(-1, DecodeLone(WriteOne(arith, 5, 0xFFFFFF).data).first) << "SDNUMEXSYMS";
  EXPECT_EQ(-1, DecodeLone(WriteOne(arith, 5, UINT32_MAX - 1).data).first) << "SDNUMEXSYMS";
  EXPECT_EQ(-1, DecodeLone(WriteOne(arith, 5, UINT32_MAX, 0xFFFFFF).data).first) << "SDNUMNEWSYMS";
  // Symbols that do not decode: no failure, and no symbols.
  for (const DictOptions& options : {arith, huffman}) {
    SCOPED_TRACE(options.huffman ? "huffman" : "arith");
    const uint32_t count = options.huffman ? nh : n;
    EXPECT_EQ(Outcome(0, 0), DecodeLone(WriteOne(options, 5, UINT32_MAX, count - 1).data))
        << "more new symbols than declared";
    EXPECT_EQ(Outcome(0, 0), DecodeLone(WriteOne(options, 5, count - 1).data))
        << "more exported symbols than declared";
    DictOptions past = options;
    past.runs = {0, count + 1};
    EXPECT_EQ(Outcome(0, 0), DecodeLone(WriteOne(past, 5, count).data)) << "run past the symbols";
    DictOptions fewer = options;
    fewer.runs = {1, count - 1};
    EXPECT_EQ(Outcome(0, count - 1), DecodeLone(WriteOne(fewer, 5).data));
  }
  Bytes truncated = WriteOne(huffman, 5).data;
  truncated.resize(truncated.size() - 3);
  EXPECT_EQ(Outcome(0, 0), DecodeLone(truncated)) << "Huffman data that runs short";
}

// Arithmetic data reads on as 0xFF bytes for ever, so no count of a header is bounded by
// the data: the page bound is. A header declaring nearly 2^24 symbols with data that ends
// after a few bytes decodes little before the data makes no sense; data that goes on making
// sense stops at the bound, so a small page fails a dictionary that a larger page decodes.
// A header without coded data (Huffman flags give no AT bytes).
Bytes ArithHeader(uint32_t flags, uint32_t exported, uint32_t declared) {
  Bytes d;
  PutBE(d, flags, 2);
  const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  const int atBytes = (flags & 1) ? 0 : (flags & 0x0C00) ? 2 : 8;
  for (int i = 0; i < atBytes; ++i) d.push_back(static_cast<uint8_t>(at[i]));
  if ((flags & 2) && !(flags & 0x1000)) d.insert(d.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  PutBE(d, exported, 4);
  PutBE(d, declared, 4);
  return d;
}

// `steps` of one kind, coded for real: 1 x 1 symbols in one height class, empty height
// classes, zero export runs, or one aggregate of `steps` instances.
enum class Steps { kTinySymbols, kEmptyClasses, kZeroRuns, kAggregate };

Bytes ManySteps(Steps kind, uint32_t steps) {
  using pdfcodecs::test::IntTestEncoder;
  pdfcodecs::test::MqTestEncoder mq;
  IntTestEncoder dh(&mq), dw(&mq), ex(&mq), ai(&mq);
  std::vector<uint8_t> generic(65536, 0);
  pdfcodecs::GenericRegionParams g;
  const int16_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  for (int i = 0; i < 8; ++i) g.GBAT[i] = at[i];
  Jbig2Bitmap pixel = NewBitmap(1, 1, 1);
  uint32_t flags = 0;
  switch (kind) {
    case Steps::kTinySymbols:
      dh.Value(1);
      for (uint32_t i = 0; i < steps; ++i) {
        dw.Value(i == 0 ? 1 : 0);
        EncodeMore(g, pixel.image(), &mq, &generic);
      }
      dw.Oob();
      ex.Value(0);
      ex.Value(steps);
      break;
    case Steps::kEmptyClasses:
      for (uint32_t i = 0; i < steps; ++i) {
        dh.Value(0);
        dw.Oob();
      }
      break;
    case Steps::kZeroRuns:
      for (uint32_t i = 0; i < steps; ++i) ex.Value(0);
      break;
    case Steps::kAggregate:
      flags = 2;
      dh.Value(1);
      dw.Value(1);
      ai.Value(steps);
      break;
  }
  Bytes d = ArithHeader(flags, kind == Steps::kAggregate ? 1 : steps,
                        kind == Steps::kTinySymbols ? steps : 1);
  const Bytes coded = mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

TEST(Jbig2SymbolDictTest, HostileCountsEndAtThePageBound) {
  using Outcome = std::pair<int32_t, uint32_t>;
  // 300000 symbols of 1 pixel and a step each pass the bound of a 16 x 16 page (2^24 +
  // 16 x 256 pixels) but not that of a 1024 x 1024 one.
  const Bytes tiny = ManySteps(Steps::kTinySymbols, 300000);
  EXPECT_EQ(Outcome(0, 0), DecodeLone(tiny, 16));
  EXPECT_EQ(Outcome(0, 300000), DecodeLone(tiny, 1024));
  // Steps that make no symbol at all still count.
  EXPECT_EQ(Outcome(0, 0), DecodeLone(ManySteps(Steps::kEmptyClasses, 300000), 16));
  EXPECT_EQ(Outcome(0, 0), DecodeLone(ManySteps(Steps::kZeroRuns, 300000), 16));
  EXPECT_EQ(Outcome(0, 0), DecodeLone(ManySteps(Steps::kAggregate, 0x7FFFFFFF), 16));
  // Declared counts with data that ends at once.
  for (uint32_t flags : {0x0000u, 0x0400u, 0x0C00u, 0x0002u, 0x0001u, 0x0003u}) {
    for (uint8_t fill : {0x00, 0xFF, 0x5A}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " fill " + std::to_string(fill));
      Bytes d = ArithHeader(flags, 0xFFFFFE, 0xFFFFFE);
      d.insert(d.end(), 16, fill);
      EXPECT_EQ(Outcome(0, 0), DecodeLone(d, 16));
    }
  }
}

TEST(Jbig2SymbolDictTest, EveryAllocationFailureIsCleanAndNeverWrongSymbols) {
  for (const DictOptions& options :
       {Options(false, true, 0, 0), Options(true, false, 0, 0, true)}) {
    SCOPED_TRACE(options.huffman ? "huffman" : "arith");
    std::mt19937 rng(3);
    const std::vector<WrittenClass> base = RandomClasses(2, 3, false, false, 0, &rng);
    const std::vector<const DJBig2Image*> input = Images(base);
    const std::vector<WrittenClass> classes = RandomClasses(
        3, 3, options.huffman, options.refagg, static_cast<uint32_t>(input.size()), &rng);
    const Bytes first = DictWriter(DictOptions{}, {}, base).Write();
    const Bytes second = DictWriter(options, input, classes).Write();
    const std::vector<const DJBig2Image*> expected = ExportedModel(options, input, classes);
    const Bytes stream =
        Stream(Organisation::kEmbedded, {PageInfo(1, 1, PageInfoData(32, 32)),
                                         Segment(2, 0, {}, first), Segment(3, 0, {2}, second)});
    const int64_t needed = SweepAllocations(0, -1, [&](const Limited& limited) {
      Jbig2DecoderState state(1, nullptr);
      if (state.Pump(stream.data(), stream.size()) < 0 || state.PreDecode() < 0) return -1;
      const Jbig2SymbolDictSegment* dict = FindDict(state, 3);
      const int32_t result = limited([&] {
        state.DecodePage(1);
        return FindDict(state, 3)->Process(state.FindPage(1));
      });
      if (result < 0 || dict->ExportedCount() == 0) return -1;
      uint32_t same = 0;
      for (uint32_t i = 0; i < dict->ExportedCount() && i < expected.size(); ++i)
        same += SamePixels(*expected[i], *dict->Exported(i));
      return dict->ExportedCount() == expected.size() && same == expected.size() ? 0 : -2;
    });
    EXPECT_GT(needed, 10);  // the page, both dictionaries' symbols and contexts
  }
}

}  // namespace
}  // namespace pdfcodecs_test
