// The bitmap fixtures written by ImageMagick (tests/raster/fixtures/generate.py) and the
// reference pixels ImageMagick decoded from them.
#ifndef PDFC_TESTS_RASTER_BMP_FIXTURES_H
#define PDFC_TESTS_RASTER_BMP_FIXTURES_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pdfcodecs_test {

inline std::string FixturePath(const std::string& name) {
  return std::string(PDFC_SOURCE_DIR) + "/tests/raster/fixtures/" + name;
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream f(FixturePath(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, maxval 255): rows of red, green, blue, top first.
struct Rgb {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

inline bool ParsePpm(const std::vector<uint8_t>& file, Rgb* out) {
  std::string text(file.begin(), file.end());
  size_t at = 0;
  std::vector<uint32_t> fields;
  if (text.compare(0, 2, "P6") != 0) return false;
  at = 2;
  while (fields.size() < 3) {
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '#') {
      at = text.find('\n', at);
      continue;
    }
    size_t used = 0;
    fields.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, 12), &used)));
    at += used;
  }
  ++at;  // the single white-space byte before the samples
  if (fields[2] != 255) return false;
  out->width = fields[0];
  out->height = fields[1];
  const size_t size = size_t{out->width} * out->height * 3;
  if (file.size() - at < size) return false;
  out->pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

// Every fixture: NAME.bmp with its reference NAME.ppm.
constexpr const char* kBmpFixtures[] = {
    "pal1",         "pal4",         "pal8",     "os2_pal4",
    "rle8",         "rle8_literal", "rle4",     "fields16_555",
    "fields16_565", "rgb24",        "rgb24_v4", "rgb24_topdown",
    "os2_rgb24",    "rgb32",        "argb32",   "fields32_swapped",

};

// The fixtures without bit fields (their pixels are kept as they are, whatever the rules of
// scaling).
constexpr const char* kBmpPlainFixtures[] = {
    "pal1",  "pal4",     "pal8",          "os2_pal4",  "rle8",  "rle8_literal", "rle4",
    "rgb24", "rgb24_v4", "rgb24_topdown", "os2_rgb24", "rgb32", "argb32",
};

}  // namespace pdfcodecs_test

#endif
