// Text regions for the tests: a script of strips and instances coded arithmetically or
// with Huffman tables as T.88 6.4 reads them, and symbol dictionaries of uncompressed
// Huffman height classes that carry the symbols to jbig2dec and to our decoder.
#ifndef PDFC_TESTS_JBIG2_JBIG2_TEXT_WRITER_H
#define PDFC_TESTS_JBIG2_JBIG2_TEXT_WRITER_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "huffman_test_writer.h"
#include "int_test_encoder.h"
#include "jbig2/huffman_standard_tables.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/text_region.h"
#include "jbig2_test_bitmaps.h"
#include "jbig2_writer.h"

namespace pdfcodecs_test {

using pdfcodecs::DJBig2Image;
using pdfcodecs::Jbig2Bitmap;
using pdfcodecs::test::BitWriter;
using pdfcodecs::test::HuffmanTestEncoder;

struct TextInstance {
  int32_t ds = 0;  // FS for a strip's first instance, else IDS
  uint32_t t = 0;  // CURT
  uint32_t id = 0;
  // Refinement: the deltas and the bitmap coded against the symbol (null: not refined).
  int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0;
  const DJBig2Image* refined = nullptr;
};

struct TextStrip {
  int32_t dt = 0;
  std::vector<TextInstance> instances;
};

struct TextScript {
  int32_t firstDt = 0;  // the value negated into the first STRIPT
  std::vector<TextStrip> strips;
  bool endStrips = true;  // each strip ends with an out-of-band S difference

