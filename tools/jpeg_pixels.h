// JPEG samples as a picture shows them: YCbCr turned into RGB as JFIF defines it, CMYK and
// YCCK into RGB (Adobe APP14 files hold CMYK inverted, 0 for full ink), grey and RGB as
// they are.
#ifndef PDFC_TOOLS_JPEG_PIXELS_H
#define PDFC_TOOLS_JPEG_PIXELS_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs_tool {

enum class JpegPixels {
  kGrey,          // 1 component
  kRgb,           // 3 components, Adobe transform 0
  kYCbCr,         // 3 components
  kCmyk,          // 4 components without an Adobe marker: plain CMYK
  kInvertedCmyk,  // 4 components, Adobe transform 0
  kInvertedYcck,  // 4 components, Adobe transform other than 0
};

// How samples of `components` components with this Adobe marker are shown; false for a
// component count no picture shows (2, or more than 4).
bool ChooseJpegPixels(uint32_t components, bool adobe, uint8_t transform, JpegPixels* pixels);

inline uint32_t SamplesPerPixel(JpegPixels p) {
  return p == JpegPixels::kGrey ? 1 : p == JpegPixels::kRgb || p == JpegPixels::kYCbCr ? 3 : 4;
}
inline uint32_t ColoursShown(JpegPixels p) {
  return p == JpegPixels::kGrey ? 1 : 3;
}

// Converts `count` pixels of SamplesPerPixel bytes at `in` into ColoursShown bytes each at
// `out`; `out` may be `in`.
void ConvertJpegPixels(JpegPixels pixels, const uint8_t* in, size_t count, uint8_t* out);

}  // namespace pdfcodecs_tool

#endif
