#include "jbig2/symbol_page_encoder.h"

#include <algorithm>
#include <cstring>

#include "frame/owned.h"
#include "jbig2/generic_region_encoder.h"
#include "jbig2/int_encoder.h"
#include "jbig2/jbig2_image.h"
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

// The rows of the middle of a page whose components tell whether the page repeats
// itself: a sixteenth of the page, at least kSampleRows (a few lines of text).
constexpr uint32_t kSampleShare = 16;
constexpr uint32_t kSampleRows = 256;
// A page where more than one in kUniqueShare of the sample's components is seen once there
// is coded as one generic region: most of it would be in the generic region anyway, and
// its symbols would not pay for the analysis (pages whose glyphs are all drawn anew).
constexpr uint64_t kUniqueShare = 4;
// The components seen once go to a generic region of their own when they hold at least
// this many black pixels; fewer stay in the dictionary, where its contexts, trained on the
// page's other symbols, code them for less than a generic region learning from nothing.
constexpr uint64_t kLeftoverBlackPixels = 100000;
// Beside such a generic region, a symbol pays for its entry only when each instance
// saves about this many black pixels of it there: a small component (a dot, a speck of
// halftone) costs less there than its place in the text region.
constexpr uint64_t kBlackPerPlacement = 16;

// Whether a symbol with `uses` instances of `black` pixels each goes into the dictionary:
// every symbol when minUses is 1, else those that repeat and save more than they cost.
bool WorthAnEntry(uint32_t uses, uint32_t black, uint32_t minUses) {
  if (uses < minUses) return false;
  return minUses == 1 || uint64_t{black} * (uses - 1) >= kBlackPerPlacement * uses;
}

