/*
 * Decodes a text region segment: it parses the header, collects the symbols of the referred-to
 * dictionaries, sets up Huffman or arithmetic coders and hands them to DecodeTextRegion.
 * ReadTextHeader serves both Describe and Decode, so the two agree on where the fields end and the
 * coded data begins. Decode has the referred-to segments processed before it gathers their
 * symbols, because the symbol count fixes both SBSYMCODELEN and the size of the symbol ID table.
 * Once decoding has started, the canvas goes to PlaceCanvas whatever the result.
 */
#include "jbig2/text_region_segment.h"

#include <cstring>
#include <utility>

#include "frame/owned.h"
#include "jbig2/custom_tables.h"
#include "jbig2/jbig2_decoder.h"
#include "jbig2/refinement_region.h"
#include "jbig2/symbol_dict_segment.h"
#include "jbig2/symbol_id_table.h"
#include "jbig2/text_region.h"

namespace pdfcodecs {
namespace {

constexpr size_t kFlagsAt = kJbig2RegionInfoSize;

// The standard tables by their number (B.1 is 1).
const Jbig2HuffmanTable* Standard(Jbig2DecoderState* state, uint32_t number) {
  return state->StandardTable(number - 1);
}

// The table a selector of `bits` bits picks: standard table `standard[selector]` (0 for
// reserved), or the next custom table for the highest selector.
const Jbig2HuffmanTable* Select(Jbig2DecoderState* state, Jbig2CustomTables* custom,
                                uint32_t selector, uint32_t bits, const uint32_t* standard) {
  // The highest selector is 3 for two bits and 1 for one bit. It returns here, so `standard` needs
  // entries only for the selectors below it: three or one.
  if (selector == (1u << bits) - 1) return custom->Next();
  return standard[selector] ? Standard(state, standard[selector]) : nullptr;
}

// The tables the Huffman flags choose, custom ones in this order: false when a selector is
// reserved or a table is not to be had.
bool SelectTables(Jbig2DecoderState* state, Jbig2CustomTables* custom, uint32_t flags,
                  Jbig2TextHuffmanTables* t) {
  static constexpr uint32_t kFs[] = {6, 7, 0};
  static constexpr uint32_t kDs[] = {8, 9, 10};
  static constexpr uint32_t kDt[] = {11, 12, 13};
  static constexpr uint32_t kRefine[] = {14, 15, 0};
  static constexpr uint32_t kSize[] = {1};
  // Each custom pick takes the next table, so these calls must stay in this order. With selectors
  // FS 3, DS 0 and DT 3, FS gets the first custom table, DS gets B.8 and DT the second custom
  // table.
  t->FS = Select(state, custom, flags & 3, 2, kFs);
  t->DS = Select(state, custom, (flags >> 2) & 3, 2, kDs);
  t->DT = Select(state, custom, (flags >> 4) & 3, 2, kDt);
  t->RDW = Select(state, custom, (flags >> 6) & 3, 2, kRefine);
  t->RDH = Select(state, custom, (flags >> 8) & 3, 2, kRefine);
  t->RDX = Select(state, custom, (flags >> 10) & 3, 2, kRefine);
  t->RDY = Select(state, custom, (flags >> 12) & 3, 2, kRefine);
  t->RSIZE = Select(state, custom, (flags >> 14) & 1, 1, kSize);
  return t->FS && t->DS && t->DT && t->RDW && t->RDH && t->RDX && t->RDY && t->RSIZE;
}

// The exported symbols of every referred-to symbol dictionary, in referral order.
bool GatherSymbols(const Jbig2Segment& segment, Jbig2Array<const DJBig2Image*>* symbols) {
  // A symbol's position in the array is its ID in the coded data, so neither the segments nor
  // their exports may be reordered. Referred-to segments of other types add no IDs.
  for (size_t i = 0; i < segment.referred().size(); ++i) {
    const Jbig2Segment* s = segment.Referred(i);
    if (!s || s->type() != kJbig2SymbolDictionary) continue;
    const auto* dict = static_cast<const Jbig2SymbolDictSegment*>(s);
    for (uint32_t k = 0; k < dict->ExportedCount(); ++k)
      if (!symbols->Push(dict->Exported(k))) return false;
  }
  // SBNUMSYMS has 32 bits; a larger count would be cut by the cast in Decode.
  return symbols->size() <= UINT32_MAX;
}

// ceil(log2(count)), 0 for one symbol.
uint32_t CodeLength(uint64_t count) {
  // Three or four symbols give 2, five give 3. The shift is done in 64 bits, so a count above 2^31
  // ends at 32 without overflow.
  uint32_t length = 0;
  while ((uint64_t{1} << length) < count) ++length;
  return length;
}

// What the flags and fields after the region segment information say.
struct TextHeader {
  TextRegionParams p;
  uint32_t huffmanFlags = 0;
  size_t dataAt = 0;  // the first byte after SBNUMINSTANCES
};

TextHeader ReadTextHeader(const uint8_t* d, size_t n) {
  TextHeader h;
  TextRegionParams& p = h.p;
  const uint32_t flags = Jbig2ReadBE(d, n, kFlagsAt, 2);
  p.SBHUFF = flags & 1;
  p.SBREFINE = (flags >> 1) & 1;
  p.SBSTRIPS = 1u << ((flags >> 2) & 3);
  p.REFCORNER = static_cast<uint8_t>((flags >> 4) & 3);
  p.TRANSPOSED = (flags >> 6) & 1;
  p.SBCOMBOP = static_cast<int32_t>((flags >> 7) & 3);
  p.SBDEFPIXEL = static_cast<uint8_t>((flags >> 9) & 1);
  const int32_t offset = static_cast<int32_t>((flags >> 10) & 0x1F);
  // The field is five-bit two's complement: 0x0F gives 15, 0x10 gives -16 and 0x1F gives -1.
  p.SBDSOFFSET = offset & 0x10 ? offset - 32 : offset;
  p.SBRTEMPLATE = static_cast<uint8_t>((flags >> 15) & 1);
  size_t at = kFlagsAt + 2;
  if (p.SBHUFF) {
    h.huffmanFlags = Jbig2ReadBE(d, n, at, 2);
    at += 2;
  }
  // These four bytes exist only for refinement with template 0. The header after the region
  // information thus takes 6 bytes at least, and 12 with the Huffman flags and these bytes.
  if (p.SBREFINE && p.SBRTEMPLATE == 0) {
    for (size_t i = 0; i < 4; ++i) p.SBRAT[i] = static_cast<int8_t>(Jbig2ReadBE(d, n, at + i, 1));
    at += 4;
  }
  p.SBNUMINSTANCES = Jbig2ReadBE(d, n, at, 4);
  h.dataAt = at + 4;
  return h;
}

}  // namespace

void Jbig2TextRegionSegment::Describe(DJbig2SegmentFields* fields) const {
  const TextHeader h = ReadTextHeader(data(), received());
  // dataAt depends on the flags, so the header is parsed first and checked afterwards. Until all
  // of it has arrived, no field is set.
  if (received() < h.dataAt) return;
  Jbig2RegionSegment::Describe(fields);
  fields->textRegion = true;
  fields->huffman = h.p.SBHUFF;
  fields->refinement = h.p.SBREFINE;
  fields->instances = h.p.SBNUMINSTANCES;
  fields->strips = h.p.SBSTRIPS;
  fields->referenceCorner = h.p.REFCORNER;
  fields->transposed = h.p.TRANSPOSED;
}

int32_t Jbig2TextRegionSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  const Jbig2RegionInfo info = ReadRegionInfo(d, n);
  const int32_t referred = ProcessReferred(page);
  if (referred < 0) return referred;
  TextHeader h = ReadTextHeader(d, n);
  TextRegionParams& p = h.p;

