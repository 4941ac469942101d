#include "jbig2/symbol_page_encoder.h"

#include <cstring>

#include "frame/owned.h"
#include "jbig2/generic_region_encoder.h"
#include "jbig2/int_encoder.h"
#include "jbig2/mq_encoder.h"
#include "jbig2/region_info_writer.h"
#include "jbig2/symbols_analyzer.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Symbol dictionary flags: arithmetic coding, template 0, no refinement or aggregation, no
// context reuse or retention.
constexpr uint16_t kDictionaryFlags = 0x0000;
// Text region flags: arithmetic coding, no refinement, strips of one row, reference corner
// top left, not transposed, operator OR, default pixel 0, S offset 0.
constexpr uint16_t kTextRegionFlags = 0x0010;

// The smallest n with 2^n >= count.
uint32_t SymbolCodeLength(size_t count) {
  uint32_t n = 0;
  while ((size_t{1} << n) < count) ++n;
  return n;
}

int32_t WriteDictionary(const DJB2_SymbolsAnalyzer& analysis, Jbig2OutBuffer* out) {
  const size_t count = analysis.SymbolCount();
  if (!out->PutBE(kDictionaryFlags, 2) || !out->Append(kJbig2Template0NominalAt, 8) ||
      !out->PutBE(static_cast<uint32_t>(count), 4) || !out->PutBE(static_cast<uint32_t>(count), 4))
    return kErrNoMemory;
  MKBlock contexts(kJbig2Template0Contexts);
  if (!contexts) return kErrNoMemory;
  std::memset(contexts.get(), 0, contexts.size());
  Jbig2MqEncoder mq;
  mq.Init(out);
  Jbig2IntEncoder iadh, iadw, iaex;
  uint32_t classHeight = 0;
  uint32_t lastWidth = 0;
  for (size_t i = 0; i < count; ++i) {
    const DJBig2Image& symbol = analysis.Symbols()[i];
    if (i == 0 || symbol.height != classHeight) {
      if (i != 0) iadw.EncodeOob(&mq);
      // Sizes stay below 2^31: the analysis refuses pages whose map passes 32 bits.
      iadh.Encode(&mq, static_cast<int32_t>(symbol.height - classHeight));
      classHeight = symbol.height;
      lastWidth = 0;
    }
    iadw.Encode(&mq, static_cast<int32_t>(int64_t{symbol.width} - lastWidth));
    lastWidth = symbol.width;
    const int32_t code = EncodeGenericTemplate0(symbol, contexts.get(), &mq);
    if (code != 0) return code;
  }
  if (count != 0) {
    iadw.EncodeOob(&mq);
    iaex.Encode(&mq, 0);  // none of the (no) input symbols
    iaex.Encode(&mq, static_cast<int32_t>(count));
  }
  return mq.Flush() ? 0 : kErrNoMemory;
}

// Strips of one row: each strip is the run of instances with the same top row, in the
// order the analysis found them; T is the instance's top and S its left column.
int32_t WriteTextRegion(const DJBig2Image& page, const DJB2_SymbolsAnalyzer& analysis,
                        Jbig2OutBuffer* out) {
  const size_t count = analysis.InstanceCount();
  if (!Jbig2WriteRegionInfo(page.width, page.height, 0, 0, kJbig2ComposeOr, out) ||
      !out->PutBE(kTextRegionFlags, 2) || !out->PutBE(static_cast<uint32_t>(count), 4))
    return kErrNoMemory;
  Jbig2IdEncoder iaid;
  if (iaid.Init(SymbolCodeLength(analysis.SymbolCount())) != 0) return kErrNoMemory;
  Jbig2MqEncoder mq;
  mq.Init(out);
  Jbig2IntEncoder iadt, iafs, iads;
  const DJB2_SymbolsAnalyzer::Instance* instances = analysis.Instances();
  const DJBig2Image* symbols = analysis.Symbols();
  iadt.Encode(&mq, 0);  // the strip T before the first strip
  int64_t stripT = 0;
  int64_t firstS = 0;
  for (size_t i = 0; i < count;) {
    const uint32_t t = instances[i].y;
    iadt.Encode(&mq, static_cast<int32_t>(t - stripT));
    stripT = t;
    int64_t curS = 0;
    for (bool first = true; i < count && instances[i].y == t; ++i, first = false) {
      const DJB2_SymbolsAnalyzer::Instance& instance = instances[i];
      if (first) {
        iafs.Encode(&mq, static_cast<int32_t>(instance.x - firstS));
        firstS = instance.x;
      } else {
        iads.Encode(&mq, static_cast<int32_t>(instance.x - curS));
      }
      iaid.Encode(&mq, instance.symbol);
      curS = int64_t{instance.x} + symbols[instance.symbol].width - 1;
    }
    iads.EncodeOob(&mq);
  }
  return mq.Flush() ? 0 : kErrNoMemory;
}

}  // namespace

int32_t Jbig2EncodeSymbolPage(const DJBig2Image& page, Jbig2OutBuffer* dictionary,
                              Jbig2OutBuffer* textRegion) {
  const uint64_t black = Jbig2CountBlackPixels(page);
  if (black == 0 || black * 2 > uint64_t{page.width} * page.height) return kJbig2UseGenericPage;
  DJB2_SymbolsAnalyzer analysis;
  int32_t code = analysis.Analyze(page, black);
  if (code == 0) code = WriteDictionary(analysis, dictionary);
  if (code == 0) code = WriteTextRegion(page, analysis, textRegion);
  return code;
}

}  // namespace pdfcodecs
