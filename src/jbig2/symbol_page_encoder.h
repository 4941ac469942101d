// Symbol coding of a page: a symbol dictionary of the page's connected components, one
// immediate text region over the whole page that places them, and, when the components
// seen once are many, a generic region of those instead of their symbols, ORed onto the
// page beside the text region.
#ifndef PDFC_JBIG2_SYMBOL_PAGE_ENCODER_H
#define PDFC_JBIG2_SYMBOL_PAGE_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/symbols_analyzer.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// Result of Jbig2SymbolPageEncoder::Encode: the page is coded as one generic region
// instead. So is a page more than half black (its components would be the white holes,
// which symbols ORed onto a white region cannot give back), a page without black pixels (a
// symbol dictionary without symbols and a text region without instances are refused by
// some decoders, and the generic region of a white page takes a few bytes) and a page
// where no component repeats, or where a sample of its rows shows that few do (most of it
// would be coded as a generic region anyway, and the symbols would not pay for the
// analysis).
constexpr int32_t kJbig2UseGenericPage = 1;

// The data of the segments that show a page with symbols, in the order they are written.
struct Jbig2SymbolPageData {
  Jbig2OutBuffer dictionary;  // symbol dictionary segment
  Jbig2OutBuffer textRegion;  // immediate text region segment, referring to the dictionary
  // Immediate lossless generic region segment of the components seen once (only their own
  // pixels) over their bounding box; empty when every component is a symbol.
  Jbig2OutBuffer leftover;
};

// Codes pages one after another; its work memory stays for the next page.
class Jbig2SymbolPageEncoder {
 public:
  // Codes `page` (1 = black; the bits after a row's last pixel are ignored) into `out`,
  // whose buffers come empty. 0; kJbig2UseGenericPage; or the analysis's kErrNoMemory or
  // kErrLimits, or kErrNoMemory when a buffer cannot grow (what the buffers then hold is
  // not usable).
  int32_t Encode(const DJBig2Image& page, Jbig2SymbolPageData* out);

 private:
  using Instance = DJB2_SymbolsAnalyzer::Instance;

  size_t CountUses(const DJB2_SymbolsAnalyzer& analysis, size_t* once);
  bool SampleRepeats(const DJBig2Image& page);
  int32_t Split();
  int32_t WriteLeftover(Jbig2OutBuffer* out) const;

  DJB2_SymbolsAnalyzer analysis_;
  Jbig2Array<uint32_t> entry_;       // per analysed symbol: its dictionary index + 1, or 0
  Jbig2Array<DJBig2Image> symbols_;  // the dictionary, in the analysis's order
  Jbig2Array<Instance> placed_;      // the text region's instances, dictionary indices
  Jbig2Array<Instance> leftover_;    // the rest, analysis indices
};

}  // namespace pdfcodecs

#endif
