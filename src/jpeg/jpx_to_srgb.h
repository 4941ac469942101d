// Our own conversion of a decoded image to 8-bit sRGB, for the images whose precision or
// component sizes the row writers cannot take as they are. Grey, sRGB, sYCC, e-YCC and CMYK
// images convert; an unspecified space is read as RGB with three components or more and as
// grey below. Components smaller than the first are sampled at the nearest position.
#ifndef PDFC_JPEG_JPX_TO_SRGB_H
#define PDFC_JPEG_JPX_TO_SRGB_H

#include <openjpeg.h>

#include <cstdint>

namespace pdfcodecs {

class JpxToSrgb {
 public:
  // False when the image's colour space has no conversion here.
  bool Prepare(const opj_image_t& image);
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // Row y of the first component's grid as B, G, R bytes (width() pixels).
  void ConvertRow(uint32_t y, uint8_t* bgr) const;

 private:
  enum class Model { kGrey, kRgb, kYcc, kCmyk };

  uint8_t Sample(uint32_t component, uint32_t x, uint32_t y) const;

  const opj_image_t* image_ = nullptr;
  Model model_ = Model::kGrey;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace pdfcodecs

#endif
