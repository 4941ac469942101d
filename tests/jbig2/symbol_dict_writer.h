// Symbol dictionary segments for the tests (ITU-T T.88 6.5 and 7.4.2, encoder's side):
// height classes of symbols coded directly, as refinements of earlier symbols or, with
// Huffman coding, as collective bitmaps (uncompressed or MMR), and the export runs.
#ifndef PDFC_TESTS_JBIG2_SYMBOL_DICT_WRITER_H
#define PDFC_TESTS_JBIG2_SYMBOL_DICT_WRITER_H

#include <cstdint>
#include <vector>

#include "huffman_test_writer.h"
#include "int_test_encoder.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/refinement_region.h"
#include "jbig2_region_model.h"
#include "jbig2_test_bitmaps.h"
#include "jbig2_writer.h"
#include "mq_test_encoder.h"

namespace pdfcodecs_test {

// An instance of an aggregate symbol: symbol `id` with its top left corner at (s, t), or,
// when `refined` has pixels, those pixels coded as its refinement at (rdx, rdy).
struct AggregatePart {
  uint32_t id = 0;
  int32_t s = 0, t = 0;
  Jbig2Bitmap refined;
  int32_t rdx = 0, rdy = 0;
};

struct WrittenSymbol {
  Jbig2Bitmap bitmap;  // what the symbol decodes to
  // With refinement and no parts: the symbol refines symbol `reference` (input symbols
  // first, then the new ones) placed at (rdx, rdy).
  uint32_t reference = 0;
  int32_t rdx = 0, rdy = 0;
  // Two or more: an aggregate of these, one per strip, in rising t.
  std::vector<AggregatePart> parts;
};

struct WrittenClass {
  uint32_t height = 0;
  std::vector<WrittenSymbol> symbols;
};

struct DictOptions {
  bool huffman = false;
  bool refagg = false;
  bool mmr = false;  // Huffman collective bitmaps: MMR, else uncompressed (BMSIZE 0)
  uint8_t tmpl = 0, rtmpl = 0;
  int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  int8_t rat[4] = {-1, -1, -1, -1};
  bool contextUsed = false, contextRetained = false;
  // Huffman table selectors of height and width steps (0, 1 or 3), and the lines of the
  // custom tables that 3 selects (their tables segments are the caller's).
  uint8_t dhSelector = 0, dwSelector = 0;
  const pdfcodecs::Jbig2StandardTableLines* customDh = nullptr;
  const pdfcodecs::Jbig2StandardTableLines* customDw = nullptr;
  // Export runs, alternately not exported and exported; empty: every symbol is exported.
  std::vector<uint32_t> runs;
};

// The arithmetic contexts a dictionary ends with, for the next one that uses them.
struct DictContexts {
  std::vector<uint8_t> generic, refinement;
};

inline uint32_t CodeLength(uint64_t symbols) {
  uint32_t bits = 0;
  while ((uint64_t{1} << bits) < symbols) ++bits;
  return bits;
}

inline uint32_t NewSymbolCount(const std::vector<WrittenClass>& classes) {
  uint32_t n = 0;
  for (const WrittenClass& c : classes) n += static_cast<uint32_t>(c.symbols.size());
  return n;
}

// The export runs of `options` over `total` symbols.
inline std::vector<uint32_t> ExportRuns(const DictOptions& options, uint32_t total) {
  return options.runs.empty() ? std::vector<uint32_t>{0, total} : options.runs;
}

// What the dictionary exports: input then new symbols, by the runs.
inline std::vector<const DJBig2Image*> ExportedModel(const DictOptions& options,
                                                     const std::vector<const DJBig2Image*>& input,
                                                     const std::vector<WrittenClass>& classes) {
  std::vector<const DJBig2Image*> all = input;
  for (const WrittenClass& c : classes)
    for (const WrittenSymbol& s : c.symbols) all.push_back(&s.bitmap.image());
  std::vector<const DJBig2Image*> out;
  size_t at = 0;
  bool exported = false;
  for (uint32_t run : ExportRuns(options, static_cast<uint32_t>(all.size()))) {
    for (uint32_t i = 0; i < run && at < all.size(); ++i, ++at)
      if (exported) out.push_back(all[at]);
    exported = !exported;
  }
  return out;
}

class DictWriter {
 public:
  DictWriter(const DictOptions& options, const std::vector<const DJBig2Image*>& input,
             const std::vector<WrittenClass>& classes)
      : options_(options), input_(input), classes_(classes) {}

