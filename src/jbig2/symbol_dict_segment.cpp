/*
 * Turns the received bytes of a symbol dictionary segment into exported symbol bitmaps that later
 * segments fetch by index. Decode processes the referred segments, parses the header, gathers the
 * input symbols, picks Huffman tables or allocates contexts, and hands it all to
 * DecodeSymbolDictionary. The result holds pointers to bitmaps owned by this segment or by
 * referred dictionaries, so those must stay alive as long as it is used. Context arrays may pass
 * from one dictionary to the next.
 */
#include "jbig2/symbol_dict_segment.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "jbig2/custom_tables.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_decoder.h"
#include "jbig2/refinement_region.h"
#include "jbig2/region_segment.h"
#include "jbig2/symbol_dict_decode.h"

namespace pdfcodecs {
namespace {

// Two flag bytes and two 4-byte counts, the header of a Huffman dictionary without refinement;
// other headers can be longer.
constexpr size_t kShortestHeader = 10;
// SDNUMEXSYMS and SDNUMNEWSYMS must stay below this.
constexpr uint32_t kCountLimit = 0xFFFFFF;

// Standard tables by their number in Annex B (B.1 = 1).
enum StandardTable : uint32_t { kB1 = 1, kB2, kB3, kB4, kB5, kB6, kB8 = 8, kB11 = 11, kB15 = 15 };

struct DictHeader {
  SymbolDictParams p;
  uint8_t SDHUFFDH = 0, SDHUFFDW = 0, SDHUFFBMSIZE = 0, SDHUFFAGGINST = 0;
  bool contextUsed = false;
  bool contextRetained = false;
  size_t codedStart = 0;
};

// Parses the flags, then the optional adaptive pixel bytes, then the two counts, with `at`
// following the variable layout. Arithmetic coding with SDTEMPLATE 0 and refinement with
// SDRTEMPLATE 0 takes 2 + 8 + 4 + 8 bytes, so codedStart is 22; Huffman coding without refinement
// gives 10. codedStart is not compared with n here, so the callers do that.
DictHeader ReadHeader(const uint8_t* d, size_t n) {
  DictHeader h;
  const uint32_t flags = Jbig2ReadBE(d, n, 0, 2);
  SymbolDictParams& p = h.p;
  p.SDHUFF = flags & 1;
  p.SDREFAGG = flags & 2;
  h.SDHUFFDH = (flags >> 2) & 3;
  h.SDHUFFDW = (flags >> 4) & 3;
  h.SDHUFFBMSIZE = (flags >> 6) & 1;
  h.SDHUFFAGGINST = (flags >> 7) & 1;
  h.contextUsed = flags & 0x100;
  h.contextRetained = flags & 0x200;
  p.SDTEMPLATE = (flags >> 10) & 3;
  p.SDRTEMPLATE = (flags >> 12) & 1;
  size_t at = 2;
  if (p.SDHUFF) {
    // Huffman coding has no generic template; only refinement has contexts to share.
    p.SDTEMPLATE = 0;
    if (!p.SDREFAGG) h.contextUsed = h.contextRetained = false;
  } else {
    const size_t atBytes = p.SDTEMPLATE == 0 ? 8 : 2;
    for (size_t i = 0; i < atBytes; ++i)
      p.SDAT[i] = static_cast<int8_t>(Jbig2ReadBE(d, n, at + i, 1));
    at += atBytes;
  }
  if (p.SDREFAGG && p.SDRTEMPLATE == 0) {
    for (size_t i = 0; i < 4; ++i) p.SDRAT[i] = static_cast<int8_t>(Jbig2ReadBE(d, n, at + i, 1));
    at += 4;
  }
  p.SDNUMEXSYMS = Jbig2ReadBE(d, n, at, 4);
  p.SDNUMNEWSYMS = Jbig2ReadBE(d, n, at + 4, 4);
  h.codedStart = at + 8;
  return h;
}

const Jbig2HuffmanTable* Standard(Jbig2DecoderState* state, uint32_t table) {
  // The state counts its tables from 0, so B.4 is asked for as 3.
  return state->StandardTable(table - 1);
}

// A table selector: the standard table of value 0 or 1 (`ifOne` is 0 where 1 means the
// custom one), the next custom table for 3; value 2 is reserved (null).
const Jbig2HuffmanTable* Select(Jbig2DecoderState* state, Jbig2CustomTables* custom, uint8_t value,
                                uint32_t ifZero, uint32_t ifOne) {
  if (value == 3 || (value == 1 && ifOne == 0)) return custom->Next();
  if (value == 2) return nullptr;
  return Standard(state, value == 0 ? ifZero : ifOne);
}

// The tables of a Huffman dictionary: false when one is reserved, missing or not built.
bool SelectTables(Jbig2DecoderState* state, const Jbig2Segment& segment, DictHeader* h) {
  SymbolDictParams& p = h->p;
  Jbig2CustomTables custom(segment);
  // Each custom choice takes the next custom table, so these four calls must keep their order:
  // with SDHUFFDH 3, SDHUFFDW 0 and SDHUFFBMSIZE 1, the first custom table goes to SDHUFFDH and
  // the second to SDHUFFBMSIZE.
  p.SDHUFFDH = Select(state, &custom, h->SDHUFFDH, kB4, kB5);
  p.SDHUFFDW = Select(state, &custom, h->SDHUFFDW, kB2, kB3);
  p.SDHUFFBMSIZE = Select(state, &custom, h->SDHUFFBMSIZE, kB1, 0);
  p.SDHUFFAGGINST = Select(state, &custom, h->SDHUFFAGGINST, kB1, 0);
  p.B1 = Standard(state, kB1);
  p.B15 = Standard(state, kB15);
  if (!p.SDHUFFDH || !p.SDHUFFDW || !p.SDHUFFBMSIZE || !p.SDHUFFAGGINST || !p.B1 || !p.B15)
    return false;
  if (!p.SDREFAGG) return true;
  Jbig2TextHuffmanTables& t = p.aggregateTables;
  t.FS = Standard(state, kB6);
  t.DS = Standard(state, kB8);
  t.DT = Standard(state, kB11);
  t.RDW = t.RDH = t.RDX = t.RDY = p.B15;
  t.RSIZE = p.B1;
  return t.FS && t.DS && t.DT;
}

}  // namespace

bool Jbig2ContextArray::Allocate(size_t count) {
  bytes.reset(static_cast<uint8_t*>(MKallocI(count, kMKDefaultPool)));
  size = bytes ? count : 0;
  if (bytes) std::memset(bytes.get(), 0, count);
  return bytes != nullptr;
}

void Jbig2ContextArray::CopyFrom(const Jbig2ContextArray& donor) {
  const size_t n = std::min(size, donor.size);
  if (n) std::memcpy(bytes.get(), donor.bytes.get(), n);
}

Jbig2SymbolDictSegment::~Jbig2SymbolDictSegment() = default;

uint32_t Jbig2SymbolDictSegment::ExportedCount() const {
  return static_cast<uint32_t>(exported_.size());
}

const DJBig2Image* Jbig2SymbolDictSegment::Exported(uint32_t index) const {
  return index < exported_.size() ? exported_[index] : nullptr;
}

void Jbig2SymbolDictSegment::Describe(DJbig2SegmentFields* fields) const {
  // Parses the header afresh, so it does not depend on Decode having run; a header not fully
  // received leaves `fields` untouched.
  const DictHeader h = ReadHeader(data(), received());
  if (received() < h.codedStart) return;
  fields->symbolDictionary = true;
  fields->huffman = h.p.SDHUFF;
  fields->refinement = h.p.SDREFAGG;
  fields->exportedSymbols = h.p.SDNUMEXSYMS;
  fields->newSymbols = h.p.SDNUMNEWSYMS;
}

int32_t Jbig2SymbolDictSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  if (n < kShortestHeader) return -1;
  // Must come before the loop below, since a referred dictionary exports nothing until it is
  // processed.
  const int32_t before = ProcessReferred(page);
  if (before < 0) return before;
  DictHeader h = ReadHeader(d, n);
  SymbolDictParams& p = h.p;
  if (p.SDNUMEXSYMS >= kCountLimit || p.SDNUMNEWSYMS >= kCountLimit) return -1;

