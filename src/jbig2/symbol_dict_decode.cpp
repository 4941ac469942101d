/*
 * Decodes a symbol dictionary: Start prepares the coders, HeightClass runs until all new symbols
 * exist, and Export picks those handed out. One bit reader or one arithmetic decoder is shared by
 * all steps, so values must be read in exactly the coded order. A symbol is coded directly,
 * refined from an earlier one, built as a small text region, or cut from a bitmap holding its
 * whole height class. Finished symbols collect in symbols_, and with refinement also in
 * referable_, which later symbols refer to by index. Work is charged to a budget before it is
 * done.
 */
#include "jbig2/symbol_dict_decode.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "jbig2/generic_region.h"
#include "jbig2/huffman_bit_reader.h"
#include "jbig2/int_decoder.h"
#include "jbig2/mq_decoder.h"
#include "jbig2/refinement_region.h"
#include "jbig2/region_segment.h"

namespace pdfcodecs {
namespace {

// Huffman tables and IAx procedures report alike, so one value reader serves both.
static_assert(kJbig2HuffmanValue == kJbig2IntValue && kJbig2HuffmanOob == kJbig2IntOob &&
                  kJbig2HuffmanInvalid == kJbig2IntTooLarge,
              "value results differ");
constexpr int32_t kValue = kJbig2IntValue;
constexpr int32_t kOob = kJbig2IntOob;

// The smallest number of bits that tells n values apart: 5 gives 3, while 0 and 1 give 0.
uint32_t CeilLog2(uint64_t n) {
  uint32_t bits = 0;
  while ((uint64_t{1} << bits) < n) ++bits;
  return bits;
}

// The work decoded so far against the page bound.
class WorkBudget {
 public:
  WorkBudget(const Jbig2Page* page, uint64_t used) : page_(page), used_(used) {}
  bool Charge(uint64_t units) {
    // The first test keeps the sum from wrapping past the bound. A refused charge leaves used_ as
    // it was.
    if (units > UINT64_MAX - used_ || !Jbig2WithinPageBound(page_, used_ + units)) return false;
    used_ += units;
    return true;
  }

 private:
  const Jbig2Page* page_;
  uint64_t used_;
};

class SymbolDictDecoder {
 public:
  // The parameters are held by reference and the data by pointer, so both must outlive the
  // decoder.
  SymbolDictDecoder(const SymbolDictParams& p, const uint8_t* data, size_t length,
                    SymbolDictContexts contexts, const Jbig2Page* page, uint64_t used)
      : p_(p),
        data_(data),
        length_(length),
        contexts_(contexts),
        budget_(page, used),
        reader_(data, length) {}

  int32_t Run(SymbolDictOutput* out) {
    if (Start() < 0) return -1;
    // A class may end without adding a symbol, so this loop can turn without progress; the charge
    // in HeightClass is what bounds it.
    while (symbols_.size() < p_.SDNUMNEWSYMS)
      if (HeightClass() < 0) return -1;
    return Export(out);
  }

 private:
  int32_t Start();
  int32_t HeightClass();
  // Only the coder in use is touched, so the Huffman table may be null for arithmetic data.
  int32_t Value(const Jbig2HuffmanTable* table, Jbig2IntDecoder* ia, int32_t* value) {
    return p_.SDHUFF ? table->Decode(&reader_, value) : ia->Decode(&mq_, value);
  }
  int32_t Symbol(uint32_t width);
  int32_t Direct(Jbig2Bitmap* symbol);
  int32_t RefinedOrAggregate(Jbig2Bitmap* symbol);
  int32_t Refined(Jbig2Bitmap* symbol);
  int32_t Aggregate(uint32_t instances, Jbig2Bitmap* symbol);
  int32_t Collective(uint64_t totalWidth);
  int32_t Add(Jbig2Bitmap* symbol);
  int32_t IdReady();
  // The next `count` whole bytes of the Huffman data: null when fewer are left.
  const uint8_t* TakeBytes(uint64_t count);
  int32_t Export(SymbolDictOutput* out);

