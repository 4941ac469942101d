// The colour-space numbering of the DCT and JPX functions (libjpeg's numbering).
#ifndef PDFCODECS_JPEG_COLOR_SPACE_H
#define PDFCODECS_JPEG_COLOR_SPACE_H

#include <cstdint>

namespace pdfcodecs {

enum JPEG_COLOR_SPACE : int32_t {
  kJcsUnknown = 0,
  kJcsGrayscale = 1,
  kJcsRGB = 2,
  kJcsYCbCr = 3,
  kJcsCMYK = 4,
  kJcsYCCK = 5,
};

}  // namespace pdfcodecs

#endif
