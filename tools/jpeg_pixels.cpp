#include "jpeg_pixels.h"

#include <cstring>

namespace pdfcodecs_tool {
namespace {

// JFIF's YCbCr to RGB factors with 16 fractional bits.
constexpr int32_t kCrToR = 91881;   // 1.402
constexpr int32_t kCbToG = 22554;   // 0.344136
constexpr int32_t kCrToG = 46802;   // 0.714136
constexpr int32_t kCbToB = 116130;  // 1.772
constexpr int32_t kHalf = 1 << 15;

uint8_t Clamp(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Rounded to nearest; the shift of a negative value floors, which the half corrects.
int32_t Scaled(int32_t factor, int32_t v) {
  return (factor * v + kHalf) >> 16;
}

void YCbCrToRgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* rgb) {
  const int32_t b = cb - 128, r = cr - 128;
  rgb[0] = Clamp(y + Scaled(kCrToR, r));
  rgb[1] = Clamp(y - Scaled(kCbToG, b) - Scaled(kCrToG, r));
  rgb[2] = Clamp(y + Scaled(kCbToB, b));
}

// a x b / 255, rounded: two coverages (255 = none of the ink) combined.
uint8_t Product(uint32_t a, uint32_t b) {
  return static_cast<uint8_t>((a * b + 127) / 255);
}

// Each colour is what its ink and the black ink leave; `left` values are 255 for no ink.
void InkLeftToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* rgb) {
  rgb[0] = Product(c, k);
  rgb[1] = Product(m, k);
  rgb[2] = Product(y, k);
}

}  // namespace

bool ChooseJpegPixels(uint32_t components, bool adobe, uint8_t transform, JpegPixels* pixels) {
  const bool untransformed = adobe && transform == 0;
  switch (components) {
    case 1:
      *pixels = JpegPixels::kGrey;
      return true;
    case 3:
      *pixels = untransformed ? JpegPixels::kRgb : JpegPixels::kYCbCr;
      return true;
    case 4:
      *pixels = !adobe          ? JpegPixels::kCmyk
                : untransformed ? JpegPixels::kInvertedCmyk
                                : JpegPixels::kInvertedYcck;
      return true;
    default:
      return false;
  }
}

void ConvertJpegPixels(JpegPixels pixels, const uint8_t* in, size_t count, uint8_t* out) {
  switch (pixels) {
    case JpegPixels::kGrey:
    case JpegPixels::kRgb:
      if (out != in) std::memmove(out, in, count * SamplesPerPixel(pixels));
      return;
    case JpegPixels::kYCbCr:
      for (size_t i = 0; i < count; ++i, in += 3, out += 3) YCbCrToRgb(in[0], in[1], in[2], out);
      return;
    case JpegPixels::kCmyk:
      for (size_t i = 0; i < count; ++i, in += 4, out += 3)
        InkLeftToRgb(uint8_t(255 - in[0]), uint8_t(255 - in[1]), uint8_t(255 - in[2]),
                     uint8_t(255 - in[3]), out);
      return;
    case JpegPixels::kInvertedCmyk:
      for (size_t i = 0; i < count; ++i, in += 4, out += 3)
        InkLeftToRgb(in[0], in[1], in[2], in[3], out);
      return;
    case JpegPixels::kInvertedYcck: {
      // YCbCr gives the complement of the inverted CMY: 255 - R is what the cyan ink leaves.
      uint8_t rgb[3];
      for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        const uint8_t k = in[3];
        YCbCrToRgb(in[0], in[1], in[2], rgb);
        InkLeftToRgb(uint8_t(255 - rgb[0]), uint8_t(255 - rgb[1]), uint8_t(255 - rgb[2]), k, out);
      }
      return;
    }
  }
}

}  // namespace pdfcodecs_tool
