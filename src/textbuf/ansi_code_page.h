// Wide characters in the single-byte code page of formatted text: Windows-1252.
#ifndef PDFC_TEXTBUF_ANSI_CODE_PAGE_H
#define PDFC_TEXTBUF_ANSI_CODE_PAGE_H

#include "pdfcodecs/textbuf.h"

namespace pdfcodecs {

// The Windows-1252 byte of `c`; '?' when the code page lacks it.
char ToAnsi(DWideChar c);

}  // namespace pdfcodecs

#endif
