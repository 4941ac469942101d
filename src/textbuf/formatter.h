// The printf subset of the formatted writers.
#ifndef PDFC_TEXTBUF_FORMATTER_H
#define PDFC_TEXTBUF_FORMATTER_H

#include <cstdint>

#include "textbuf/format_arguments.h"
#include "textbuf/text_sink.h"

namespace pdfcodecs {

// Writes `fmt` with `args` to `sink`: the number of characters written (at most
// INT32_MAX), the code of the first failing write, or kErrArgument for a null format.
int32_t FormatText(TextSink& sink, const char* fmt, FormatArguments& args);

}  // namespace pdfcodecs

#endif
