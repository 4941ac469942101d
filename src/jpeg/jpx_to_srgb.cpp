/*
 * Turns decoded components of differing precision and size into rows of 8-bit B, G, R. Prepare
 * must succeed first: it picks the colour model and keeps a pointer to the image, which has to
 * outlive the conversion. ConvertRow then fetches each pixel's components through Sample, which
 * brings them to 0..255 on the first component's grid, so the colour formulas need not know the
 * original layout.
 */
#include "jpeg/jpx_to_srgb.h"

#include <algorithm>

#include "jpeg/jpx_samples.h"

namespace pdfcodecs {
namespace {

uint8_t ClampedByte(double v) {
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

}  // namespace

bool JpxToSrgb::Prepare(const opj_image_t& image) {
  image_ = &image;
  width_ = image.comps[0].w;
  height_ = image.comps[0].h;
  const uint32_t n = image.numcomps;
  switch (image.color_space) {
    case OPJ_CLRSPC_GRAY:
      model_ = Model::kGrey;
      return true;
    case OPJ_CLRSPC_SRGB:
      model_ = Model::kRgb;
      return n >= 3;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
      model_ = Model::kYcc;
      return n >= 3;
    case OPJ_CLRSPC_CMYK:
      model_ = Model::kCmyk;
      return n >= 4;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN:
      model_ = n >= 3 ? Model::kRgb : Model::kGrey;
      return true;
  }
  return false;
}

uint8_t JpxToSrgb::Sample(uint32_t component, uint32_t x, uint32_t y) const {
  const opj_image_comp_t& first = image_->comps[0];
  const opj_image_comp_t& c = image_->comps[component];
  // The ratio of the sample spacings maps x onto this component, rounding down: with dx 1 against
  // 2, x = 5 reads column 2. The limit keeps the last columns inside a component that ends early.
  const uint64_t cx = std::min<uint64_t>(uint64_t{x} * first.dx / c.dx, c.w - 1);
  const uint64_t cy = std::min<uint64_t>(uint64_t{y} * first.dy / c.dy, c.h - 1);
  return ScaledTo8(c.prec, UnsignedSample(c, c.data[cy * c.w + cx]));
}

void JpxToSrgb::ConvertRow(uint32_t y, uint8_t* bgr) const {
  for (uint32_t x = 0; x < width_; ++x, bgr += 3) {
    switch (model_) {
      case Model::kGrey:
        bgr[0] = bgr[1] = bgr[2] = Sample(0, x, y);
        break;
      case Model::kRgb:
        bgr[0] = Sample(2, x, y);
        bgr[1] = Sample(1, x, y);
        bgr[2] = Sample(0, x, y);
        break;
      case Model::kYcc: {
        const double luma = Sample(0, x, y);
        const double cb = Sample(1, x, y) - 128.0, cr = Sample(2, x, y) - 128.0;
        bgr[0] = ClampedByte(luma + 1.772 * cb);
        bgr[1] = ClampedByte(luma - 0.344136 * cb - 0.714136 * cr);
        bgr[2] = ClampedByte(luma + 1.402 * cr);
        break;
      }
      case Model::kCmyk: {
        // Black scales down what each ink leaves: cyan 55 and black 155 give red 200 * 100 / 255 =
        // 78.
        const uint32_t white = 255 - Sample(3, x, y);
        bgr[0] = static_cast<uint8_t>((255 - Sample(2, x, y)) * white / 255);
        bgr[1] = static_cast<uint8_t>((255 - Sample(1, x, y)) * white / 255);
        bgr[2] = static_cast<uint8_t>((255 - Sample(0, x, y)) * white / 255);
        break;
      }
    }
  }
}

}  // namespace pdfcodecs
