// Symbol dictionary decoding of JBIG2 (ITU-T T.88 6.5): new symbols by height classes,
// each coded directly as a generic region, as a refinement of one earlier symbol or as an
// aggregate of several (a small text region), or, Huffman-coded without refinement, cut
// out of a collective bitmap per height class; then the export flags.
#ifndef PDFC_JBIG2_SYMBOL_DICT_DECODE_H
#define PDFC_JBIG2_SYMBOL_DICT_DECODE_H

#include <cstddef>
#include <cstdint>

#include "jbig2/huffman_table.h"
#include "jbig2/jbig2_array.h"
#include "jbig2/symbol_set.h"
#include "jbig2/text_region.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

struct Jbig2Page;

struct SymbolDictParams {
  bool SDHUFF = false;
  bool SDREFAGG = false;
  uint8_t SDTEMPLATE = 0;
  uint8_t SDRTEMPLATE = 0;
  int8_t SDAT[8] = {};
  int8_t SDRAT[4] = {};
  const DJBig2Image* const* SDINSYMS = nullptr;  // every pointer valid
  uint32_t SDNUMINSYMS = 0;
  uint32_t SDNUMNEWSYMS = 0;
  uint32_t SDNUMEXSYMS = 0;
  // Huffman: the selected tables of the dictionary.
  const Jbig2HuffmanTable* SDHUFFDH = nullptr;
  const Jbig2HuffmanTable* SDHUFFDW = nullptr;
  const Jbig2HuffmanTable* SDHUFFBMSIZE = nullptr;
  const Jbig2HuffmanTable* SDHUFFAGGINST = nullptr;
  // Huffman: B.1 for the export runs and refinement sizes, B.15 for refinement offsets, and
  // the tables of aggregate coding (B.6, B.8, B.11, B.15 four times, B.1).
  const Jbig2HuffmanTable* B1 = nullptr;
  const Jbig2HuffmanTable* B15 = nullptr;
  Jbig2TextHuffmanTables aggregateTables;
};

// The arithmetic contexts the dictionary keeps (GenericContextCount(SDTEMPLATE) and, with
// SDREFAGG, RefinementContextCount(SDRTEMPLATE) bytes), set up by the caller.
struct SymbolDictContexts {
  uint8_t* generic = nullptr;
  uint8_t* refinement = nullptr;
};

// A new symbol, or a symbol step (a height class, an export run, an aggregate instance),
// costs this many pixels of the page bound (region_segment.h) besides its own pixels: with
// arithmetic data, which reads on as 0xFF bytes, only that bound ends hostile counts.
constexpr uint64_t kJbig2SymbolStepCost = 64;

struct SymbolDictOutput {
  Jbig2SymbolSet newSymbols;                // the exported ones among the new symbols
  Jbig2Array<const DJBig2Image*> exported;  // into SDINSYMS' bitmaps and newSymbols
};

// Decodes the `length` bytes of coded data: 0, or -1 when the data is broken (a value out
// of range, more new or exported symbols than declared, an export run past the symbols), the work
// would pass the bound of `page`, or memory runs out. `used` holds what the caller already charged
// to the bound.
int32_t DecodeSymbolDictionary(const SymbolDictParams& p, const uint8_t* data, size_t length,
                               SymbolDictContexts contexts, const Jbig2Page* page, uint64_t used,
                               SymbolDictOutput* out);

}  // namespace pdfcodecs

#endif
