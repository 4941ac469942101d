// Deterministic sample data for tests and benchmarks: text made of English-like words and
// 8-bit images of smooth gradients with noise.
#ifndef PDFC_TESTS_SUPPORT_SAMPLE_DATA_H
#define PDFC_TESTS_SUPPORT_SAMPLE_DATA_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace pdfcodecs_test {

// Builds repeatable byte buffers, one of words broken into lines and one of interleaved pixel
// samples. Each function seeds its own generator from `seed` and keeps no state between calls, so
// equal arguments give equal bytes with one standard library. The distributions are not specified
// bit for bit, so expected bytes should not be carried over to another library.
inline std::vector<uint8_t> TextLikeData(size_t size, uint32_t seed = 1) {
  static const char* const kWords[] = {
      "the",    "of",       "and",    "stream", "filter", "page",    "object", "to",    "in",
      "a",      "font",     "is",     "that",   "image",  "for",     "with",   "data",  "as",
      "which",  "length",   "decode", "by",     "on",     "content", "be",     "each",  "from",
      "values", "resource", "colour", "space",  "this",   "shall",   "may",    "array", "name"};
  constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
  std::mt19937 rng(seed);
  // Skewed towards the first words, as natural text is.
  std::geometric_distribution<size_t> pick(0.12);
  std::vector<uint8_t> out;
  // The loop checks the size only between words, so it can overshoot: from size - 1 bytes,
  // "resource" and a two-byte line break reach size + 9. The 16 spare bytes cover that, and the
  // final resize cuts the last word.
  out.reserve(size + 16);
  size_t sinceBreak = 0;
  while (out.size() < size) {
    const char* w = kWords[pick(rng) % kWordCount];
    while (*w) out.push_back(static_cast<uint8_t>(*w++));
    // The limit is drawn anew after each word, so a line ends after its 11th word at the earliest
    // and its 16th at the latest.
    if (++sinceBreak > 10 + rng() % 6) {
      out.push_back(rng() % 3 ? '.' : ',');
      out.push_back('\n');
      sinceBreak = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(size);
  return out;
}

// `channels` samples per pixel, rows of width * channels bytes.
inline std::vector<uint8_t> ImageLikeData(uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 3.0);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width) * height * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        // With width 99, x = 50 in channel 0 of row 0 gives 50 * 255 / 100 * 0.6 = 76.5. Later
        // channels climb faster and can pass 255.
        const double base =
            (x * (c + 1) * 255.0) / (width + 1) * 0.6 + (y * 255.0) / (height + 1) * 0.4;
        double v = base + noise(rng);
        // Converting a double outside 0..255 to uint8_t is undefined, so the clamp has to come
        // before the cast.
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out.push_back(static_cast<uint8_t>(v));
      }
    }
  }
  return out;
}

}  // namespace pdfcodecs_test

#endif
