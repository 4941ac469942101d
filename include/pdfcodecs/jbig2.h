// JBIG2 (ITU-T T.88): the bilevel bitmap every region, symbol, pattern and page uses.
#ifndef PDFCODECS_JBIG2_H
#define PDFCODECS_JBIG2_H

#include <cstdint>

#include "pdfcodecs/export.h"

namespace pdfcodecs {

// A packed bilevel bitmap: rows top first, the leftmost pixel in the most significant bit,
// 1 = black. The stride is the byte width rounded up to a multiple of 4. `data` holds
// stride x height bytes from MKallocI, or is null when the bitmap could not be made.
struct DJBig2Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  unsigned char* data = nullptr;
};

// How a bitmap is combined onto another.
enum Jbig2ComposeOp : int32_t {
  kJbig2ComposeOr = 0,
  kJbig2ComposeAnd = 1,
  kJbig2ComposeXor = 2,
  kJbig2ComposeXnor = 3,
  kJbig2ComposeReplace = 4,
};

}  // namespace pdfcodecs

#endif
