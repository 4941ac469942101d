// Symbol coding of a page: a symbol dictionary of the page's distinct connected components
// and one immediate text region, over the whole page, that places them.
#ifndef PDFC_JBIG2_SYMBOL_PAGE_ENCODER_H
#define PDFC_JBIG2_SYMBOL_PAGE_ENCODER_H

#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// Result of Jbig2EncodeSymbolPage: the page is coded as one generic region instead. So is
// a page more than half black (its components would be the white holes, which symbols
// ORed onto a white region cannot give back) and a page without black pixels (a symbol
// dictionary without symbols and a text region without instances are refused by some
// decoders, and the generic region of a white page takes a few bytes).
constexpr int32_t kJbig2UseGenericPage = 1;

// Codes `page` (1 = black; the bits after a row's last pixel are ignored) as the data of
// a symbol dictionary segment, appended to `dictionary`, and of the immediate text region
// segment that refers to it, appended to `textRegion`. 0; kJbig2UseGenericPage; or the
// analysis's kErrNoMemory or kErrLimits, or kErrNoMemory when a buffer cannot grow (what
// the buffers then hold is not usable).
int32_t Jbig2EncodeSymbolPage(const DJBig2Image& page, Jbig2OutBuffer* dictionary,
                              Jbig2OutBuffer* textRegion);

}  // namespace pdfcodecs

#endif
