// Real numbers as PDF writes them: within -32768..32767, at most three significant
// fraction digits, truncated toward zero and never rounded.
#ifndef PDFC_TEXTBUF_PDF_NUMBER_H
#define PDFC_TEXTBUF_PDF_NUMBER_H

#include <cstddef>

namespace pdfcodecs {

// "-32768.000152" is the longest text.
constexpr size_t kPdfNumberMaxText = 16;

// Writes `x` into `out` (kPdfNumberMaxText bytes, not terminated); returns the length.
size_t FormatPdfNumber(double x, char* out);

}  // namespace pdfcodecs

#endif