  const SymbolDictParams& p_;
  const uint8_t* data_;
  size_t length_;
  SymbolDictContexts contexts_;
  WorkBudget budget_;
  Jbig2HuffmanBitReader reader_;
  Jbig2MqDecoder mq_;
  Jbig2IntDecoder IADH_, IADW_, IAEX_, IAAI_;
  Jbig2TextArithDecoders text_;  // refinement and aggregates carry their contexts on
  bool idReady_ = false;
  uint32_t SBSYMCODELEN_ = 0;
  uint32_t HCHEIGHT_ = 0;
  Jbig2SymbolSet symbols_;
  // SDINSYMS, then the new symbols: what refinement and aggregates refer to.
  Jbig2Array<const DJBig2Image*> referable_;
  Jbig2Array<uint32_t> classWidths_;  // of the Huffman height class awaiting its bitmap
};

int32_t SymbolDictDecoder::Start() {
  if (!p_.SDHUFF) mq_.Init(data_, length_);
  if (!p_.SDREFAGG) return 0;
  // Counts the symbols still to come as well, so the code length stays fixed throughout: 3 input
  // and 2 new symbols make 5, hence 3 bits.
  const uint32_t bits = CeilLog2(uint64_t{p_.SDNUMINSYMS} + p_.SDNUMNEWSYMS);
  // A Huffman code of 0 bits would be no code.
  SBSYMCODELEN_ = p_.SDHUFF ? std::max<uint32_t>(bits, 1) : bits;
  if (!referable_.ReserveExact(p_.SDNUMINSYMS)) return -1;
  referable_.Append(p_.SDINSYMS, p_.SDNUMINSYMS);
  return 0;
}

int32_t SymbolDictDecoder::HeightClass() {
  if (!budget_.Charge(kJbig2SymbolStepCost)) return -1;
  int32_t dh = 0;
  if (Value(p_.SDHUFFDH, &IADH_, &dh) != kValue) return -1;
  // Heights are coded as differences from the previous class, so HCHEIGHT_ carries over between
  // calls. The 64-bit sum catches results below 0 or too large.
  const int64_t height = int64_t{HCHEIGHT_} + dh;
  if (height < 0 || height > UINT32_MAX) return -1;
  HCHEIGHT_ = static_cast<uint32_t>(height);
  // Huffman data without refinement gives just the widths here; the pixels of the whole class
  // follow after the last width.
  const bool collective = p_.SDHUFF && !p_.SDREFAGG;
  classWidths_.Truncate(0);
  int64_t width = 0;
  uint64_t totalWidth = 0;
  for (;;) {
    int32_t dw = 0;
    const int32_t r = Value(p_.SDHUFFDW, &IADW_, &dw);
    // Out-of-band ends the class. Widths are differences too, starting from 0 in each class: 5, 2,
    // -1 give widths 5, 7 and 6.
    if (r == kOob) break;
    if (r != kValue) return -1;
    // Widths awaiting their collective bitmap are not in symbols_ yet, so both counts are needed
    // to keep the class within the announced number.
    if (symbols_.size() + classWidths_.size() >= p_.SDNUMNEWSYMS) return -1;
    width += dw;
    if (width < 0 || width > UINT32_MAX) return -1;
    const uint32_t w = static_cast<uint32_t>(width);
    if (!budget_.Charge(uint64_t{w} * HCHEIGHT_ + kJbig2SymbolStepCost)) return -1;
    if (collective) {
      totalWidth += w;
      if (totalWidth > UINT32_MAX || !classWidths_.Push(w)) return -1;
    } else if (Symbol(w) < 0) {
      return -1;
    }
  }
  return collective ? Collective(totalWidth) : 0;
}

int32_t SymbolDictDecoder::Symbol(uint32_t width) {
  Jbig2Bitmap symbol;
  if (symbol.Create(width, HCHEIGHT_) < 0) return -1;
  const int32_t r = p_.SDREFAGG ? RefinedOrAggregate(&symbol) : Direct(&symbol);
  if (r < 0) return -1;
  return Add(&symbol);
}

// Reached only with arithmetic coding, as Huffman data without refinement goes through Collective.
// The caller's contexts are passed on for each symbol and keep adapting.
int32_t SymbolDictDecoder::Direct(Jbig2Bitmap* symbol) {
  GenericRegionParams g;
  g.GBTEMPLATE = p_.SDTEMPLATE;
  for (size_t i = 0; i < 8; ++i) g.GBAT[i] = p_.SDAT[i];
  return DecodeGenericArith(g, contexts_.generic, &mq_, &symbol->image());
}

int32_t SymbolDictDecoder::RefinedOrAggregate(Jbig2Bitmap* symbol) {
  int32_t instances = 0;
  if (Value(p_.SDHUFFAGGINST, &IAAI_, &instances) != kValue || instances < 1) return -1;
  // A single instance has a shorter coding of its own, an id and an offset, and not a text region.
  if (instances == 1) return Refined(symbol);
  // The instance count comes from the data, so it is paid for before the text region loops over
  // it.
  if (!budget_.Charge(uint64_t{static_cast<uint32_t>(instances)} * kJbig2SymbolStepCost)) return -1;
  return Aggregate(static_cast<uint32_t>(instances), symbol);
}

int32_t SymbolDictDecoder::IdReady() {
  // Set up once, on first need: Refined and Aggregate share these id contexts, and a second Init
  // would interrupt their adaptation.
  if (!idReady_ && text_.IAID.Init(SBSYMCODELEN_) < 0) return -1;
  idReady_ = true;
  return 0;
}

const uint8_t* SymbolDictDecoder::TakeBytes(uint64_t count) {
  if (count > SIZE_MAX) return nullptr;
  size_t taken = 0;
  const uint8_t* bytes = reader_.TakeBytes(static_cast<size_t>(count), &taken);
  return taken == count ? bytes : nullptr;
}

int32_t SymbolDictDecoder::Refined(Jbig2Bitmap* symbol) {
  uint32_t id = 0;
  int32_t rdx = 0, rdy = 0;
  // Huffman refinements each start a fresh arithmetic decoder on their own bytes, but still use
  // the dictionary's refinement contexts.
  Jbig2MqDecoder own;
  Jbig2MqDecoder* mq = &mq_;
  if (p_.SDHUFF) {
    int32_t size = 0;
    if (!reader_.Read(SBSYMCODELEN_, &id) || p_.B15->Decode(&reader_, &rdx) != kValue ||
        p_.B15->Decode(&reader_, &rdy) != kValue || p_.B1->Decode(&reader_, &size) != kValue ||
        size < 0)
      return -1;
    // The refinement's own arithmetic data: BMSIZE bytes from the next byte boundary.
    const uint8_t* coded = TakeBytes(static_cast<uint64_t>(size));
    // Null counts as failure only when bytes were asked for; a size of 0 is let through.
    if (!coded && size) return -1;
    own.Init(coded, static_cast<size_t>(size));
    mq = &own;
  } else {
    if (IdReady() < 0) return -1;
    id = text_.IAID.Decode(&mq_);
    if (text_.IARDX.Decode(&mq_, &rdx) != kValue || text_.IARDY.Decode(&mq_, &rdy) != kValue)
      return -1;
  }
  // The id's bits can name more than exists: 3 bits reach 7 with 5 symbols in total, and symbols
  // not yet decoded are not in the list either.
  if (id >= referable_.size()) return -1;
  RefinementRegionParams r;
  r.GRTEMPLATE = p_.SDRTEMPLATE;
  r.GRREFERENCE = referable_[id];
  r.GRREFERENCEDX = rdx;
  r.GRREFERENCEDY = rdy;
  for (size_t i = 0; i < 4; ++i) r.GRAT[i] = p_.SDRAT[i];
  return DecodeRefinementArith(r, contexts_.refinement, mq, &symbol->image());
}

int32_t SymbolDictDecoder::Aggregate(uint32_t instances, Jbig2Bitmap* symbol) {
  // A small text region over the symbols so far, its coders those of the dictionary.
  TextRegionParams t;
  t.SBHUFF = p_.SDHUFF;
  t.SBREFINE = true;
  t.SBCOMBOP = kJbig2ComposeOr;
  t.REFCORNER = 1;  // top left
  t.SBNUMINSTANCES = instances;
  t.SBSYMS = referable_.data();
  // Only symbols finished so far can be placed, though the code length above covers the final
  // total.
  t.SBNUMSYMS = static_cast<uint32_t>(referable_.size());
  t.SBSYMCODELEN = SBSYMCODELEN_;
  t.tables = p_.aggregateTables;
  t.SBRTEMPLATE = p_.SDRTEMPLATE;
  for (size_t i = 0; i < 4; ++i) t.SBRAT[i] = p_.SDRAT[i];
  Jbig2TextCoders coders;
  coders.refinementContexts = contexts_.refinement;
  if (p_.SDHUFF) {
    coders.reader = &reader_;
  } else {
    if (IdReady() < 0) return -1;
    text_.mq = &mq_;
    coders.arith = &text_;
  }
  return DecodeTextRegion(t, &coders, &symbol->image());
}

int32_t SymbolDictDecoder::Collective(uint64_t totalWidth) {
  int32_t size = 0;
  if (p_.SDHUFFBMSIZE->Decode(&reader_, &size) != kValue || size < 0) return -1;
  const uint32_t width = static_cast<uint32_t>(totalWidth);
  // Uncompressed rows of whole bytes (BMSIZE 0), or MMR data of BMSIZE bytes.
  const uint64_t rowBytes = (totalWidth + 7) / 8;
  // With a total width of 18 a row takes 3 bytes, so 10 uncompressed rows take 30.
  const uint64_t bytes = size ? static_cast<uint64_t>(size) : rowBytes * HCHEIGHT_;
  const uint8_t* coded = TakeBytes(bytes);
  Jbig2Bitmap collective;
  if ((!coded && bytes) || collective.Create(width, HCHEIGHT_) < 0) return -1;
  if (size) {
    if (DecodeGenericMmr(coded, bytes, &collective.image()) < 0) return -1;
  } else {
    for (uint32_t y = 0; y < HCHEIGHT_ && rowBytes; ++y)
      std::memcpy(collective.Row(y), coded + y * rowBytes, static_cast<size_t>(rowBytes));
  }
  // Cuts the class apart from left to right: widths 5, 7 and 6 start at columns 0, 5 and 12. The
  // sum was checked against 32 bits, so x cannot wrap.
  uint32_t x = 0;
  for (uint32_t w : classWidths_) {
    Jbig2Bitmap symbol;
    if (symbol.Create(w, HCHEIGHT_) < 0) return -1;
    Jbig2Compose(&symbol.image(), collective.image(), 0, 0, w, HCHEIGHT_, x, 0,
                 kJbig2ComposeReplace);
    if (Add(&symbol) < 0) return -1;
    x += w;
  }
  return 0;
}

int32_t SymbolDictDecoder::Add(Jbig2Bitmap* symbol) {
  const DJBig2Image* before = symbols_.data();
  if (!symbols_.Add(symbol)) return -1;
  if (!p_.SDREFAGG) return 0;
  // Room is made first so that the Push below needs no growth.
  if (!referable_.Reserve(referable_.size() + 1)) return -1;
  // The set's bitmaps may have moved: point at them anew.
  const size_t last = symbols_.size() - 1;
  // Only pointers to new symbols need renewing, and they start after the input ones: with 3
  // inputs, new symbol 0 is entry 3. A stale pointer would make later refinements read a bitmap
  // that has moved.
  if (symbols_.data() != before)
    for (size_t i = 0; i < last; ++i) referable_[p_.SDNUMINSYMS + i] = &symbols_[i];
  referable_.Push(&symbols_[last]);
  return 0;
}

int32_t SymbolDictDecoder::Export(SymbolDictOutput* out) {
  const uint64_t total = uint64_t{p_.SDNUMINSYMS} + symbols_.size();
  Jbig2Array<uint8_t> flags;
  if (!flags.ReserveExact(static_cast<size_t>(total))) return -1;
  uint64_t index = 0, exported = 0;
  uint8_t flag = 0;
  // Run lengths alternate between skipped and exported symbols, beginning with skipped. For 5
  // symbols, runs 2 and 3 export the last three. A run of 0 only flips the flag, so the charge is
  // what stops an endless series of them.
  while (index < total) {
    if (!budget_.Charge(kJbig2SymbolStepCost)) return -1;
    int32_t run = 0;
    if (Value(p_.B1, &IAEX_, &run) != kValue || run < 0) return -1;
    // Keeps the flags within the space reserved for exactly `total` entries.
    if (static_cast<uint64_t>(run) > total - index) return -1;
    for (int32_t i = 0; i < run; ++i) flags.Push(flag);
    index += static_cast<uint64_t>(run);
    if (flag) exported += static_cast<uint64_t>(run);
    flag ^= 1;
  }
  // Exporting fewer symbols than announced is accepted, more is not.
  if (exported > p_.SDNUMEXSYMS || !out->exported.ReserveExact(static_cast<size_t>(exported)))
    return -1;
  // The new symbols not exported go now; the pointers are taken once the set is final.
  symbols_.KeepOnly(flags.data() + p_.SDNUMINSYMS);
  out->newSymbols = std::move(symbols_);
  size_t next = 0;
  for (uint64_t i = 0; i < total; ++i) {
    if (!flags[i]) continue;
    // Input symbols are passed on as borrowed pointers, so their owner must outlive the output.
    // `next` counts only kept new symbols, matching their positions after KeepOnly.
    out->exported.Push(i < p_.SDNUMINSYMS ? p_.SDINSYMS[i] : &out->newSymbols[next++]);
  }
  return 0;
}

}  // namespace

// `used` is work already spent by the caller, counted against the same page bound. On -1 the
// output must not be relied on.
int32_t DecodeSymbolDictionary(const SymbolDictParams& p, const uint8_t* data, size_t length,
                               SymbolDictContexts contexts, const Jbig2Page* page, uint64_t used,
                               SymbolDictOutput* out) {
  SymbolDictDecoder decoder(p, data, length, contexts, page, used);
  return decoder.Run(out);
}

}  // namespace pdfcodecs