int32_t WriteDictionary(const DJBig2Image* symbols, size_t count, Jbig2OutBuffer* out) {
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
    const DJBig2Image& symbol = symbols[i];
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
int32_t WriteTextRegion(const DJBig2Image& page, const DJBig2Image* symbols, size_t symbolCount,
                        const DJB2_SymbolsAnalyzer::Instance* instances, size_t count,
                        Jbig2OutBuffer* out) {
  if (!Jbig2WriteRegionInfo(page.width, page.height, 0, 0, kJbig2ComposeOr, out) ||
      !out->PutBE(kTextRegionFlags, 2) || !out->PutBE(static_cast<uint32_t>(count), 4))
    return kErrNoMemory;
  Jbig2IdEncoder iaid;
  if (iaid.Init(SymbolCodeLength(symbolCount)) != 0) return kErrNoMemory;
  Jbig2MqEncoder mq;
  mq.Init(out);
  Jbig2IntEncoder iadt, iafs, iads;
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

// How many instances each symbol has, in entry_; 0 when nothing on the page was found.
// The number of symbols seen once comes back through `once`.
size_t Jbig2SymbolPageEncoder::CountUses(const DJB2_SymbolsAnalyzer& analysis, size_t* once) {
  const size_t count = analysis.SymbolCount();
  const size_t instances = analysis.InstanceCount();
  entry_.Truncate(0);
  if (!entry_.AppendZeros(count)) return 0;
  const Instance* found = analysis.Instances();
  for (size_t i = 0; i < instances; ++i) ++entry_[found[i].symbol];
  *once = 0;
  for (size_t i = 0; i < count; ++i) *once += entry_[i] == 1;
  return instances;
}

// Whether the middle rows of the page show components that repeat enough for symbols.
// A sample without components (or without memory to look) leaves it to the whole page.
bool Jbig2SymbolPageEncoder::SampleRepeats(const DJBig2Image& page) {
  DJBig2Image sample = page;
  sample.height = std::max(std::min(page.height, kSampleRows), page.height / kSampleShare);
  sample.data = page.data + size_t{(page.height - sample.height) / 2} * page.stride;
  size_t once = 0;
  // An analyzer of its own: the page's work memory, grown from the small sample's, cost
  // more in fresh pages than growing it from nothing.
  DJB2_SymbolsAnalyzer analysis;
  const size_t components = analysis.Analyze(sample) == 0 ? CountUses(analysis, &once) : 0;
  return components == 0 || once * kUniqueShare <= components;
}

// The dictionary takes the symbols that repeat, keeping the analysis's order, and their
// instances go into the text region. The symbols seen once join them unless they are
// enough for a generic region of their own; their instances are then left over, with
// those of small symbols that repeat.
int32_t Jbig2SymbolPageEncoder::Split() {
  size_t once = 0;
  const size_t instances = CountUses(analysis_, &once);
  const size_t count = analysis_.SymbolCount();
  symbols_.Truncate(0);
  placed_.Truncate(0);
  leftover_.Truncate(0);
  if (entry_.size() != count || !symbols_.Reserve(count) || !placed_.Reserve(instances) ||
      !leftover_.Reserve(once))
    return kErrNoMemory;
  if (once == count) return kOk;  // nothing repeats
  uint64_t onceBlack = 0;
  for (size_t i = 0; i < count; ++i)
    if (entry_[i] == 1) onceBlack += analysis_.BlackCounts()[i];
  const uint32_t minUses = onceBlack >= kLeftoverBlackPixels ? 2 : 1;
  for (size_t i = 0; i < count; ++i) {
    if (!WorthAnEntry(entry_[i], analysis_.BlackCounts()[i], minUses)) {
      entry_[i] = 0;
      continue;
    }
    symbols_.Push(analysis_.Symbols()[i]);
    entry_[i] = static_cast<uint32_t>(symbols_.size());
  }
  const Instance* found = analysis_.Instances();
  for (size_t i = 0; i < instances; ++i) {
    const uint32_t entry = entry_[found[i].symbol];
    if (entry)
      placed_.Push({found[i].x, found[i].y, entry - 1});
    else
      leftover_.Push(found[i]);
  }
  return kOk;
}

// The left-over components, each only its own pixels, in a generic region over their box.
int32_t Jbig2SymbolPageEncoder::WriteLeftover(Jbig2OutBuffer* out) const {
  const DJBig2Image* symbols = analysis_.Symbols();
  Jbig2Box box{UINT32_MAX, UINT32_MAX, 0, 0};
  for (const Instance& in : leftover_) {
    box.x0 = std::min(box.x0, in.x);
    box.y0 = std::min(box.y0, in.y);
    box.x1 = std::max(box.x1, in.x + symbols[in.symbol].width);
    box.y1 = std::max(box.y1, in.y + symbols[in.symbol].height);
  }
  Jbig2Bitmap rest;
  if (rest.Create(box.width(), box.height()) < 0) return kErrNoMemory;
  for (const Instance& in : leftover_)
    Jbig2Compose(&rest.image(), symbols[in.symbol], int64_t{in.x} - box.x0, int64_t{in.y} - box.y0,
                 kJbig2ComposeOr);
  return Jbig2WriteGenericRegionData(rest.image(), box.x0, box.y0, out);
}

int32_t Jbig2SymbolPageEncoder::Encode(const DJBig2Image& page, Jbig2SymbolPageData* out) {
  // The sample first: a page it sends to the generic region costs no more than the sample.
  if (!SampleRepeats(page)) return kJbig2UseGenericPage;
  const uint64_t black = Jbig2CountBlackPixels(page);
  if (black == 0 || black * 2 > uint64_t{page.width} * page.height) return kJbig2UseGenericPage;
  int32_t code = analysis_.Analyze(page, black);
  if (code == 0) code = Split();
  if (code != 0) return code;
  if (symbols_.empty()) return kJbig2UseGenericPage;
  code = WriteDictionary(symbols_.data(), symbols_.size(), &out->dictionary);
  if (code == 0)
    code = WriteTextRegion(page, symbols_.data(), symbols_.size(), placed_.data(), placed_.size(),
                           &out->textRegion);
  if (code == 0 && !leftover_.empty()) code = WriteLeftover(&out->leftover);
  return code;
}

}  // namespace pdfcodecs
