// The image parameters of a JP2 file or JPEG 2000 code stream, read by our own small reader
// over the JPEG2000 callbacks: the boxes up to jp2h with its ihdr and colr, or SOC and SIZ.
#ifndef PDFC_JPEG_JPX_HEADER_H
#define PDFC_JPEG_JPX_HEADER_H

#include <cstdint>

#include "pdfcodecs/jpx.h"

namespace pdfcodecs {

struct JpxHeader {
  uint16_t components = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint8_t depth = 0;  // precision byte: depth - 1 in the low 7 bits
  uint32_t space = JPEG2000::kSpaceNone;
  int32_t codestream = 0;  // 1 for a bare code stream
};

// Reads the header from the input's start: kDone or kErrHeader.
int32_t ReadJpxHeader(JPEG2000& codec, JpxHeader* header);

// The format the first bytes show (the JP2 signature box, or SOC followed by SIZ).
JPEG2000::JPEG2000_Fmt JpxFormatOf(const uint8_t* bytes, uint32_t size);
constexpr uint32_t kJpxSignatureBytes = 12;
// Reads up to kJpxSignatureBytes from the current position and moves back over them; the
// count read.
uint32_t PeekJpxHead(JPEG2000& codec, uint8_t (&head)[kJpxSignatureBytes]);

}  // namespace pdfcodecs

#endif
