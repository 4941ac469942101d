// Streams of pattern dictionaries, halftone and refinement regions for the tests, and a
// pixel-by-pixel model of the pages they give (ITU-T T.88 6.6.5 and 7.4), independent of the
// library's composition and grid code.
#ifndef PDFC_TESTS_JBIG2_JBIG2_REGION_MODEL_H
#define PDFC_TESTS_JBIG2_JBIG2_REGION_MODEL_H

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <jbig2.h>
}
// jbig2.h defines `inline` away for old C compilers.
#undef inline

#include "jbig2/generic_region.h"
#include "jbig2/jbig2_image.h"
#include "jbig2_test_bitmaps.h"
#include "jbig2_writer.h"
#include "jbig2dec_peer.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/jbig2.h"
#include "support/streams.h"

namespace pdfcodecs_test {

using pdfcodecs::DJBig2Image;
using pdfcodecs::Jbig2Bitmap;
using pdfcodecs::test::Pixel;
using pdfcodecs::test::SetPixel;

// Both operands must be 0 or 1: XNOR is taken as 1 minus the XOR, which stays a single bit only
// for those. Unknown operators keep `dst`.
inline int Combine(int dst, int src, int op) {
  switch (op) {
    case 0:
      return dst | src;
    case 1:
      return dst & src;
    case 2:
      return dst ^ src;
    case 3:
      return 1 - (dst ^ src);
    case 4:
      return src;
    default:
      return dst;
  }
}

// The window of `src` at (sx, sy), w x h, combined onto `dst` at (x, y), pixel by pixel.
inline void ModelCompose(DJBig2Image* dst, const DJBig2Image& src, int64_t x, int64_t y, uint32_t w,
                         uint32_t h, uint32_t sx, uint32_t sy, int op) {
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t i = 0; i < w; ++i) {
      const int64_t tx = x + i, ty = y + j;
      // Signed 64-bit targets let a window start left of or above the bitmap. Clipped pixels are
      // skipped, not taken as white, which matters for REPLACE.
      if (tx < 0 || ty < 0 || tx >= dst->width || ty >= dst->height) continue;
      if (sx + i >= src.width || sy + j >= src.height) continue;
      SetPixel(dst, tx, ty, Combine(Pixel(*dst, tx, ty), Pixel(src, sx + i, sy + j), op));
    }
  }
}

// Any `value` other than 0 gives an all-black bitmap, padding bits included.
inline Jbig2Bitmap NewBitmap(uint32_t w, uint32_t h, int value = 0) {
  Jbig2Bitmap b;
  b.Create(w, h);
  pdfcodecs::Jbig2ImageFill(&b.image(), value);
  return b;
}

// A pixel is black with odds of blackOf16 in 16, so 6 gives three in eight. One number is drawn
// per pixel, row by row, so the same seed and size give the same bitmap.
inline void RandomPixels(DJBig2Image* im, std::mt19937* rng, uint32_t blackOf16 = 6) {
  for (uint32_t y = 0; y < im->height; ++y)
    for (uint32_t x = 0; x < im->width; ++x) SetPixel(im, x, y, (*rng)() % 16 < blackOf16);
}

// Two-dimensional coding with EOFB (1 = black), from the library's fax encoder.
inline Bytes MmrEncode(const DJBig2Image& im) {
  // The encoder's input rows are packed to whole bytes, not to the image's 4-byte stride: 33
  // pixels take 5 bytes here and 8 in the image.
  const uint32_t rowBytes = (im.width + 7) / 8;
  // In the encoder's input a 1 bit is white, the reverse of the image, so the rows start all white
  // and black pixels clear their bit.
  Bytes rows(size_t{rowBytes} * im.height, 0xFF);
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t x = 0; x < im.width; ++x)
      if (Pixel(im, x, y))
        rows[size_t{y} * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> x % 8));
  pdfcodecs::DSizedMemoryBlock in, out;
  Fill(in, rows);
  out.Create(0, 0);
  pdfcodecs::Compress_CCITT(&out, &in, im.width, im.height, -1, 0, 0, 1);
  return Contents(out);
}

// Arithmetic coding of one more bitmap with the contexts and coder of the ones before.
inline void EncodeMore(const pdfcodecs::GenericRegionParams& p, const DJBig2Image& im,
                       pdfcodecs::test::MqTestEncoder* mq, std::vector<uint8_t>* contexts) {
  // Pixels must go row by row, since each one adapts the context and coder state the next ones
  // use. A pixel set in SKIP is not coded at all, so a decoder has to skip exactly the same ones
  // to stay in step.
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t x = 0; x < im.width; ++x)
      if (!(p.USESKIP && p.SKIP && Pixel(*p.SKIP, x, y)))
        mq->Encode(Pixel(im, x, y), &(*contexts)[pdfcodecs::test::GenericContext(p, im, x, y)]);
}

