// The run-length grammar of bitmaps (RLE8 and RLE4) as a sequence of operations, read from
// any byte source that says when it has run dry.
//
//   n > 0, c      n pixels: RLE8 all c; RLE4 the high and low halves of c in turn
//   0, 0          end of line
//   0, 1          end of bitmap
//   0, 2, dx, dy  move dx pixels right and dy rows on
//   0, n >= 3     n literal pixels (RLE8 bytes, RLE4 halves, high first), padded to an
//                 even byte count
#ifndef PDFC_RASTER_RLE_OPS_H
#define PDFC_RASTER_RLE_OPS_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

enum class RleOp {
  kPixels,  // `count` pixel indices in `pixels`
  kEndOfLine,
  kDelta,        // dx, dy
  kEndOfBitmap,  // the code, or the data ran out
};

struct RleStep {
  RleOp op = RleOp::kEndOfBitmap;
  uint32_t count = 0;
  uint32_t dx = 0;
  uint32_t dy = 0;
  uint8_t pixels[255];
};

// Source provides `bool Next(uint8_t* byte)`, false once no byte is left.
template <class Source>
class RleReader {
 public:
  RleReader(Source& source, bool nibbles) : source_(source), nibbles_(nibbles) {}

  // The next operation. A literal run cut short by the end of the data gives the pixels it
  // has; the call after it reports the end.
  void Next(RleStep* step) {
    uint8_t n, c;
    step->op = RleOp::kEndOfBitmap;
    if (!source_.Next(&n) || !source_.Next(&c)) return;
    if (n > 0) return Repeat(n, c, step);
    switch (c) {
      case 0:
        step->op = RleOp::kEndOfLine;
        return;
      case 1:
        coded_end_ = true;
        return;
      case 2: {
        uint8_t dx, dy;
        if (!source_.Next(&dx) || !source_.Next(&dy)) return;
        step->op = RleOp::kDelta;
        step->dx = dx;
        step->dy = dy;
        return;
      }
      default:
        return Literal(c, step);
    }
  }

  // Whether the data ended with its end-of-bitmap code rather than by running dry.
  bool EndedByCode() const { return coded_end_; }

 private:
  void Repeat(uint8_t n, uint8_t c, RleStep* step) const {
    step->op = RleOp::kPixels;
    step->count = n;
    const uint8_t even = nibbles_ ? static_cast<uint8_t>(c >> 4) : c;
    const uint8_t odd = nibbles_ ? static_cast<uint8_t>(c & 0x0F) : c;
    for (uint32_t i = 0; i < n; ++i) step->pixels[i] = (i & 1) ? odd : even;
  }

  void Literal(uint8_t n, RleStep* step) {
    const uint32_t bytes = nibbles_ ? (n + 1u) / 2 : n;
    uint32_t got = 0;
    uint8_t b = 0;
    for (uint32_t i = 0; i < bytes && source_.Next(&b); ++i) {
      if (!nibbles_) {
        step->pixels[got++] = b;
        continue;
      }
      step->pixels[got++] = static_cast<uint8_t>(b >> 4);
      if (got < n) step->pixels[got++] = static_cast<uint8_t>(b & 0x0F);
    }
    if (bytes & 1) source_.Next(&b);  // the pad byte
    if (got == 0) return;
    step->op = RleOp::kPixels;
    step->count = got;
  }

  Source& source_;
  bool nibbles_;
  bool coded_end_ = false;
};

// Bytes of a memory area.
class MemoryBytes {
 public:
  MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(uint8_t* byte) {
    if (pos_ == size_) return false;
    *byte = data_[pos_++];
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Bytes from `data` on, with no end: the caller vouches that the codes end the bitmap.
class UnendingBytes {
 public:
  explicit UnendingBytes(const uint8_t* data) : next_(data) {}
  bool Next(uint8_t* byte) {
    *byte = *next_++;
    return true;
  }

 private:
  const uint8_t* next_;
};

}  // namespace pdfcodecs

#endif