  uint32_t Count() const {
    uint32_t n = 0;
    for (const TextStrip& s : strips) n += static_cast<uint32_t>(s.instances.size());
    return n;
  }
};

inline pdfcodecs::RefinementRegionParams RefinementFor(const pdfcodecs::TextRegionParams& p,
                                                       const TextInstance& in,
                                                       const DJBig2Image& symbol) {
  pdfcodecs::RefinementRegionParams r;
  r.GRTEMPLATE = p.SBRTEMPLATE;
  r.GRREFERENCE = &symbol;
  const auto floorHalf = [](int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  r.GRREFERENCEDX = floorHalf(in.rdw) + in.rdx;
  r.GRREFERENCEDY = floorHalf(in.rdh) + in.rdy;
  for (int i = 0; i < 4; ++i) r.GRAT[i] = p.SBRAT[i];
  return r;
}

inline uint32_t LogStrips(uint32_t strips) {
  uint32_t n = 0;
  while ((1u << n) < strips) ++n;
  return n;
}

// Arithmetic data for the script (IAID of p.SBSYMCODELEN bits).
inline Bytes EncodeTextArith(const pdfcodecs::TextRegionParams& p, const TextScript& script) {
  using pdfcodecs::test::IntTestEncoder;
  pdfcodecs::test::MqTestEncoder mq;
  IntTestEncoder dt(&mq), fs(&mq), ds(&mq), it(&mq), ri(&mq), rdw(&mq), rdh(&mq), rdx(&mq),
      rdy(&mq);
  pdfcodecs::test::IdTestEncoder id(&mq, p.SBSYMCODELEN);
  std::vector<uint8_t> refineContexts(pdfcodecs::RefinementContextCount(p.SBRTEMPLATE), 0);
  dt.Value(script.firstDt);
  for (const TextStrip& strip : script.strips) {
    dt.Value(strip.dt);
    for (size_t i = 0; i < strip.instances.size(); ++i) {
      const TextInstance& in = strip.instances[i];
      (i == 0 ? fs : ds).Value(in.ds);
      if (p.SBSTRIPS > 1) it.Value(in.t);
      id.Encode(in.id);
      if (!p.SBREFINE) continue;
      ri.Value(in.refined ? 1 : 0);
      if (!in.refined) continue;
      rdw.Value(in.rdw);
      rdh.Value(in.rdh);
      rdx.Value(in.rdx);
      rdy.Value(in.rdy);
      EncodeRefinementMore(RefinementFor(p, in, *p.SBSYMS[in.id]), *in.refined, &mq,
                           &refineContexts);
    }
    if (script.endStrips) ds.Oob();
  }
  return mq.Finish();
}

// The run codes that give each symbol its code length, as (run code, extra bits) pairs.
using RunCodes = std::vector<std::pair<uint32_t, uint32_t>>;

inline RunCodes PlainRunCodes(const std::vector<int32_t>& lengths) {
  RunCodes runs;
  for (int32_t l : lengths) runs.push_back({static_cast<uint32_t>(l), 0});
  return runs;
}

// The symbol ID code table: every run code 6 bits long (run code i is i in 6 bits), then
// the runs, then padding to a byte.
inline void WriteSymbolIdTable(BitWriter* out, const RunCodes& runs) {
  for (int i = 0; i < 35; ++i) out->Put(6, 4);
  static const uint32_t kExtraBits[] = {2, 3, 7};
  for (const auto& run : runs) {
    out->Put(run.first, 6);
    if (run.first >= 32) out->Put(run.second, kExtraBits[run.first - 32]);
  }
  out->PadToByte();
}

// The tables of a Huffman text region: standard ones by number (B.1 is 1) or line lists.
struct TextTables {
  pdfcodecs::Jbig2StandardTableLines fs, ds, dt, rdw, rdh, rdx, rdy, rsize;
};

inline pdfcodecs::Jbig2StandardTableLines StandardLines(int number) {
  return pdfcodecs::kJbig2StandardTables[number - 1];
}

// Huffman data for the script: the symbol ID table from `runs` for code `lengths`, then the
// instances.
inline Bytes EncodeTextHuffman(const pdfcodecs::TextRegionParams& p, const TextTables& tables,
                               const std::vector<int32_t>& lengths, const RunCodes& runs,
                               const TextScript& script) {
  BitWriter out;
  WriteSymbolIdTable(&out, runs);
  std::vector<pdfcodecs::Jbig2HuffmanLine> idLines;
  for (size_t i = 0; i < lengths.size(); ++i)
    idLines.push_back({lengths[i], 0, static_cast<int32_t>(i)});
  const HuffmanTestEncoder ids({idLines.data(), idLines.size(), false});
  const HuffmanTestEncoder fs(tables.fs), ds(tables.ds), dt(tables.dt), rdw(tables.rdw),
      rdh(tables.rdh), rdx(tables.rdx), rdy(tables.rdy), rsize(tables.rsize);
  std::vector<uint8_t> refineContexts(pdfcodecs::RefinementContextCount(p.SBRTEMPLATE), 0);
  dt.Value(&out, script.firstDt);
  for (const TextStrip& strip : script.strips) {
    dt.Value(&out, strip.dt);
    for (size_t i = 0; i < strip.instances.size(); ++i) {
      const TextInstance& in = strip.instances[i];
      (i == 0 ? fs : ds).Value(&out, in.ds);
      out.Put(in.t, LogStrips(p.SBSTRIPS));
      ids.Encode(&out, in.id, in.id);
      if (!p.SBREFINE) continue;
      out.Put(in.refined ? 1 : 0, 1);
      if (!in.refined) continue;
      rdw.Value(&out, in.rdw);
      rdh.Value(&out, in.rdh);
      rdx.Value(&out, in.rdx);
      rdy.Value(&out, in.rdy);
      pdfcodecs::test::MqTestEncoder mq;
      EncodeRefinementMore(RefinementFor(p, in, *p.SBSYMS[in.id]), *in.refined, &mq,
                           &refineContexts);
      const std::vector<uint8_t> coded = mq.Finish();
      rsize.Value(&out, static_cast<int64_t>(coded.size()));
      out.PutBytes(coded);
    }
    if (script.endStrips) ds.Oob(&out);
  }
  return out.bytes();
}

// The text region flags word.
inline uint32_t TextFlags(const pdfcodecs::TextRegionParams& p) {
  return (p.SBHUFF ? 1u : 0u) | (p.SBREFINE ? 2u : 0u) | LogStrips(p.SBSTRIPS) << 2 |
         uint32_t{p.REFCORNER} << 4 | (p.TRANSPOSED ? 1u : 0u) << 6 |
         static_cast<uint32_t>(p.SBCOMBOP) << 7 | uint32_t{p.SBDEFPIXEL} << 9 |
         (static_cast<uint32_t>(p.SBDSOFFSET) & 0x1F) << 10 | uint32_t{p.SBRTEMPLATE} << 15;
}

// A text region segment's data: region information, flags, Huffman flags when SBHUFF,
// refinement AT when SBREFINE with template 0, SBNUMINSTANCES, the coded data.
inline Bytes TextRegionData(const pdfcodecs::TextRegionParams& p, uint32_t width, uint32_t height,
                            uint32_t x, uint32_t y, uint8_t op, uint32_t huffmanFlags,
                            const Bytes& coded) {
  Bytes out = RegionInfoData(width, height, x, y, op);
  PutBE(out, TextFlags(p), 2);
  if (p.SBHUFF) PutBE(out, huffmanFlags, 2);
  if (p.SBREFINE && p.SBRTEMPLATE == 0)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(p.SBRAT[i]));
  PutBE(out, p.SBNUMINSTANCES, 4);
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

// A Huffman symbol dictionary (B.4 heights, B.2 widths, B.1 sizes and export runs) that
// exports `symbols` in their order: one uncompressed height class per height. Symbols of
// one height must come in order of width; heights must rise.
inline Bytes SymbolDictData(const std::vector<const DJBig2Image*>& symbols) {
  Bytes out;
  PutBE(out, 1, 2);  // SDHUFF, standard tables, no refinement
  PutBE(out, static_cast<uint32_t>(symbols.size()), 4);
  PutBE(out, static_cast<uint32_t>(symbols.size()), 4);
  const HuffmanTestEncoder dh(StandardLines(4)), dw(StandardLines(2)), b1(StandardLines(1));
  BitWriter bits;
  uint32_t height = 0;
  for (size_t i = 0; i < symbols.size();) {
    size_t end = i;
    while (end < symbols.size() && symbols[end]->height == symbols[i]->height) ++end;
    dh.Value(&bits, symbols[i]->height - height);
    height = symbols[i]->height;
    uint32_t width = 0, total = 0;
    for (size_t k = i; k < end; ++k) {
      dw.Value(&bits, symbols[k]->width - width);
      width = symbols[k]->width;
      total += width;
    }
    dw.Oob(&bits);
    b1.Value(&bits, 0);  // BMSIZE 0: the collective bitmap uncompressed
    bits.PadToByte();
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t x0 = 0;
      for (size_t k = i; k < end; ++k) {
        for (uint32_t x = 0; x < symbols[k]->width; ++x)
          bits.Put(static_cast<uint64_t>(pdfcodecs::test::Pixel(*symbols[k], x, y)), 1);
        x0 += symbols[k]->width;
      }
      bits.Put(0, (8 - total % 8) % 8);
    }
    i = end;
  }
  b1.Value(&bits, 0);  // none of the (no) input symbols
  b1.Value(&bits, static_cast<int64_t>(symbols.size()));
  const Bytes& b = bits.bytes();
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace pdfcodecs_test

#endif
