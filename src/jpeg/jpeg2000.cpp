// JPEG2000: the callbacks' base versions, format detection, the header and decoding.
#include "jpeg/jpx_decoding.h"
#include "jpeg/jpx_header.h"
#include "jpeg/jpx_rows.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Serves JPEG2000 detection, header queries and decoding over callbacks that a derived class
// overrides; the base versions move no data and return 0. GetFormat looks at the leading bytes,
// GetPageInfo reads the header, and Decode runs a JpxDecoding and writes its image out as rows.
int32_t JPEG2000::Input_Read(char*, int32_t) {
  return 0;
}

int32_t JPEG2000::Input_Seek(int32_t, int32_t) {
  return 0;
}

int32_t JPEG2000::Output_Write(char*, int32_t) {
  return 0;
}

int32_t JPEG2000::Output_Seek(int32_t, int32_t) {
  return 0;
}

JPEG2000::JPEG2000_Fmt JPEG2000::GetFormat() {
  uint8_t head[kJpxSignatureBytes];
  return JpxFormatOf(head, PeekJpxHead(*this, head));
}

int32_t JPEG2000::GetPageInfo(uint16_t* components, uint32_t* height, uint32_t* width,
                              unsigned char* depth, uint32_t* space, int32_t* codestream) {
  JpxHeader h;
  if (ReadJpxHeader(*this, &h) != kDone) return kErrHeader;
  // For sRGB the header's own component count and depth are replaced, so such a file with four
  // components is reported as three.
  if (h.space == kSpaceSRGB) {
    h.components = 3;
    h.depth = 7;
  }
  // Any output pointer may be null; after a header failure none is written.
  if (components) *components = h.components;
  if (height) *height = h.height;
  if (width) *width = h.width;
  if (depth) *depth = h.depth;
  if (space) *space = h.space;
  if (codestream) *codestream = h.codestream;
  return kDone;
}

int32_t JPEG2000::Decode() {
  JpxDecoding decoding(*this);
  int32_t r = decoding.ReadHeader();
  if (r == kOk) r = decoding.Decode();
  if (r != kOk) return r;
  // The decoding object stays alive until the rows are written.
  return WriteJpxRows(*this, *decoding.image());
}

}  // namespace pdfcodecs