  // The segment data, declaring its exported and new symbol counts unless told otherwise.
  // `contexts`, when given, in: where the coding starts (empty: zero), out: where it ends;
  // else the coding starts from zero contexts.
  Bytes Write(uint32_t declaredExports = UINT32_MAX, uint32_t declaredNew = UINT32_MAX,
              DictContexts* contexts = nullptr) {
    DictContexts zero;
    if (!contexts) contexts = &zero;
    all_ = input_;
    for (const WrittenClass& c : classes_)
      for (const WrittenSymbol& s : c.symbols) all_.push_back(&s.bitmap.image());
    const uint32_t total = static_cast<uint32_t>(all_.size());
    if (declaredExports == UINT32_MAX)
      declaredExports = static_cast<uint32_t>(ExportedModel(options_, input_, classes_).size());
    if (declaredNew == UINT32_MAX) declaredNew = NewSymbolCount(classes_);
    generic_ = contexts->generic;
    refinement_ = contexts->refinement;
    generic_.resize(pdfcodecs::GenericContextCount(options_.tmpl), 0);
    refinement_.resize(pdfcodecs::RefinementContextCount(options_.rtmpl), 0);
    codeLength_ = CodeLength(total);
    if (options_.huffman && codeLength_ == 0) codeLength_ = 1;

    Bytes d;
    PutBE(d, Flags(), 2);
    if (!options_.huffman)
      for (int i = 0; i < (options_.tmpl == 0 ? 8 : 2); ++i)
        d.push_back(static_cast<uint8_t>(options_.at[i]));
    if (options_.refagg && options_.rtmpl == 0)
      for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(options_.rat[i]));
    PutBE(d, declaredExports, 4);
    PutBE(d, declaredNew, 4);
    const Bytes coded = options_.huffman ? Huffman(total) : Arith(total);
    d.insert(d.end(), coded.begin(), coded.end());
    contexts->generic = generic_;
    contexts->refinement = refinement_;
    return d;
  }

 private:
  uint32_t Flags() const {
    return (options_.huffman ? 1 : 0) | (options_.refagg ? 2 : 0) |
           uint32_t{options_.dhSelector} << 2 | uint32_t{options_.dwSelector} << 4 |
           (options_.contextUsed ? 0x100 : 0) | (options_.contextRetained ? 0x200 : 0) |
           uint32_t{options_.tmpl} << 10 | uint32_t{options_.rtmpl} << 12;
  }
  pdfcodecs::GenericRegionParams Generic() const {
    pdfcodecs::GenericRegionParams g;
    g.GBTEMPLATE = options_.tmpl;
    for (int i = 0; i < 8; ++i) g.GBAT[i] = options_.at[i];
    return g;
  }
  // Symbol `reference` refined at (dx, dy).
  pdfcodecs::RefinementRegionParams Refinement(uint32_t reference, int32_t dx, int32_t dy) const {
    pdfcodecs::RefinementRegionParams r;
    r.GRTEMPLATE = options_.rtmpl;
    r.GRREFERENCE = all_[reference];
    r.GRREFERENCEDX = dx;
    r.GRREFERENCEDY = dy;
    for (int i = 0; i < 4; ++i) r.GRAT[i] = options_.rat[i];
    return r;
  }

