// Images for the tool's image tests: sample rows, PNM files written and read, JPEG files
// written by libjpeg-turbo with chosen colour spaces and markers, and how near two images
// are.
#ifndef PDFC_TESTS_TOOL_IMAGE_FILES_H
#define PDFC_TESTS_TOOL_IMAGE_FILES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_runner.h"

// jpeglib.h takes size_t and FILE from the headers before it.
#include <jpeglib.h>

namespace pdfcodecs_test {

// Smooth gradients with texture, so that blocks hold many nonzero coefficients.
inline uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) {
  const double v = 128 + 90 * std::sin(x / 7.0 + c) * std::cos(y / 5.0 + c * 0.5) +
                   static_cast<double>((x * 7 + y * 13 + c * 5) % 23);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline Bytes Samples(uint32_t width, uint32_t height, uint32_t components) {
  Bytes data;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < components; ++c) data.push_back(Sample(x, y, c));
  return data;
}

inline Bytes Pnm(uint32_t width, uint32_t height, uint32_t components) {
  const std::string header = std::string(components == 1 ? "P5" : "P6") + "\n" +
                             std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes file(header.begin(), header.end());
  const Bytes data = Samples(width, height, components);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Files cjpeg writes of Pnm samples: grey and colour, chroma sampled in each way,
// progressive, restart intervals, sides that are no multiple of a block.
struct CjpegCase {
  const char* name;
  uint32_t width, height, components;
  const char* cjpeg;
};
constexpr CjpegCase kCjpegCases[] = {
    {"grey", 61, 40, 1, "-grayscale"},
    {"444", 61, 40, 3, "-sample 1x1"},
    {"420", 61, 40, 3, "-sample 2x2"},
    {"422_restarts", 61, 40, 3, "-sample 2x1 -restart 1"},
    {"progressive_420", 61, 40, 3, "-progressive -sample 2x2"},
    {"progressive_grey", 33, 20, 1, "-progressive -grayscale"},
    {"odd_1x1", 1, 1, 3, "-sample 2x2"},
    {"odd_17x9", 17, 9, 3, "-sample 2x2"},
};

// The shell command that writes cjpeg's file of in.pnm (the case's Pnm) as `jpeg`.
inline std::string CjpegCommand(const CjpegCase& c, const std::string& jpeg) {
  return std::string("cjpeg -quality 75 ") + c.cjpeg + " in.pnm > '" + jpeg + "'";
}

// What libjpeg-turbo writes of 4-component samples (in the CMYK or YCCK space) or of 3
// (YCbCr) with a chosen density, luminance sampling and quality 75.
struct Written {
  uint32_t width, height, components;
  J_COLOR_SPACE space;
  int h, v;  // of the first component
  uint8_t densityUnit;
  uint16_t xDensity, yDensity;
  bool alsoJfif = false;  // a JFIF marker beside the Adobe one libjpeg writes for RGB and CMYK
};

inline void WriteWithLibjpeg(const std::string& path, const Written& w) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  jpeg_stdio_dest(&c, f);
  c.image_width = w.width;
  c.image_height = w.height;
  c.input_components = static_cast<int>(w.components);
  c.in_color_space = w.components == 4 ? JCS_CMYK : w.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, w.space);
  if (w.alsoJfif) c.write_JFIF_header = TRUE;
  jpeg_set_quality(&c, 75, TRUE);
  c.comp_info[0].h_samp_factor = w.h;
  c.comp_info[0].v_samp_factor = w.v;
  c.density_unit = w.densityUnit;
  c.X_density = w.xDensity;
  c.Y_density = w.yDensity;
  jpeg_start_compress(&c, TRUE);
  Bytes data = Samples(w.width, w.height, w.components);
  for (uint32_t y = 0; y < w.height; ++y) {
    JSAMPROW row = data.data() + size_t{y} * w.width * w.components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

struct PnmImage {
  std::string magic;
  uint32_t width = 0, height = 0;
  Bytes pixels;
};

inline PnmImage ReadPnm(const Bytes& file) {
  PnmImage p;
  size_t at = 0;
  std::string fields[4];
  for (std::string& field : fields) {
    if (&field == &fields[3] && fields[0] == "P4") break;  // PBM has no maxval
    // White space and comments (from '#' to the end of the line) come between fields.
    while (at < file.size() && (std::isspace(file[at]) || file[at] == '#'))
      if (file[at++] == '#')
        while (at < file.size() && file[at] != '\n') ++at;
    while (at < file.size() && !std::isspace(file[at])) field += static_cast<char>(file[at++]);
  }
  p.magic = fields[0];
  p.width = static_cast<uint32_t>(std::stoul(fields[1].empty() ? "0" : fields[1]));
  p.height = static_cast<uint32_t>(std::stoul(fields[2].empty() ? "0" : fields[2]));
  if (at < file.size())
    p.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 1), file.end());
  return p;
}

inline int MaxDifference(const Bytes& a, const Bytes& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
  return most;
}

// The stream cut halfway through the entropy-coded data of its last scan.
inline Bytes CutInLastScan(const Bytes& jpeg) {
  size_t sos = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
  return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>((sos + jpeg.size()) / 2));
}

// Peak signal-to-noise ratio of `b` against `a` in dB; 0 when their sizes differ, 99 when
// they are equal.
inline double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    squares += d * d;
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

// Whether every program named is on PATH.
inline bool HaveCommands(const std::string& names) {
  return std::system(
             ("for c in " + names + "; do command -v $c >/dev/null || exit 1; done").c_str()) == 0;
}

}  // namespace pdfcodecs_test

#endif
