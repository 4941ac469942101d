// Symbol dictionaries against jbig2dec: a dictionary of each kind, written by the test
// writer on top of a first one whose symbols it takes as input, and a text region that
// draws every symbol it exports. The page is compared with a pixel model and with
// jbig2dec's page of the same stream.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jbig2/jbig2_image.h"
#include "jbig2/text_region.h"
#include "jbig2_region_model.h"
#include "jbig2_text_writer.h"
#include "symbol_dict_writer.h"

namespace pdfcodecs_test {
namespace {

constexpr uint32_t kPage = 400, kSpacing = 50, kColumns = 8;

struct PeerCase {
  const char* name;
  bool huffman, refagg, mmr, aggregates;
  uint8_t tmpl, rtmpl;
  bool refinedParts;  // aggregates: some instances refined
  bool peer;
};

// jbig2dec 0.19 reads Huffman-coded refinements and aggregates otherwise than T.88 does (it
// differs from the reference pages of all public files of that kind), and aggregates whose
// instances are refined with refinement template 0 (it agrees on such refinements in text
// regions and on single refinements in dictionaries): the pixel model alone judges those.
const PeerCase kCases[] = {
    {"arith T0", false, false, false, false, 0, 0, false, true},
    {"arith T1", false, false, false, false, 1, 0, false, true},
    {"arith T2", false, false, false, false, 2, 0, false, true},
    {"arith T3", false, false, false, false, 3, 0, false, true},
    {"huffman uncompressed", true, false, false, false, 0, 0, false, true},
    {"huffman MMR", true, false, true, false, 0, 0, false, true},
    {"arith refinement T0", false, true, false, false, 0, 0, false, true},
    {"arith refinement T1", false, true, false, false, 1, 1, false, true},
    {"huffman refinement T0", true, true, false, false, 0, 0, false, false},
    {"huffman refinement T1", true, true, false, false, 0, 1, false, false},
    {"arith aggregates T0", false, true, false, true, 0, 0, false, true},
    {"arith aggregates T0, refined parts", false, true, false, true, 0, 0, true, false},
    {"arith aggregates T1, refined parts", false, true, false, true, 0, 1, true, true},
    {"huffman aggregates T0", true, true, false, true, 0, 0, true, false},
    {"huffman aggregates T1", true, true, false, true, 0, 1, true, false},
};

// An arithmetic text region that draws symbol k with its top left corner at grid cell k,
// one strip per symbol.
Bytes DrawAll(const std::vector<const DJBig2Image*>& symbols) {
  pdfcodecs::TextRegionParams p;
  p.SBSYMS = symbols.data();
  p.SBNUMSYMS = static_cast<uint32_t>(symbols.size());
  p.SBSYMCODELEN = CodeLength(symbols.size());
  p.SBCOMBOP = pdfcodecs::kJbig2ComposeOr;
  p.REFCORNER = 1;  // top left
  p.SBNUMINSTANCES = p.SBNUMSYMS;
  TextScript script;
  int32_t t = 0, s = 0;
  for (uint32_t k = 0; k < symbols.size(); ++k) {
    const int32_t x = static_cast<int32_t>(k % kColumns * kSpacing);
    const int32_t y = static_cast<int32_t>(k / kColumns * kSpacing);
    TextStrip strip;
    strip.dt = y - t;
    t = y;
    TextInstance in;
    in.ds = x - s;
    s = x;
    in.id = k;
    strip.instances.push_back(in);
    script.strips.push_back(strip);
  }
  return TextRegionData(p, kPage, kPage, 0, 0, 0, 0, EncodeTextArith(p, script));
}

Jbig2Bitmap ModelPage(const std::vector<const DJBig2Image*>& symbols) {
  Jbig2Bitmap page = NewBitmap(kPage, kPage);
  for (uint32_t k = 0; k < symbols.size(); ++k)
    ModelCompose(&page.image(), *symbols[k], k % kColumns * kSpacing, k / kColumns * kSpacing,
                 symbols[k]->width, symbols[k]->height, 0, 0, 0);
  return page;
}

TEST(Jbig2SymbolDictPeerTest, DrawnDictionariesGiveTheModelsPageAndJbig2decs) {
  for (const PeerCase& c : kCases) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      const std::vector<WrittenClass> firstClasses = RandomClasses(2, 4, false, false, 0, &rng);
      const Bytes first = DictWriter(DictOptions{}, {}, firstClasses).Write();
      std::vector<const DJBig2Image*> input;
      for (const WrittenClass& k : firstClasses)
        for (const WrittenSymbol& s : k.symbols) input.push_back(&s.bitmap.image());

      DictOptions options;
      options.huffman = c.huffman;
      options.refagg = c.refagg;
      options.mmr = c.mmr;
      options.tmpl = c.tmpl;
      options.rtmpl = c.rtmpl;
      const uint32_t inputCount = static_cast<uint32_t>(input.size());
      const std::vector<WrittenClass> classes =
          c.aggregates ? RandomAggregates(3, 3, input, &rng, c.refinedParts)
                       : RandomClasses(3, 4, c.huffman, c.refagg, inputCount, &rng);
      // Every other run exported: some input symbols, some new ones.
      const uint32_t total = inputCount + NewSymbolCount(classes);
      for (uint32_t left = total; left;) {
        const uint32_t run = std::min<uint32_t>(left, 1 + rng() % 3);
        options.runs.push_back(run);
        left -= run;
      }
      if (options.runs.size() % 2) options.runs.push_back(0);
      const Bytes second = DictWriter(options, input, classes).Write();
      const std::vector<const DJBig2Image*> exported = ExportedModel(options, input, classes);
      ASSERT_FALSE(exported.empty());

      const Bytes stream =
          Stream(Organisation::kEmbedded,
                 {PageInfo(1, 1, PageInfoData(kPage, kPage)), Segment(2, 0, {}, first),
                  Segment(3, 0, {2}, second), Segment(4, 6, {3}, DrawAll(exported))});
      const Jbig2Bitmap model = ModelPage(exported);
      ExpectPage(stream, model.image(), seed == 1, c.peer);
    }
  }
}

}  // namespace
}  // namespace pdfcodecs_test