  // The arithmetic coders of a dictionary; refinement and aggregates share the text ones.
  struct ArithCoders {
    explicit ArithCoders(pdfcodecs::test::MqTestEncoder* m, uint32_t codeLength)
        : mq(m), id(m, codeLength) {}
    pdfcodecs::test::MqTestEncoder* mq;
    using Int = pdfcodecs::test::IntTestEncoder;
    Int dh{mq}, dw{mq}, ex{mq}, ai{mq}, dt{mq}, fs{mq}, ds{mq}, ri{mq}, rdw{mq}, rdh{mq}, rdx{mq},
        rdy{mq};
    pdfcodecs::test::IdTestEncoder id;
  };

  Bytes Arith(uint32_t total) {
    pdfcodecs::test::MqTestEncoder mq;
    ArithCoders a(&mq, codeLength_);
    int64_t height = 0;
    for (const WrittenClass& c : classes_) {
      a.dh.Value(int64_t{c.height} - height);
      height = c.height;
      int64_t width = 0;
      for (const WrittenSymbol& s : c.symbols) {
        a.dw.Value(int64_t{s.bitmap.image().width} - width);
        width = s.bitmap.image().width;
        if (!options_.refagg) {
          EncodeMore(Generic(), s.bitmap.image(), &mq, &generic_);
        } else if (!s.parts.empty()) {
          a.ai.Value(static_cast<int64_t>(s.parts.size()));
          ArithAggregate(s, &a);
        } else {
          a.ai.Value(1);
          a.id.Encode(s.reference);
          a.rdx.Value(s.rdx);
          a.rdy.Value(s.rdy);
          pdfcodecs::test::EncodeRefinementMore(Refinement(s.reference, s.rdx, s.rdy),
                                                s.bitmap.image(), &mq, &refinement_);
        }
      }
      a.dw.Oob();
    }
    for (uint32_t run : ExportRuns(options_, total)) a.ex.Value(run);
    return mq.Finish();
  }

  // One strip per part: STRIPT starts at -1, each strip's DT reaches the part's t.
  void ArithAggregate(const WrittenSymbol& s, ArithCoders* a) {
    a->dt.Value(1);
    int32_t t = -1, firstS = 0;
    for (const AggregatePart& part : s.parts) {
      a->dt.Value(part.t - t);
      t = part.t;
      a->fs.Value(part.s - firstS);
      firstS = part.s;
      a->id.Encode(part.id);
      const bool refined = part.refined.image().data != nullptr;
      a->ri.Value(refined ? 1 : 0);
      if (refined) {
        a->rdw.Value(0);
        a->rdh.Value(0);
        a->rdx.Value(part.rdx);
        a->rdy.Value(part.rdy);
        pdfcodecs::test::EncodeRefinementMore(Refinement(part.id, part.rdx, part.rdy),
                                              part.refined.image(), a->mq, &refinement_);
      }
      a->ds.Oob();
    }
  }

  void HuffmanAggregate(const WrittenSymbol& s, pdfcodecs::test::BitWriter* bits) {
    using pdfcodecs::test::StandardEncoder;
    const auto b1 = StandardEncoder(1), b6 = StandardEncoder(6), b8 = StandardEncoder(8),
               b11 = StandardEncoder(11), b15 = StandardEncoder(15);
    b11.Value(bits, 1);
    int32_t t = -1, firstS = 0;
    for (const AggregatePart& part : s.parts) {
      b11.Value(bits, part.t - t);
      t = part.t;
      b6.Value(bits, part.s - firstS);
      firstS = part.s;
      bits->Put(part.id, codeLength_);
      const bool refined = part.refined.image().data != nullptr;
      bits->Put(refined ? 1 : 0, 1);
      if (refined) {
        b15.Value(bits, 0);
        b15.Value(bits, 0);
        b15.Value(bits, part.rdx);
        b15.Value(bits, part.rdy);
        pdfcodecs::test::MqTestEncoder mq;
        pdfcodecs::test::EncodeRefinementMore(Refinement(part.id, part.rdx, part.rdy),
                                              part.refined.image(), &mq, &refinement_);
        const Bytes coded = mq.Finish();
        b1.Value(bits, static_cast<int64_t>(coded.size()));
        bits->PutBytes(coded);
      }
      b8.Oob(bits);
    }
  }

