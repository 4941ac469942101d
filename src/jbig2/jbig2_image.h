// Operations on DJBig2Image: creation and release, fill, XOR, row comparison and
// composition of one bitmap onto another.
#ifndef PDFC_JBIG2_JBIG2_IMAGE_H
#define PDFC_JBIG2_JBIG2_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// The stride of a bitmap `width` pixels wide: whole bytes rounded up to 4.
constexpr uint32_t Jbig2Stride(uint32_t width) {
  return ((width / 8 + (width % 8 != 0)) + 3) & ~3u;
}

// The 8 pixels of a row of `bytes` bytes from pixel `bit` on (any offset); bytes before
// the row's start or past its end read as 0.
inline uint8_t Jbig2RowByteAt(const uint8_t* row, uint32_t bytes, int64_t bit) {
  const int64_t index = bit >> 3;  // floor, also for the negative first byte
  const uint32_t shift = static_cast<uint32_t>(bit & 7);
  const uint32_t hi = index >= 0 && index < bytes ? row[index] : 0;
  const uint32_t lo = index + 1 >= 0 && index + 1 < bytes ? row[index + 1] : 0;
  return static_cast<uint8_t>(((hi << 8 | lo) << shift) >> 8);
}

// Makes `image` a white width x height bitmap: 0, or -1 with a null data pointer when
// width x height, or the bytes of its padded rows, do not fit in 32 bits, or the memory
// cannot be had. A 0-pixel bitmap
// has no data and succeeds.
int32_t Jbig2ImageCreate(DJBig2Image* image, uint32_t width, uint32_t height);
// Releases the bits; the image becomes 0 x 0.
void Jbig2ImageRelease(DJBig2Image* image);

// Every byte 0xFF when `value` is non-zero, else 0.
void Jbig2ImageFill(DJBig2Image* image, int32_t value);
// XORs in `other`'s bits; nothing when the shapes differ.
void Jbig2ImageXor(DJBig2Image* image, const DJBig2Image& other);
// Whether rows a and b hold the same pixels over the width (padding bits ignored).
bool Jbig2RowsEqual(const DJBig2Image& image, uint32_t a, uint32_t b);

// Combines the width x height window of `src` at (sx, sy) onto `dst` at (x, y) with `op`.
// Negative x or y cut the window's left or top; the window is clipped to both bitmaps; an
// empty window or an unknown operator changes nothing. Pixels outside the window stay.
void Jbig2Compose(DJBig2Image* dst, const DJBig2Image& src, int64_t x, int64_t y, uint32_t width,
                  uint32_t height, uint32_t sx, uint32_t sy, int32_t op);
// The whole of `src` at (x, y).
inline void Jbig2Compose(DJBig2Image* dst, const DJBig2Image& src, int64_t x, int64_t y,
                         int32_t op) {
  Jbig2Compose(dst, src, x, y, src.width, src.height, 0, 0, op);
}

// Clears the bits after each row's last pixel and the padding bytes: they are no pixels,
// and what codes or measures a bitmap then need not mask them.
void Jbig2ImageClearPadding(DJBig2Image* image);
// Fills `image` (already made) from rows of (width + 7) / 8 bytes, `stride` bytes apart
// from `rows`, every bit flipped when `invert` (PDF polarity in), the padding cleared.
void Jbig2ImageLoadRows(DJBig2Image* image, const uint8_t* rows, int64_t stride, bool invert);

// A box of pixels [x0, x1) x [y0, y1).
struct Jbig2Box {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t width() const { return x1 - x0; }
  uint32_t height() const { return y1 - y0; }
};
// The smallest box that holds every black pixel (bits after a row's last pixel are none):
// false for a bitmap without one.
bool Jbig2ImageBlackBox(const DJBig2Image& image, Jbig2Box* box);

// A bitmap that releases its bits when it goes.
class Jbig2Bitmap {
 public:
  Jbig2Bitmap() = default;
  Jbig2Bitmap(const Jbig2Bitmap&) = delete;
  Jbig2Bitmap& operator=(const Jbig2Bitmap&) = delete;
  Jbig2Bitmap(Jbig2Bitmap&& other) noexcept : image_(other.image_) { other.image_ = {}; }
  Jbig2Bitmap& operator=(Jbig2Bitmap&& other) noexcept;
  ~Jbig2Bitmap() { Jbig2ImageRelease(&image_); }

  // 0, or -1 (see Jbig2ImageCreate); what was held before is released.
  int32_t Create(uint32_t width, uint32_t height);
  // Gives up the bits to the caller, who releases them.
  DJBig2Image Release();

  DJBig2Image& image() { return image_; }
  const DJBig2Image& image() const { return image_; }
  uint8_t* Row(uint32_t y) { return image_.data + size_t{y} * image_.stride; }
  const uint8_t* Row(uint32_t y) const { return image_.data + size_t{y} * image_.stride; }

 private:
  DJBig2Image image_;
};

}  // namespace pdfcodecs

#endif