  Jbig2Array<const DJBig2Image*> symbols;
  if (!GatherSymbols(*this, &symbols) || symbols.empty()) return -1;
  // SBSYMS points into the local array, which must stay unchanged until DecodeTextRegion returns.
  p.SBSYMS = symbols.data();
  p.SBNUMSYMS = static_cast<uint32_t>(symbols.size());
  p.SBSYMCODELEN = CodeLength(p.SBNUMSYMS);

  // Instances decode alike whatever the region holds, so only the part that shows is made.
  uint32_t width = 0, height = 0;
  if (!ShownPart(page, info, &width, &height)) return 0;
  if (!Jbig2WithinPageBound(page, uint64_t{width} * height)) return -1;
  Jbig2Bitmap own;
  DJBig2Image* region = Canvas(page, info, width, height, &own);
  if (!region) return -1;

  // A segment that ends within its header gives a null pointer and length 0, so n - dataAt cannot
  // wrap round.
  const uint8_t* coded = h.dataAt < n ? d + h.dataAt : nullptr;
  const size_t codedLength = h.dataAt < n ? n - h.dataAt : 0;
  Jbig2HuffmanBitReader reader(coded, codedLength);
  Jbig2TextCoders coders;
  Jbig2HuffmanTable symbolCodes;
  Jbig2TextArithDecoders arith;
  Jbig2MqDecoder mq;
  if (p.SBHUFF) {
    Jbig2CustomTables custom(*this);
    if (!SelectTables(owner(), &custom, h.huffmanFlags, &p.tables)) return -1;
    // The symbol ID table precedes the instances in the same bit stream, so this reader is used
    // for both and must not be restarted in between.
    if (ReadJbig2SymbolIdTable(&reader, p.SBNUMSYMS, &symbolCodes) < 0) return -1;
    p.SBSYMCODES = &symbolCodes;
    coders.reader = &reader;
  } else {
    if (arith.IAID.Init(p.SBSYMCODELEN) < 0) return -1;
    mq.Init(coded, codedLength);
    arith.mq = &mq;
    coders.arith = &arith;
  }
  // Without refinement one byte is still requested, so the null test below works the same in both
  // cases.
  MKBlock refinementContexts(p.SBREFINE ? RefinementContextCount(p.SBRTEMPLATE) : 1);
  if (!refinementContexts) return -1;
  std::memset(refinementContexts.get(), 0, refinementContexts.size());
  coders.refinementContexts = refinementContexts.get();

  const int32_t decoded = DecodeTextRegion(p, &coders, region);
  // Instances decoded before broken data still show.
  PlaceCanvas(page, info, region, std::move(own));
  return decoded < 0 ? -1 : 0;
}

}  // namespace pdfcodecs
