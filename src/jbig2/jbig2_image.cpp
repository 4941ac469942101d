#include "jbig2/jbig2_image.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

template <int32_t kOp>
inline uint64_t Combine(uint64_t d, uint64_t s) {
  switch (kOp) {
    case kJbig2ComposeOr:
      return d | s;
    case kJbig2ComposeAnd:
      return d & s;
    case kJbig2ComposeXor:
      return d ^ s;
    case kJbig2ComposeXnor:
      return ~(d ^ s);
    default:
      return s;  // replace
  }
}

// The first `m` (1..8) bytes at `p` as the high bytes of a big-endian word, and back.
inline uint64_t LoadBytes(const uint8_t* p, uint32_t m) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < m; ++i) v |= uint64_t{p[i]} << (56 - 8 * i);
  return v;
}
inline void StoreBytes(uint8_t* p, uint64_t v, uint32_t m) {
  for (uint32_t i = 0; i < m; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// `d` combined with `s` where `mask` has ones, kept elsewhere.
template <int32_t kOp>
inline uint64_t CombineMasked(uint64_t d, uint64_t s, uint64_t mask) {
  switch (kOp) {
    case kJbig2ComposeOr:
      return d | (s & mask);
    case kJbig2ComposeAnd:
      return d & (s | ~mask);
    case kJbig2ComposeXor:
      return d ^ (s & mask);
    case kJbig2ComposeXnor:
      return d ^ (~s & mask);
    default:
      return (d & ~mask) | (s & mask);  // replace
  }
}

// A bitmap's bytes as one run: words are loaded and stored across row ends (the bits
// there are masked off), only never past either end of the run. With kInside the caller
// knows the word lies inside the run.
struct ByteRun {
  uint8_t* data;
  int64_t size;

  bool Holds(int64_t at, int64_t bytes) const { return at >= 0 && at + bytes <= size; }

  // The 8 bytes from `at` on as a big-endian word; bytes outside the run read as 0.
  template <bool kInside>
  uint64_t Load(int64_t at) const {
    if (kInside || Holds(at, 8)) return LoadBE64(data + at);
    uint64_t v = 0;
    for (int64_t i = 0; i < 8; ++i)
      if (at + i >= 0 && at + i < size) v |= uint64_t{data[at + i]} << (56 - 8 * i);
    return v;
  }
  // The word at `at` (its first byte inside the run) combined with `s` where `mask` has ones.
  template <int32_t kOp, bool kInside>
  void Merge(int64_t at, uint64_t s, uint64_t mask) const {
    if (kInside || at + 8 <= size) {
      StoreBE64(data + at, CombineMasked<kOp>(LoadBE64(data + at), s, mask));
      return;
    }
    const uint32_t m = static_cast<uint32_t>(size - at);
    StoreBytes(data + at, CombineMasked<kOp>(LoadBytes(data + at, m), s, mask), m);
  }
};

// How many of the `rows` rows from the one whose word starts at `at`, `stride` bytes apart,
// have all 8 bytes of it inside the run. Only rows within 8 bytes of the run's end fall out,
// so counting back from the last takes a step or two where a division would take more.
int64_t RowsInside(const ByteRun& run, int64_t at, uint32_t stride, int64_t rows) {
  while (rows > 0 && at + (rows - 1) * int64_t{stride} + 8 > run.size) --rows;
  return rows;
}

// The clipped window to compose: `width` x `height` pixels from source pixel (sx, sy) onto
// destination pixel (dx, dy), all inside both bitmaps.
struct ComposeWindow {
  uint32_t dx, dy, sx, sy, width, height;
};

// Windows whose rows fit in one word on both sides, as most symbols do: one load, one
// shift and one merge a row. Only the last rows of a bitmap need their words checked.
template <int32_t kOp>
void ComposeNarrow(const ByteRun& d, uint32_t dstride, const ByteRun& s, uint32_t sstride,
                   const ComposeWindow& w) {
  const uint32_t dphase = w.dx & 7, sphase = w.sx & 7;
  const uint64_t mask = (~uint64_t{0} << (64 - w.width)) >> dphase;
  const uint32_t left = sphase > dphase ? sphase - dphase : 0;
  const uint32_t right = dphase > sphase ? dphase - sphase : 0;
  int64_t dat = int64_t{w.dy} * dstride + (w.dx >> 3);
  int64_t sat = int64_t{w.sy} * sstride + (w.sx >> 3);
  const int64_t inside =
      RowsInside(s, sat, sstride, RowsInside(d, dat, dstride, int64_t{w.height}));
  uint32_t r = 0;
  for (; r < inside; ++r, dat += dstride, sat += sstride)
    d.Merge<kOp, true>(dat, (s.Load<true>(sat) << left) >> right, mask);
  for (; r < w.height; ++r, dat += dstride, sat += sstride)
    d.Merge<kOp, false>(dat, (s.Load<false>(sat) << left) >> right, mask);
}

// The words of a wide window's row; see ComposeWide.
struct WideRow {
  uint32_t shift, words;
  uint64_t firstMask, lastMask;
};

template <int32_t kOp, bool kInside>
void ComposeWideRow(const ByteRun& d, int64_t dat, const ByteRun& s, int64_t sat,
                    const WideRow& row) {
  const uint32_t shift = row.shift;
  uint64_t cur = s.Load<kInside>(sat);
  auto next = [&] {
    sat += 8;
    const uint64_t following = s.Load<kInside>(sat);
    const uint64_t word = shift ? cur << shift | following >> (64 - shift) : cur;
    cur = following;
    return word;
  };
  if (row.words == 1) {
    d.Merge<kOp, kInside>(dat, next(), row.firstMask & row.lastMask);
    return;
  }
  d.Merge<kOp, kInside>(dat, next(), row.firstMask);
  // Whole words: the row goes on past each, so all 8 bytes are the run's.
  for (uint32_t k = 1; k + 1 < row.words; ++k) {
    uint8_t* p = d.data + dat + 8 * int64_t{k};
    StoreBE64(p, Combine<kOp>(LoadBE64(p), next()));
  }
  d.Merge<kOp, kInside>(dat + 8 * int64_t{row.words - 1}, next(), row.lastMask);
}

// Any window: the destination a word at a time from its first byte, each word shifted
// together from two source words.
template <int32_t kOp>
void ComposeWide(const ByteRun& d, uint32_t dstride, const ByteRun& s, uint32_t sstride,
                 const ComposeWindow& w) {
  const uint32_t dphase = w.dx & 7;
  // The source bit under the destination word's first bit: up to 7 before the window's
  // source byte, which reads as any other masked bit.
  const int32_t offset = static_cast<int32_t>(w.sx & 7) - static_cast<int32_t>(dphase);
  const int64_t sfirst = int64_t{w.sx >> 3} - (offset < 0 ? 1 : 0);
  WideRow row;
  row.shift = static_cast<uint32_t>(offset) & 7;
  row.words = (dphase + w.width + 63) / 64;
  const uint32_t endBits = dphase + w.width - 64 * (row.words - 1);  // 1..64
  row.firstMask = ~uint64_t{0} >> dphase;
  row.lastMask = ~uint64_t{0} << (64 - endBits);
  for (uint32_t r = 0; r < w.height; ++r) {
    const int64_t dat = (int64_t{w.dy} + r) * dstride + (w.dx >> 3);
    const int64_t sat = (int64_t{w.sy} + r) * sstride + sfirst;
    if (d.Holds(dat, 8 * int64_t{row.words}) && s.Holds(sat, 8 * (int64_t{row.words} + 1)))
      ComposeWideRow<kOp, true>(d, dat, s, sat, row);
    else
      ComposeWideRow<kOp, false>(d, dat, s, sat, row);
  }
}

template <int32_t kOp>
void ComposeRows(DJBig2Image* dst, const DJBig2Image& src, const ComposeWindow& w) {
  const ByteRun d{dst->data, int64_t{dst->stride} * dst->height};
  const ByteRun s{src.data, int64_t{src.stride} * src.height};
  if ((w.dx & 7) + w.width <= 64 && (w.sx & 7) + w.width <= 64)
    ComposeNarrow<kOp>(d, dst->stride, s, src.stride, w);
  else
    ComposeWide<kOp>(d, dst->stride, s, src.stride, w);
}

}  // namespace

int32_t Jbig2ImageCreate(DJBig2Image* image, uint32_t width, uint32_t height) {
  *image = DJBig2Image{};
  if (uint64_t{width} * height > UINT32_MAX) return -1;
  const uint32_t stride = Jbig2Stride(width);
  // Rows are padded to 4 bytes: a narrow bitmap needs more bytes than pixels/8 and its
  // size, too, must fit in 32 bits.
  const uint64_t bytes = uint64_t{stride} * height;
  if (bytes > UINT32_MAX) return -1;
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
  const ComposeWindow window{static_cast<uint32_t>(x),    static_cast<uint32_t>(y),
                             static_cast<uint32_t>(srcX), static_cast<uint32_t>(srcY),
                             static_cast<uint32_t>(w),    static_cast<uint32_t>(h)};
  switch (op) {
    case kJbig2ComposeOr:
      return ComposeRows<kJbig2ComposeOr>(dst, src, window);
    case kJbig2ComposeAnd:
      return ComposeRows<kJbig2ComposeAnd>(dst, src, window);
    case kJbig2ComposeXor:
      return ComposeRows<kJbig2ComposeXor>(dst, src, window);
    case kJbig2ComposeXnor:
      return ComposeRows<kJbig2ComposeXnor>(dst, src, window);
    default:
      return ComposeRows<kJbig2ComposeReplace>(dst, src, window);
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

namespace {

// Rows padded to 4 bytes have at most 3 after their pixels: stores cost less than a call.
void ClearBytes(uint8_t* p, uint32_t n) {
  if (n > 3) {
    std::memset(p, 0, n);
    return;
  }
  if (n > 0) p[0] = 0;
  if (n > 1) p[1] = 0;
  if (n > 2) p[2] = 0;
}

uint8_t LastByteMask(uint32_t width) {
  return width % 8 ? static_cast<uint8_t>(0xFF << (8 - width % 8)) : 0xFF;
}

}  // namespace

void Jbig2ImageClearPadding(DJBig2Image* image) {
  if (!image->data || image->width == 0) return;
  const uint32_t bytes = (image->width + 7) / 8;
  const uint8_t last = LastByteMask(image->width);
  for (uint32_t y = 0; y < image->height; ++y) {
    uint8_t* row = image->data + size_t{y} * image->stride;
    row[bytes - 1] &= last;
    ClearBytes(row + bytes, image->stride - bytes);
  }
}

void Jbig2ImageLoadRows(DJBig2Image* image, const uint8_t* rows, int64_t stride, bool invert) {
  if (!image->data) return;
  const uint32_t bytes = (image->width + 7) / 8;
  const uint8_t flip = invert ? 0xFF : 0;
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint8_t* from = rows + int64_t{y} * stride;
    uint8_t* to = image->data + size_t{y} * image->stride;
    for (uint32_t k = 0; k < bytes; ++k) to[k] = from[k] ^ flip;
  }
  Jbig2ImageClearPadding(image);
}

bool Jbig2ImageBlackBox(const DJBig2Image& image, Jbig2Box* box) {
  if (!image.data) return false;
  const uint32_t bytes = (image.width + 7) / 8;
  const uint8_t last = LastByteMask(image.width);
  bool any = false;
  uint32_t x0 = UINT32_MAX, x1 = 0, y0 = 0, y1 = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.data + size_t{y} * image.stride;
    auto at = [&](uint32_t k) -> uint32_t { return k + 1 == bytes ? row[k] & last : row[k]; };
    uint32_t first = 0;
    while (first < bytes && !at(first)) ++first;
    if (first == bytes) continue;
    uint32_t end = bytes - 1;
    while (!at(end)) --end;
    const uint32_t left = 8 * first + static_cast<uint32_t>(__builtin_clz(at(first)) - 24);
    const uint32_t right = 8 * end + 8 - static_cast<uint32_t>(__builtin_ctz(at(end)));
    if (!any) y0 = y;
    any = true;
    y1 = y + 1;
    if (left < x0) x0 = left;
    if (right > x1) x1 = right;
  }
  if (any) *box = {x0, y0, x1, y1};
  return any;
}

}  // namespace pdfcodecs
