// Bilevel pages for the fax tests and benchmarks: packed rows, 1 = white, rows padded to
// whole bytes with 0 bits.
#ifndef PDFC_TESTS_FAX_FAX_PAGES_H
#define PDFC_TESTS_FAX_FAX_PAGES_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pdfcodecs_test {

struct FaxPage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rows;  // PDF polarity: 1 white

  uint32_t Stride() const { return (width + 7) / 8; }
  void SetBlack(uint32_t x, uint32_t y) {
    rows[static_cast<size_t>(y) * Stride() + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
  }
};

inline uint32_t NextNoise(uint32_t* s) {
  *s ^= *s << 13;
  *s ^= *s >> 17;
  *s ^= *s << 5;
  return *s;
}

inline FaxPage BlankPage(uint32_t width, uint32_t height) {
  FaxPage p;
  p.width = width;
  p.height = height;
  p.rows.assign(static_cast<size_t>(p.Stride()) * height, 0xFF);
  const uint32_t spare = p.Stride() * 8 - width;
  if (spare)
    for (uint32_t y = 0; y < height; ++y)
      p.rows[static_cast<size_t>(y) * p.Stride() + p.Stride() - 1] &=
          static_cast<uint8_t>(0xFF << spare);
  return p;
}

// A text page: lines of words of glyphs whose strokes scale with the resolution, a ruled
// box and a heading bar, as scanned letters look.
inline FaxPage TextPage(uint32_t width, uint32_t height, uint32_t dpi, uint32_t seed = 7) {
  FaxPage p = BlankPage(width, height);
  uint32_t noise = seed;
  const uint32_t scale = dpi >= 300 ? 3 : dpi >= 200 ? 2 : 1;
  const uint32_t glyphW = 5 * scale + 2 * scale, line = 14 * scale;
  const uint32_t margin = (width < height ? width : height) / 12 + 1;
  for (uint32_t y = margin; y + line + margin < height; y += line) {
    uint32_t x = margin;
    while (x + glyphW < width - margin) {
      const uint32_t word = 2 + NextNoise(&noise) % 8;
      for (uint32_t c = 0; c < word && x + glyphW < width - margin; ++c, x += glyphW) {
        const uint32_t glyph = NextNoise(&noise);
        for (uint32_t gy = 0; gy < 7; ++gy)
          for (uint32_t gx = 0; gx < 5; ++gx)
            if (glyph >> ((gy * 5 + gx) % 32) & 1)
              for (uint32_t d = 0; d < scale * scale; ++d)
                p.SetBlack(x + gx * scale + d % scale, y + gy * scale + d / scale);
      }
      x += glyphW;
    }
  }
  for (uint32_t x = margin / 2; x < width - margin / 2; ++x) {
    p.SetBlack(x, margin / 2);
    p.SetBlack(x, height - margin / 2);
  }
  for (uint32_t y = margin / 2; y <= height - margin / 2; ++y) {
    p.SetBlack(margin / 2, y);
    p.SetBlack(width - margin / 2, y);
  }
  return p;
}

// Rows that stress the codes: all black, alternating pixels, long runs, random noise.
inline FaxPage StressPage(uint32_t width, uint32_t height, uint32_t seed = 3) {
  FaxPage p = BlankPage(width, height);
  uint32_t noise = seed;
  for (uint32_t y = 0; y < height; ++y) {
    switch (y % 6) {
      case 0:
        for (uint32_t x = 0; x < width; ++x) p.SetBlack(x, y);
        break;
      case 1:
        for (uint32_t x = 0; x < width; x += 2) p.SetBlack(x, y);
        break;
      case 2:
        for (uint32_t x = width / 3; x < width; ++x) p.SetBlack(x, y);
        break;
      case 3:
        for (uint32_t x = 0; x < width; ++x)
          if (NextNoise(&noise) % 5 == 0) p.SetBlack(x, y);
        break;
      case 4:
        break;
      default:
        for (uint32_t x = 1 + y % 7; x < width; x += 1 + NextNoise(&noise) % 40) p.SetBlack(x, y);
        break;
    }
  }
  return p;
}

// A PBM (P4) file's page, turned into PDF polarity; false when the file is missing or is
// not a PBM.
inline bool ReadPbmPage(const std::string& path, FaxPage* page) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  uint32_t width = 0, height = 0;
  if (!(f >> magic >> width >> height) || magic != "P4" || width == 0 || height == 0) return false;
  f.get();  // the one white-space byte before the rows
  *page = BlankPage(width, height);
  f.read(reinterpret_cast<char*>(page->rows.data()),
         static_cast<std::streamsize>(page->rows.size()));
  if (f.gcount() != static_cast<std::streamsize>(page->rows.size())) return false;
  for (uint8_t& b : page->rows) b = static_cast<uint8_t>(~b);
  const uint32_t spare = page->Stride() * 8 - width;
  if (spare)
    for (size_t i = page->Stride() - 1; i < page->rows.size(); i += page->Stride())
      page->rows[i] &= static_cast<uint8_t>(0xFF << spare);
  return true;
}

// `rows` with the pad bits of every row cleared, for comparing pixels only.
inline std::vector<uint8_t> PixelsOnly(std::vector<uint8_t> rows, uint32_t width) {
  const uint32_t stride = (width + 7) / 8, spare = stride * 8 - width;
  if (spare && stride)
    for (size_t i = stride - 1; i < rows.size(); i += stride)
      rows[i] &= static_cast<uint8_t>(0xFF << spare);
  return rows;
}

}  // namespace pdfcodecs_test

#endif