  Bytes Huffman(uint32_t total) {
    using pdfcodecs::test::HuffmanTestEncoder;
    using pdfcodecs::test::StandardEncoder;
    const auto b1 = StandardEncoder(1), b15 = StandardEncoder(15);
    const HuffmanTestEncoder b4 = options_.dhSelector == 3
                                      ? HuffmanTestEncoder(*options_.customDh)
                                      : StandardEncoder(4 + options_.dhSelector);
    const HuffmanTestEncoder b2 = options_.dwSelector == 3
                                      ? HuffmanTestEncoder(*options_.customDw)
                                      : StandardEncoder(2 + options_.dwSelector);
    pdfcodecs::test::BitWriter bits;
    int64_t height = 0;
    for (const WrittenClass& c : classes_) {
      b4.Value(&bits, int64_t{c.height} - height);
      height = c.height;
      int64_t width = 0;
      for (const WrittenSymbol& s : c.symbols) {
        b2.Value(&bits, int64_t{s.bitmap.image().width} - width);
        width = s.bitmap.image().width;
        if (!options_.refagg) continue;
        if (!s.parts.empty()) {
          b1.Value(&bits, static_cast<int64_t>(s.parts.size()));
          HuffmanAggregate(s, &bits);
          continue;
        }
        b1.Value(&bits, 1);
        bits.Put(s.reference, codeLength_);
        b15.Value(&bits, s.rdx);
        b15.Value(&bits, s.rdy);
        pdfcodecs::test::MqTestEncoder mq;
        pdfcodecs::test::EncodeRefinementMore(Refinement(s.reference, s.rdx, s.rdy),
                                              s.bitmap.image(), &mq, &refinement_);
        const Bytes coded = mq.Finish();
        b1.Value(&bits, static_cast<int64_t>(coded.size()));
        bits.PutBytes(coded);
      }
      b2.Oob(&bits);
      if (!options_.refagg) Collective(c, b1, &bits);
    }
    for (uint32_t run : ExportRuns(options_, total)) b1.Value(&bits, run);
    return bits.bytes();
  }

  void Collective(const WrittenClass& c, const pdfcodecs::test::HuffmanTestEncoder& b1,
                  pdfcodecs::test::BitWriter* bits) const {
    uint32_t width = 0;
    for (const WrittenSymbol& s : c.symbols) width += s.bitmap.image().width;
    Jbig2Bitmap collective = NewBitmap(width, c.height);
    uint32_t x = 0;
    for (const WrittenSymbol& s : c.symbols) {
      ModelCompose(&collective.image(), s.bitmap.image(), x, 0, s.bitmap.image().width, c.height, 0,
                   0, 4);
      x += s.bitmap.image().width;
    }
    Bytes data;
    if (options_.mmr) {
      data = pdfcodecs::test::EncodeMmr(collective.image());
    } else {
      const PeerPage rows = PageOf(collective.image());
      data = rows.rows;
    }
    b1.Value(bits, options_.mmr ? static_cast<int64_t>(data.size()) : 0);
    bits->PutBytes(data);
  }

  const DictOptions& options_;
  const std::vector<const DJBig2Image*>& input_;
  const std::vector<WrittenClass>& classes_;
  std::vector<const DJBig2Image*> all_;
  std::vector<uint8_t> generic_, refinement_;
  uint32_t codeLength_ = 0;
};

