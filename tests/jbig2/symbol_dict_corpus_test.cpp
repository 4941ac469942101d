// The symbol dictionaries of the public JBIG2 files: each one decodes and exports as many
// symbols as its header declares (the text regions that use them are tested elsewhere).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2/symbol_dict_segment.h"
#include "jbig2_manifest.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::Jbig2DecoderState;
using pdfcodecs::Jbig2ReadBE;
using pdfcodecs::Jbig2Segment;
using pdfcodecs::Jbig2SymbolDictSegment;

// SDNUMEXSYMS, after the flags and the AT bytes that they call for.
uint32_t DeclaredExports(const Jbig2Segment& s) {
  const uint32_t flags = Jbig2ReadBE(s.data(), s.received(), 0, 2);
  const bool huffman = flags & 1, refagg = flags & 2;
  const uint32_t tmpl = (flags >> 10) & 3, rtmpl = (flags >> 12) & 1;
  size_t at = 2 + (huffman ? 0 : tmpl == 0 ? 8 : 2) + (refagg && rtmpl == 0 ? 4 : 0);
  return Jbig2ReadBE(s.data(), s.received(), at, 4);
}

struct Dictionary {
  Jbig2SymbolDictSegment* segment;
  uint32_t declared;
};

// The dictionaries of `state`, with their declared exports read before decoding.
void CollectDictionaries(Jbig2DecoderState* state, std::vector<Dictionary>* out) {
  for (Jbig2Segment* s : state->segments)
    if (s->type() == pdfcodecs::kJbig2SymbolDictionary)
      out->push_back({static_cast<Jbig2SymbolDictSegment*>(s), DeclaredExports(*s)});
}

TEST(Jbig2SymbolDictCorpusTest, EveryDictionaryExportsWhatItDeclares) {
  const std::vector<ManifestRow> rows = ReadManifest();
  if (rows.empty()) GTEST_SKIP() << "no ../shared/testdata/jbig2";
  int checked = 0;
  for (const ManifestRow& row : rows) {
    if (row.segments.find("SD(") == std::string::npos) continue;
    SCOPED_TRACE(row.file);
    Bytes in, globals;
    ASSERT_TRUE(ReadTestData("jbig2/" + row.file, &in));
    if (row.globals != "-") {
      ASSERT_TRUE(ReadTestData("jbig2/" + row.globals, &globals));
    }
    const uint32_t mode = row.form == "embedded" ? 1 : 0;
    std::unique_ptr<Jbig2DecoderState> global;
    if (!globals.empty()) {
      global.reset(new Jbig2DecoderState(mode, nullptr));
      ASSERT_LE(0, global->Pump(globals.data(), globals.size()));
    }
    Jbig2DecoderState state(mode, global.get());
    ASSERT_LE(0, state.Pump(in.data(), in.size()));
    ASSERT_EQ(0, state.PreDecode());
    std::vector<Dictionary> dictionaries;
    if (global) CollectDictionaries(global.get(), &dictionaries);
    CollectDictionaries(&state, &dictionaries);
    ASSERT_FALSE(dictionaries.empty());
    state.DecodePage(row.page);
    // Dictionaries no decoded segment of the page referred to yet.
    pdfcodecs::Jbig2Page* page = state.FindPage(row.page);
    for (const Dictionary& d : dictionaries) {
      EXPECT_EQ(0, d.segment->Process(page)) << "segment " << d.segment->number();
      EXPECT_EQ(d.declared, d.segment->ExportedCount()) << "segment " << d.segment->number();
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace pdfcodecs_test