  // The input symbols: every referred dictionary's, in order. Each counts against the
  // page bound, so that many references to one large dictionary cannot pile up.
  Jbig2Array<const DJBig2Image*> input;
  const Jbig2SymbolDictSegment* donor = nullptr;
  uint64_t used = 0;
  for (size_t i = 0; i < referred().size(); ++i) {
    const Jbig2Segment* s = Referred(i);
    if (!s || s->type() != kJbig2SymbolDictionary) continue;
    donor = static_cast<const Jbig2SymbolDictSegment*>(s);
    const uint32_t count = donor->ExportedCount();
    // At a cost of 64, a reference to 1000 symbols adds 64000 pixels, and the sum goes on to the
    // decoder as already spent.
    used += uint64_t{count} * kJbig2SymbolStepCost;
    if (!Jbig2WithinPageBound(page, used) || !input.Reserve(input.size() + count)) return -1;
    for (uint32_t k = 0; k < count; ++k) input.Push(donor->Exported(k));
  }
  // Taken only after the loop, as Reserve may move the array; `input` must then live until
  // DecodeSymbolDictionary returns.
  p.SDINSYMS = input.data();
  p.SDNUMINSYMS = static_cast<uint32_t>(input.size());

  if (p.SDHUFF && !SelectTables(owner(), *this, &h)) return -1;
  if (!p.SDHUFF && !generic_.Allocate(GenericContextCount(p.SDTEMPLATE))) return -1;
  if (p.SDREFAGG && !refinement_.Allocate(RefinementContextCount(p.SDRTEMPLATE))) return -1;
  // `donor` is the last dictionary referred to. CopyFrom takes the smaller of both sizes, so an
  // array that either side lacks copies nothing.
  if (h.contextUsed && donor) {
    generic_.CopyFrom(donor->genericContexts());
    refinement_.CopyFrom(donor->refinementContexts());
  }

  SymbolDictOutput out;
  // A header cut after its tenth byte can put codedStart past the data; the clamp keeps n - start
  // from wrapping around. With n 12 and codedStart 18 the decoder gets 0 bytes.
  const size_t start = std::min(h.codedStart, n);
  if (DecodeSymbolDictionary(p, d + start, n - start,
                             {generic_.bytes.get(), refinement_.bytes.get()}, page, used,
                             &out) == 0) {
    // Both move together because exported_ may point at bitmaps that newSymbols_ owns. On failure
    // neither is touched and Decode still returns 0.
    newSymbols_ = std::move(out.newSymbols);
    exported_ = std::move(out.exported);
  }
  if (!p.SDHUFF && !h.contextRetained) {
    generic_.Release();
    refinement_.Release();
  }
  return 0;
}

}  // namespace pdfcodecs