// Height classes of random symbols: `classes` classes of up to `perClass` symbols, taller
// class by class; widths go up and down (only up for Huffman coding, whose B.2 has no
// negative steps). With `refine` each symbol refines a random earlier one.
inline std::vector<WrittenClass> RandomClasses(uint32_t classes, uint32_t perClass, bool huffman,
                                               bool refine, uint32_t inputCount,
                                               std::mt19937* rng) {
  std::vector<WrittenClass> out;
  uint32_t height = 0, made = 0;
  for (uint32_t k = 0; k < classes; ++k) {
    WrittenClass c;
    height += 1 + (*rng)() % 9;
    c.height = height;
    uint32_t width = 1 + (*rng)() % 6;
    const uint32_t n = 1 + (*rng)() % perClass;
    for (uint32_t i = 0; i < n; ++i) {
      WrittenSymbol s;
      if (huffman)
        width += (*rng)() % 7;
      else
        width = 1 + (*rng)() % 24;
      s.bitmap = NewBitmap(width, height);
      pdfcodecs::test::RandomPicture(&s.bitmap, rng);
      if (refine && inputCount + made > 0) {
        s.reference = (*rng)() % (inputCount + made);
        s.rdx = static_cast<int32_t>((*rng)() % 5) - 2;
        s.rdy = static_cast<int32_t>((*rng)() % 5) - 2;
      }
      c.symbols.push_back(std::move(s));
      ++made;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The bitmap of an aggregate: its parts ORed into a w x h bitmap (T.88 Table 17: default
// pixel 0, OR, top left reference corner).
inline Jbig2Bitmap ComposeAggregate(const std::vector<AggregatePart>& parts,
                                    const std::vector<const DJBig2Image*>& symbols, uint32_t w,
                                    uint32_t h) {
  Jbig2Bitmap out = NewBitmap(w, h);
  for (const AggregatePart& part : parts) {
    const DJBig2Image& im = part.refined.image().data ? part.refined.image() : *symbols[part.id];
    ModelCompose(&out.image(), im, part.s, part.t, im.width, im.height, 0, 0, 0);
  }
  return out;
}

// Height classes of aggregate symbols: each symbol is 2 to 4 earlier symbols (input or new)
// placed inside it, some of them refined when `refineParts`. Widths rise within a class.
inline std::vector<WrittenClass> RandomAggregates(uint32_t classes, uint32_t perClass,
                                                  const std::vector<const DJBig2Image*>& input,
                                                  std::mt19937* rng, bool refineParts = true) {
  std::vector<WrittenClass> out;
  uint32_t height = 8;
  for (uint32_t k = 0; k < classes; ++k) {
    WrittenClass c;
    height += 1 + (*rng)() % 9;
    c.height = height;
    const uint32_t n = 1 + (*rng)() % perClass;
    uint32_t width = 8;
    for (uint32_t i = 0; i < n; ++i) {
      std::vector<const DJBig2Image*> symbols = input;
      for (const WrittenClass& done : out)
        for (const WrittenSymbol& s : done.symbols) symbols.push_back(&s.bitmap.image());
      for (const WrittenSymbol& s : c.symbols) symbols.push_back(&s.bitmap.image());
      WrittenSymbol s;
      width += (*rng)() % 12;  // rising, as B.2 codes widths
      const uint32_t parts = 2 + (*rng)() % 3;
      int32_t t = static_cast<int32_t>((*rng)() % 3);
      for (uint32_t j = 0; j < parts; ++j, t += 1 + static_cast<int32_t>((*rng)() % 4)) {
        AggregatePart part;
        part.id = static_cast<uint32_t>((*rng)() % symbols.size());
        part.s = static_cast<int32_t>((*rng)() % width) - 3;
        part.t = t;
        if (refineParts && (*rng)() % 3 == 0) {
          part.refined = NewBitmap(symbols[part.id]->width, symbols[part.id]->height);
          pdfcodecs::test::RandomPicture(&part.refined, rng);
          part.rdx = static_cast<int32_t>((*rng)() % 3) - 1;
          part.rdy = static_cast<int32_t>((*rng)() % 3) - 1;
        }
        s.parts.push_back(std::move(part));
      }
      s.bitmap = ComposeAggregate(s.parts, symbols, width, height);
      c.symbols.push_back(std::move(s));
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pdfcodecs_test

#endif
