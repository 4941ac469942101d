// Pages for the JBIG2 encoders' tests (noise, rendered text, uniform; rows with the bits
// after the last pixel set) and the pages of a stream as our decoder gives them.
#ifndef PDFC_TESTS_JBIG2_JBIG2_ENCODER_PAGES_H
#define PDFC_TESTS_JBIG2_JBIG2_ENCODER_PAGES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fax/fax_pages.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2dec_peer.h"
#include "pdfcodecs/jbig2.h"
#include "support/streams.h"

namespace pdfcodecs_test {

// A page as packed rows of (width + 7) / 8 bytes, 1 = black.
struct Page {
  uint32_t width = 0, height = 0;
  Bytes rows;
  uint32_t RowBytes() const { return (width + 7) / 8; }
  void Set(uint32_t x, uint32_t y) { rows[size_t{y} * RowBytes() + x / 8] |= 0x80 >> (x % 8); }
};

inline Page Uniform(uint32_t w, uint32_t h, bool black) {
  Page p{w, h, Bytes(size_t{(w + 7) / 8} * h, 0)};
  for (uint32_t y = 0; y < h && black; ++y)
    for (uint32_t x = 0; x < w; ++x) p.Set(x, y);
  return p;
}

inline Page Noise(uint32_t w, uint32_t h, uint32_t seed) {
  Page p = Uniform(w, h, false);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (rng() % 5 == 0) p.Set(x, y);
  return p;
}

inline Page Text(uint32_t w, uint32_t h, uint32_t dpi) {
  const FaxPage f = TextPage(w, h, dpi);
  Page p{f.width, f.height, f.rows};
  for (uint8_t& b : p.rows) b = static_cast<uint8_t>(~b);  // fax rows: 1 = white
  for (uint32_t y = 0; y < h && w % 8; ++y)
    p.rows[size_t{y} * p.RowBytes() + p.RowBytes() - 1] &= 0xFF << (8 - w % 8);
  return p;
}

// A 640 x 600 page for symbol coding's split between the dictionary and a generic region
// of the components seen once: `repeats` 9 x 9 rings in lines of 12 from (10, 180), in
// the middle rows that the encoder samples first, and below them `uniques` (at most 12)
// bars of lengths 3, 4, ..., each seen once. With `nested`, a plus in the first ring's hole
// and a column in the second's are seen once inside repeated boxes. With `picture`, a
// frame of 104000 black pixels, seen once, holds one more ring and an L in its hole.
// `leftOnly` draws only the components seen once.
inline Page GlyphPage(uint32_t repeats, uint32_t uniques, bool nested, bool picture,
                      bool leftOnly = false) {
  Page p = Uniform(640, 600, false);
  const bool ringsRepeat = repeats + picture >= 2;
  const auto ring = [&](uint32_t x0, uint32_t y0) {
    if (leftOnly && ringsRepeat) return;
    for (uint32_t i = 0; i < 9; ++i) {
      p.Set(x0 + i, y0);
      p.Set(x0 + i, y0 + 8);
      p.Set(x0, y0 + i);
      p.Set(x0 + 8, y0 + i);
    }
  };
  const auto plus = [&](uint32_t x0, uint32_t y0) {
    for (uint32_t i = 0; i < 3; ++i) {
      p.Set(x0 + i, y0 + 1);
      p.Set(x0 + 1, y0 + i);
    }
  };
  for (uint32_t k = 0; k < repeats; ++k) ring(10 + 20 * (k % 12), 180 + 20 * (k / 12));
  for (uint32_t k = 0; k < uniques; ++k)
    for (uint32_t i = 0; i < 3 + k; ++i) p.Set(10 + 20 * k + i, 450);
  if (nested) {
    plus(13, 183);                                        // in the first ring's hole
    for (uint32_t i = 0; i < 5; ++i) p.Set(36, 182 + i);  // in the second's, clear of it
  }
  if (picture) {
    for (uint32_t y = 180; y < 540; ++y)
      for (uint32_t x = 260; x < 620; ++x)
        if (y < 280 || y >= 440 || x < 360 || x >= 520) p.Set(x, y);
    ring(400, 320);
    for (uint32_t i = 0; i < 4; ++i) {  // an L, seen once
      p.Set(450, 330 + i);
      p.Set(450 + i, 333);
    }
  }
  return p;
}

// The page with every bit after a row's last pixel set: no pixels, and they must not show.
inline Page Dirty(Page p) {
  if (p.width % 8)
    for (uint32_t y = 0; y < p.height; ++y)
      p.rows[size_t{y} * p.RowBytes() + p.RowBytes() - 1] |= 0xFF >> (p.width % 8);
  return p;
}

// The page in PDF polarity (0 = black), as the filter functions take and give it.
inline Bytes PdfRows(const Page& p) {
  Bytes rows = p.rows;
  for (uint8_t& b : rows) b = static_cast<uint8_t>(~b);
  return PixelsOnly(rows, p.width);
}

inline std::vector<PeerPage> DecodeOurs(const Bytes& stream, bool embedded) {
  std::vector<PeerPage> pages;
  pdfcodecs::DJbig2Codec codec;
  codec.InitDecoder(embedded ? pdfcodecs::DJbig2Codec::kEmbeddedStream : 0, nullptr, nullptr,
                    nullptr, nullptr);
  if (codec.PumpData(stream.data(), static_cast<uint32_t>(stream.size())) < 0 ||
      codec.PreDecode() != 0)
    return pages;
  for (uint32_t i = 0; i < codec.GetPagesCount(); ++i) {
    PeerPage page;
    uint32_t xr = 0, yr = 0;
    if (codec.GetPageInfo(i, page.width, page.height, xr, yr) != 0 || codec.DecodePage(i) != 0)
      break;
    const uint8_t* data = codec.GetPageData(i);
    if (!data) break;
    const size_t rowBytes = (size_t{page.width} + 7) / 8;
    const uint32_t stride = pdfcodecs::Jbig2Stride(page.width);
    for (uint32_t y = 0; y < page.height; ++y)
      page.rows.insert(page.rows.end(), data + size_t{y} * stride,
                       data + size_t{y} * stride + rowBytes);
    page.ok = true;
    pages.push_back(page);
  }
  return pages;
}

inline void ExpectSamePages(const std::vector<Page>& want, const std::vector<PeerPage>& got,
                            const char* who) {
  ASSERT_EQ(want.size(), got.size()) << who;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].width, got[i].width) << who << " page " << i;
    EXPECT_EQ(want[i].height, got[i].height) << who << " page " << i;
    EXPECT_TRUE(want[i].rows == got[i].rows) << who << " page " << i;
  }
}

}  // namespace pdfcodecs_test

#endif