// GRAYMAX + 1 patterns of pw x ph side by side.
struct PatternSet {
  // Pattern v covers columns v * pw to v * pw + pw - 1 of `collective`; the dictionary data and
  // the halftone model both count on this layout.
  uint32_t pw = 0, ph = 0, count = 0;
  Jbig2Bitmap collective;
};

// pw and ph are written as one byte each in the dictionary, so keep both within 255, and count at
// least 1.
inline PatternSet RandomPatterns(uint32_t pw, uint32_t ph, uint32_t count, std::mt19937* rng) {
  PatternSet s;
  s.pw = pw;
  s.ph = ph;
  s.count = count;
  s.collective = NewBitmap(pw * count, ph);
  RandomPixels(&s.collective.image(), rng, 8);
  return s;
}

inline Bytes PatternDictData(const PatternSet& s, bool mmr, uint8_t tmpl) {
  Bytes d = {static_cast<uint8_t>((mmr ? 1 : 0) | tmpl << 1), static_cast<uint8_t>(s.pw),
             static_cast<uint8_t>(s.ph)};
  // The field holds the largest pattern index, not the count: 16 patterns are written as 15. A
  // count of 0 would wrap to 0xFFFFFFFF.
  PutBE(d, s.count - 1, 4);
  Bytes coded;
  if (mmr) {
    coded = MmrEncode(s.collective.image());
  } else {
    pdfcodecs::GenericRegionParams p;
    p.GBTEMPLATE = tmpl;
    // These positions are not in the data; the decoder derives them from the pattern width. The
    // first looks one pattern to the left, at (-8, 0) for pw = 8, and must fit in a signed byte.
    const int8_t at[8] = {static_cast<int8_t>(-static_cast<int>(s.pw)), 0, -3, -1, 2, -2, -2, -2};
    for (int i = 0; i < 8; ++i) p.GBAT[i] = at[i];
    coded = pdfcodecs::test::EncodeGeneric(p, s.collective.image());
  }
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// Sizes gw and gh count cells. The origin gx, gy and the vector rx, ry are in 1/256 pixel: rx =
// 2048 with ry = 0 puts neighbouring cells 8 pixels apart. combop uses the operator numbers of
// Combine.
struct HalftoneGrid {
  bool mmr = false;
  uint8_t tmpl = 0;
  bool skip = false;
  uint8_t combop = 0, defpixel = 0;
  uint32_t gw = 0, gh = 0;
  int32_t gx = 0, gy = 0;
  uint16_t rx = 0, ry = 0;
};

// Rounds down, not towards 0, as the standard's arithmetic shift by 8 does: v = -1 and v = -256
// give -1, v = -257 gives -2. The 64-bit sum cannot overflow with these field widths.
inline int64_t CellX(const HalftoneGrid& g, uint32_t m, uint32_t n) {
  const int64_t v = int64_t{g.gx} + int64_t{m} * g.ry + int64_t{n} * g.rx;
  return v >= 0 ? v / 256 : -((-v + 255) / 256);
}
// The grid's second axis: a step along a row moves the cell up by ry, a step to the next row moves
// it down by rx, so ry = 0 leaves the rows level.
inline int64_t CellY(const HalftoneGrid& g, uint32_t m, uint32_t n) {
  const int64_t v = int64_t{g.gy} + int64_t{m} * g.rx - int64_t{n} * g.ry;
  return v >= 0 ? v / 256 : -((-v + 255) / 256);
}

// True when the cell's pattern shares no pixel with the region. With pw = 8 a cell at x = -8 is
// outside, since it ends at column -1, while one at x = -7 still shows one column.
inline bool CellOutside(const HalftoneGrid& g, const PatternSet& s, uint32_t rw, uint32_t rh,
                        uint32_t m, uint32_t n) {
  const int64_t x = CellX(g, m, n), y = CellY(g, m, n);
  return x + s.pw <= 0 || x >= rw || y + s.ph <= 0 || y >= rh;
}

// The fewest bits that can number `count` patterns: 1 needs 0, 5 and 8 need 3. The 64-bit shift
// lets the loop end for counts above 2^31 too.
inline uint32_t PlanesFor(uint32_t count) {
  uint32_t b = 0;
  while ((uint64_t{1} << b) < count) ++b;
  return b;
}

// The halftone region's data for gray values `gray` (gw x gh, row by row). Cells outside
// the region must hold 0 when the grid skips them.
inline Bytes HalftoneData(const Bytes& regionInfo, const HalftoneGrid& g, const PatternSet& s,
                          uint32_t rw, uint32_t rh, const std::vector<uint32_t>& gray) {
  Bytes d = regionInfo;
  // Bit 0 is MMR, bits 1 and 2 the template, bit 3 the skip flag, bits 4 to 6 the operator and bit
  // 7 the default pixel. Values too large for their field would spill into the next one.
  d.push_back(static_cast<uint8_t>((g.mmr ? 1 : 0) | g.tmpl << 1 | (g.skip ? 8 : 0) |
                                   g.combop << 4 | g.defpixel << 7));
  PutBE(d, g.gw, 4);
  PutBE(d, g.gh, 4);
  PutBE(d, static_cast<uint32_t>(g.gx), 4);
  PutBE(d, static_cast<uint32_t>(g.gy), 4);
  PutBE(d, g.rx, 2);
  PutBE(d, g.ry, 2);
  // Made even when the grid skips nothing, because p.SKIP points at it; it has to live as long as
  // `p` is used.
  Jbig2Bitmap skip = NewBitmap(g.gw, g.gh);
  if (g.skip)
    for (uint32_t m = 0; m < g.gh; ++m)
      for (uint32_t n = 0; n < g.gw; ++n)
        if (CellOutside(g, s, rw, rh, m, n)) SetPixel(&skip.image(), n, m, 1);
  pdfcodecs::GenericRegionParams p;
  p.GBTEMPLATE = g.tmpl;
  p.USESKIP = g.skip;
  p.SKIP = &skip.image();
  // As with the pattern dictionary, these positions are implied and not written. The first one's
  // column depends on the template: 3 for templates 0 and 1, 2 for the others.
  const int8_t at[8] = {static_cast<int8_t>(g.tmpl <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
  for (int i = 0; i < 8; ++i) p.GBAT[i] = at[i];
  // One coder and one set of contexts serve all planes. Starting afresh for a plane would put the
  // decoder out of step, as it carries its statistics over.
  pdfcodecs::test::MqTestEncoder mq;
  std::vector<uint8_t> contexts(pdfcodecs::GenericContextCount(g.tmpl), 0);
  const uint32_t bpp = PlanesFor(s.count);
  // The top plane goes first, because the decoder needs bit j + 1 of a value to undo the Gray code
  // of bit j.
  for (uint32_t j = bpp; j-- > 0;) {
    // Gray code: bit j of the value XOR bit j + 1.
    Jbig2Bitmap plane = NewBitmap(g.gw, g.gh);
    for (uint32_t m = 0; m < g.gh; ++m)
      for (uint32_t n = 0; n < g.gw; ++n) {
        const uint32_t v = gray[size_t{m} * g.gw + n];
        // Value 5 (binary 101) with three planes is coded as 1, then 0 ^ 1 = 1, then 1 ^ 0 = 1.
        // The top plane has nothing above it and is coded as it is.
        SetPixel(&plane.image(), n, m, ((v >> j) ^ (j + 1 < bpp ? v >> (j + 1) : 0)) & 1);
      }
    // With MMR each plane is a block with its own end; the arithmetic planes run on in one coded
    // block that is closed after the loop.
    if (g.mmr) {
      const Bytes block = MmrEncode(plane.image());
      d.insert(d.end(), block.begin(), block.end());
    } else {
      EncodeMore(p, plane.image(), &mq, &contexts);
    }
  }
  // A single pattern needs no planes, so nothing was coded and no coder output may be added.
  if (!g.mmr && bpp) {
    const Bytes coded = mq.Finish();
    d.insert(d.end(), coded.begin(), coded.end());
  }
  return d;
}

// The region T.88 draws: HDEFPIXEL, then each cell's pattern with HCOMBOP.
inline Jbig2Bitmap ModelHalftone(const HalftoneGrid& g, const PatternSet& s, uint32_t rw,
                                 uint32_t rh, const std::vector<uint32_t>& gray) {
  Jbig2Bitmap region = NewBitmap(rw, rh, g.defpixel);
  // Row by row, left to right: where patterns overlap the order shows, as with REPLACE the later
  // cell wins.
  for (uint32_t m = 0; m < g.gh; ++m)
    for (uint32_t n = 0; n < g.gw; ++n) {
      const uint32_t v = gray[size_t{m} * g.gw + n];
      // A gray value past the last pattern draws nothing, which leaves the default pixel or
      // earlier cells in place.
      if (v >= s.count) continue;
      ModelCompose(&region.image(), s.collective.image(), CellX(g, m, n), CellY(g, m, n), s.pw,
                   s.ph, v * s.pw, 0, g.combop);
    }
  return region;
}

// A segment of `type` referring to `referred`.
inline TestSegment Segment(uint32_t number, uint8_t type, std::vector<uint32_t> referred,
                           Bytes data) {
  TestSegment t = Plain(number, type, 1, std::move(data));
  t.referred = std::move(referred);
  return t;
}

// The first page of an embedded stream pumped in pieces of `chunk`; `result` is
// DecodePage's.
inline PeerPage OurPage(const Bytes& stream, size_t chunk = SIZE_MAX, int32_t* result = nullptr) {
  // `ok` is set only once the page's size and data are at hand, so every early return hands back a
  // page that compares as different.
  PeerPage page;
  pdfcodecs::DJbig2Codec codec;
  if (codec.InitDecoder(pdfcodecs::DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr,
                        nullptr) < 0)
    return page;
  // With the default chunk the first step takes `at` to SIZE_MAX, past any stream, so everything
  // goes in one call. A chunk of 0 would never advance.
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = std::min(chunk, stream.size() - at);
    if (codec.PumpData(stream.data() + at, static_cast<uint32_t>(n)) < 0) return page;
  }
  if (codec.PreDecode() < 0) return page;
  const int32_t r = codec.DecodePage(0);
  // A negative result is only passed on, not taken as the end, because a page can have pixels even
  // when one of its regions failed.
  if (result) *result = r;
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  const uint8_t* data = codec.GetPageData(0);
  if (codec.GetPageInfo(0, w, h, xr, yr) != 0 || !data) return page;
  page.ok = true;
  page.width = w;
  page.height = h;
  const size_t rowBytes = (size_t{w} + 7) / 8;
  for (uint32_t y = 0; y < h; ++y) {
    // The library's rows are padded to 4 bytes while a PeerPage holds whole bytes only. A 33-pixel
    // row takes 5 of its 8 bytes, with the last masked by 0x80 so that padding cannot count as a
    // difference.
    const uint8_t* row = data + size_t{y} * pdfcodecs::Jbig2Stride(w);
    page.rows.insert(page.rows.end(), row, row + rowBytes);
    if (w % 8) page.rows.back() &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  return page;
}

// Brings a model bitmap into the same form as OurPage, packed with cleared padding, so that the
// rows can be compared byte for byte.
inline PeerPage PageOf(const DJBig2Image& im) {
  PeerPage page;
  page.ok = true;
  page.width = im.width;
  page.height = im.height;
  const size_t rowBytes = (size_t{im.width} + 7) / 8;
  for (uint32_t y = 0; y < im.height; ++y) {
    const uint8_t* row = im.data + size_t{y} * im.stride;
    page.rows.insert(page.rows.end(), row, row + rowBytes);
    if (im.width % 8) page.rows.back() &= static_cast<uint8_t>(0xFF << (8 - im.width % 8));
  }
  return page;
}

// A missing page or another size gives SIZE_MAX rather than 0, so two failed decodes never pass as
// equal.
inline size_t DifferentPixels(const PeerPage& a, const PeerPage& b) {
  if (!a.ok || !b.ok || a.width != b.width || a.height != b.height) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.rows.size(); ++i) n += __builtin_popcount(a.rows[i] ^ b.rows[i]);
  return n;
}

// The stream decodes (pumped whole, and a byte at a time when asked) to the model's page,
// and jbig2dec decodes it alike when it is a trusted peer for it.
inline void ExpectPage(const Bytes& stream, const DJBig2Image& model, bool byteByByte, bool peer) {
  const PeerPage expected = PageOf(model);
  // Starts at -1 so that a decode which stops before DecodePage fails the check below too.
  int32_t result = -1;
  const PeerPage ours = OurPage(stream, SIZE_MAX, &result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(0u, DifferentPixels(expected, ours));
  if (byteByByte) {
    EXPECT_EQ(0u, DifferentPixels(expected, OurPage(stream, 1))) << "byte by byte";
  }
  if (peer) {
    const PeerPage theirs = Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
    EXPECT_EQ(0u, DifferentPixels(ours, theirs)) << "jbig2dec";
  }
}

}  // namespace pdfcodecs_test

#endif
