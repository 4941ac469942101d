#include "jbig2/jbig2_image.h"

#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

inline uint8_t Combine(uint8_t d, uint8_t s, int32_t op) {
  switch (op) {
    case kJbig2ComposeOr:
      return d | s;
    case kJbig2ComposeAnd:
      return d & s;
    case kJbig2ComposeXor:
      return d ^ s;
    case kJbig2ComposeXnor:
      return static_cast<uint8_t>(~(d ^ s));
    default:
      return s;  // replace
  }
}

// One destination row: pixels [x0, x1) take the source bits from `sbit` on.
void ComposeRow(uint8_t* drow, const uint8_t* srow, uint32_t sbytes, uint32_t x0, uint32_t x1,
                int64_t sbit, int32_t op) {
  for (uint32_t byte = x0 >> 3; byte <= (x1 - 1) >> 3; ++byte) {
    const uint32_t first = byte * 8;
    uint8_t mask = 0xFF;
    if (first < x0) mask &= static_cast<uint8_t>(0xFF >> (x0 - first));
    if (first + 8 > x1) mask &= static_cast<uint8_t>(0xFF << (first + 8 - x1));
    const uint8_t s = Jbig2RowByteAt(srow, sbytes, sbit + (int64_t{first} - x0));
    const uint8_t d = drow[byte];
    drow[byte] = static_cast<uint8_t>((d & ~mask) | (Combine(d, s, op) & mask));
  }
}

}  // namespace

int32_t Jbig2ImageCreate(DJBig2Image* image, uint32_t width, uint32_t height) {
  *image = DJBig2Image{};
  if (uint64_t{width} * height > UINT32_MAX) return -1;
  const uint32_t stride = Jbig2Stride(width);
  const uint64_t bytes = uint64_t{stride} * height;
  if (bytes > 0) {
    image->data = static_cast<unsigned char*>(MKallocI(static_cast<size_t>(bytes), kMKDefaultPool));
    if (!image->data) return -1;
    std::memset(image->data, 0, static_cast<size_t>(bytes));
  }
  image->width = width;
  image->height = height;
  image->stride = stride;
  return 0;
}

void Jbig2ImageRelease(DJBig2Image* image) {
  if (image->data) MKfree(image->data);
  *image = DJBig2Image{};
}

void Jbig2ImageFill(DJBig2Image* image, int32_t value) {
  if (image->data)
    std::memset(image->data, value ? 0xFF : 0x00, size_t{image->stride} * image->height);
}

void Jbig2ImageXor(DJBig2Image* image, const DJBig2Image& other) {
  if (!image->data || !other.data || image->width != other.width || image->height != other.height ||
      image->stride != other.stride)
    return;
  const size_t words = size_t{image->stride} / 4 * image->height;  // the stride is whole words
  for (size_t i = 0; i < words; ++i) {
    uint32_t a, b;
    std::memcpy(&a, image->data + 4 * i, 4);
    std::memcpy(&b, other.data + 4 * i, 4);
    a ^= b;
    std::memcpy(image->data + 4 * i, &a, 4);
  }
}

bool Jbig2RowsEqual(const DJBig2Image& image, uint32_t a, uint32_t b) {
  if (!image.data || a >= image.height || b >= image.height) return false;
  const uint8_t* ra = image.data + size_t{a} * image.stride;
  const uint8_t* rb = image.data + size_t{b} * image.stride;
  const uint32_t whole = image.width / 8;
  if (std::memcmp(ra, rb, whole) != 0) return false;
  const uint32_t rest = image.width % 8;
  if (rest == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return ((ra[whole] ^ rb[whole]) & mask) == 0;
}

void Jbig2Compose(DJBig2Image* dst, const DJBig2Image& src, int64_t x, int64_t y, uint32_t width,
                  uint32_t height, uint32_t sx, uint32_t sy, int32_t op) {
  if (op < kJbig2ComposeOr || op > kJbig2ComposeReplace || !dst->data || !src.data) return;
  int64_t w = width, h = height, srcX = sx, srcY = sy;
  if (x < 0) {
    w += x;
    srcX -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    srcY -= y;
    y = 0;
  }
  if (w <= 0 || h <= 0) return;
  if (x >= dst->width || y >= dst->height || srcX >= src.width || srcY >= src.height) return;
  if (w > int64_t{dst->width} - x) w = int64_t{dst->width} - x;
  if (w > int64_t{src.width} - srcX) w = int64_t{src.width} - srcX;
  if (h > int64_t{dst->height} - y) h = int64_t{dst->height} - y;
  if (h > int64_t{src.height} - srcY) h = int64_t{src.height} - srcY;
  const uint32_t x0 = static_cast<uint32_t>(x), x1 = static_cast<uint32_t>(x + w);
  const uint32_t sbytes = (src.width + 7) / 8;
  for (int64_t r = 0; r < h; ++r) {
    uint8_t* drow = dst->data + static_cast<size_t>(y + r) * dst->stride;
    const uint8_t* srow = src.data + static_cast<size_t>(srcY + r) * src.stride;
    ComposeRow(drow, srow, sbytes, x0, x1, srcX, op);
  }
}

Jbig2Bitmap& Jbig2Bitmap::operator=(Jbig2Bitmap&& other) noexcept {
  if (this != &other) {
    Jbig2ImageRelease(&image_);
    image_ = other.image_;
    other.image_ = {};
  }
  return *this;
}

int32_t Jbig2Bitmap::Create(uint32_t width, uint32_t height) {
  Jbig2ImageRelease(&image_);
  return Jbig2ImageCreate(&image_, width, height);
}

DJBig2Image Jbig2Bitmap::Release() {
  const DJBig2Image out = image_;
  image_ = {};
  return out;
}

}  // namespace pdfcodecs
