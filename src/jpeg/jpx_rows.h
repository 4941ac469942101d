// The rows of a decoded JPEG 2000 image, written from the top through Output_Write:
// - one component: 1-bit samples packed eight to a byte (first pixel in bit 7), others one
//   byte each (the low byte at 8 bits, shifted to 8 bits otherwise);
// - three equal components: B, G, R (components 2, 1, 0);
// - three YCbCr components with 4:2:0 chroma: converted as the reference formula says;
// - three components of other sizes, and several components whose precision is not 1, 4
//   or 8: converted to sRGB first (jpx_to_srgb.h);
// - two or four to 64 equal components: stored order, one byte each, shifted as for one;
// - anything else: nothing.
#ifndef PDFC_JPEG_JPX_ROWS_H
#define PDFC_JPEG_JPX_ROWS_H

#include <openjpeg.h>

#include <cstdint>

#include "pdfcodecs/jpx.h"

namespace pdfcodecs {

// kDone, or kErrJpxConvert when a conversion or a row buffer failed.
int32_t WriteJpxRows(JPEG2000& codec, const opj_image_t& image);

// The 4:2:0 YCbCr conversion of one pixel to B, G, R, in double precision as the reference
// formula orders it. The parts that depend on one sample alone come from tables for the
// values 0 to 255 (the same doubles), so a pixel costs one division instead of four. It is
// inline: the row loop calls it for every pixel.
class Ycc420Converter {
 public:
  Ycc420Converter();
  void Convert(int32_t y, int32_t cb, int32_t cr, uint8_t bgr[3]) const {
    if (InByte(y) && InByte(cb) && InByte(cr))
      Finish<BoundedUnitToByte>(luma_[y], chromaB_[cb], chromaR_[cr], bgr);
    else
      ConvertOutsideTables(y, cb, cr, bgr);
  }

 private:
  static bool InByte(int32_t v) { return static_cast<uint32_t>(v) < 256; }
  static uint8_t UnitToByte(double v) {
    if (v < 0.0) v = 0.0;
    if (v > 1.0) v = 1.0;
    return static_cast<uint8_t>(v * 255.0);
  }
  // The same byte for a v of a few units at most (as samples of 0 to 255 give), limited after
  // scaling: multiplying by 255 keeps the order of values, so what lies below 0 or above 1
  // lands at or beyond 0 or 255 and is cut there. Integer limits take no branch, where the
  // picture decides whether a pixel is limited.
  static uint8_t BoundedUnitToByte(double v) {
    const int32_t scaled = static_cast<int32_t>(v * 255.0);
    return static_cast<uint8_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
  }
  template <uint8_t (*ToByte)(double)>
  static void Finish(double luma, double chromaB, double chromaR, uint8_t bgr[3]) {
    const double b = chromaB + luma;
    const double r = chromaR + luma;
    const double g = ((luma - b * kKb) - r * kKr) / kKg;
    bgr[0] = ToByte(b);
    bgr[1] = ToByte(g);
    bgr[2] = ToByte(r);
  }
  static void ConvertOutsideTables(int32_t y, int32_t cb, int32_t cr, uint8_t bgr[3]);

  static constexpr double kKb = 0.114;
  static constexpr double kKr = 0.299;
  static constexpr double kKg = 0.587;

  double luma_[256], chromaB_[256], chromaR_[256];
};

}  // namespace pdfcodecs

#endif
