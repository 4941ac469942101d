// Pages that look like rendered text, for the encoders' tests and the benchmark: a small
// font of random connected glyphs (some with a second part, as i and j have), set in lines
// of words.
#ifndef PDFC_TESTS_JBIG2_JBIG2_TEXT_PAGE_H
#define PDFC_TESTS_JBIG2_JBIG2_TEXT_PAGE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace pdfcodecs_test {

struct Glyph {
  uint32_t width, height, descent;
  std::vector<uint8_t> pixels;  // width x height, 1 = black
};

// `count` glyphs about `size` pixels tall, each grown as one blob by a random walk.
inline std::vector<Glyph> RandomFont(std::mt19937* rng, uint32_t count, uint32_t size) {
  std::vector<Glyph> font;
  for (uint32_t g = 0; g < count; ++g) {
    Glyph glyph;
    glyph.width = size / 2 + (*rng)() % (size / 2 + 1);
    glyph.height = size * 2 / 3 + (*rng)() % (size / 2 + 1);
    glyph.descent = (*rng)() % 4 == 0 ? size / 4 : 0;
    glyph.pixels.assign(size_t{glyph.width} * glyph.height, 0);
    int64_t x = glyph.width / 2, y = glyph.height / 2;
    const uint32_t steps = glyph.width * glyph.height;
    for (uint32_t s = 0; s < steps; ++s) {
      glyph.pixels[size_t(y) * glyph.width + size_t(x)] = 1;
      x += int64_t((*rng)() % 3) - 1;
      y += int64_t((*rng)() % 3) - 1;
      x = x < 0 ? 0 : x >= glyph.width ? glyph.width - 1 : x;
      y = y < 0 ? 0 : y >= glyph.height ? glyph.height - 1 : y;
    }
    if (g % 7 == 3 && glyph.height > 6) {  // a dot above, apart from the body
      std::fill(glyph.pixels.begin(), glyph.pixels.begin() + 3 * glyph.width, 0);
      glyph.pixels[0] = glyph.pixels[1] = 1;
      glyph.pixels[glyph.width] = glyph.pixels[glyph.width + 1] = 1;
    }
    font.push_back(glyph);
  }
  return font;
}

// Makes the width x height page at `rows` (`stride` bytes a row, 1 = black) white, then
// sets lines of words in `font` on it.
inline void SetText(uint8_t* rows, uint32_t width, uint32_t height, size_t stride,
                    const std::vector<Glyph>& font, std::mt19937* rng, uint32_t lineHeight,
                    uint32_t margin) {
  std::fill(rows, rows + stride * height, 0);
  for (uint32_t base = margin + lineHeight; base + lineHeight / 2 < height; base += lineHeight) {
    uint32_t x = margin;
    while (true) {
      const Glyph& g = font[(*rng)() % font.size()];
      if (x + g.width + margin > width) break;
      const int64_t top = int64_t{base} - g.height + g.descent;
      for (uint32_t gy = 0; gy < g.height; ++gy)
        for (uint32_t gx = 0; gx < g.width; ++gx)
          if (g.pixels[size_t{gy} * g.width + gx] && top + gy >= 0 && top + gy < height) {
            uint8_t& b = rows[size_t(top + gy) * stride + (x + gx) / 8];
            b = static_cast<uint8_t>(b | 0x80 >> ((x + gx) % 8));
          }
      x += g.width + 2 + ((*rng)() % 6 == 0 ? lineHeight / 2 : 0);
    }
  }
}

}  // namespace pdfcodecs_test

#endif
