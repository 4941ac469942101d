#include "jbig2/generic_region_encoder.h"

#include <cstring>

#include "frame/owned.h"
#include "jbig2/region_info_writer.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// The three rows the contexts of a row read, each a copy with its bits after the last
// pixel cleared and a zero byte after its last: reads need neither bounds nor masks. The
// rows before the first are white. Small bitmaps (symbols) keep the copies on the stack.
class RowWindow {
 public:
  RowWindow(const DJBig2Image& im)
      : image_(im),
        bytes_((im.width + 7) / 8),
        lineSize_(bytes_ + 1),
        last_(im.width % 8 ? static_cast<uint8_t>(0xFF << (8 - im.width % 8)) : 0xFF),
        heap_(3 * size_t{lineSize_} <= sizeof local_
                  ? nullptr
                  : static_cast<uint8_t*>(MKallocI(3 * size_t{lineSize_}, kMKDefaultPool))) {
    base_ = 3 * size_t{lineSize_} <= sizeof local_ ? local_ : heap_.get();  // null: no room
    if (ok()) std::memset(base_, 0, 3 * size_t{lineSize_});
  }
  bool ok() const { return base_ != nullptr; }
  uint32_t bytes() const { return bytes_; }
  // Copies row y in; the rows one and two above come back through `up1` and `up2`.
  const uint8_t* Load(uint32_t y, const uint8_t** up1, const uint8_t** up2) {
    uint8_t* row = Line(y % 3);
    const uint8_t* from = image_.data + size_t{y} * image_.stride;
    if (bytes_ >= 16) {
      std::memcpy(row, from, bytes_);
    } else {
      for (uint32_t i = 0; i < bytes_; ++i) row[i] = from[i];  // a symbol's row: no call
    }
    row[bytes_ - 1] &= last_;
    *up1 = Line((y + 2) % 3);
    *up2 = Line((y + 1) % 3);
    return row;
  }

 private:
  uint8_t* Line(uint32_t i) { return base_ + size_t{i} * lineSize_; }

  const DJBig2Image& image_;
  uint32_t bytes_;
  uint32_t lineSize_;
  uint8_t last_;
  std::unique_ptr<uint8_t, MKDeleter> heap_;  // only for rows too long for local_
  uint8_t* base_ = nullptr;
  uint8_t local_[768];
};

// The 16-bit context of pixel j of the current byte: the four pixels to its left (bits
// 3-0), x - 3 .. x + 3 on the row above (bits 10-4), x - 2 .. x + 2 two rows above (15-11).
// r0 holds the row's byte before the current one and the current one (bits 15-8, 7-0), r1
// and r2 the bytes before, at and after the current one of the rows one and two above
// (bits 23-16, 15-8, 7-0).
PDFC_MQ_ENCODE_INLINE uint32_t Context(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t j) {
  return ((r0 >> (8 - j)) & 0xF) | ((r1 >> (8 - j)) & 0x7F0) | (((r2 << j) >> 2) & 0xF800);
}

// Whether all 8 pixels of the current byte are white with every neighbour white (context 0):
// the four to the left, x - 3 .. x + 10 above, x - 2 .. x + 9 two rows above.
PDFC_MQ_ENCODE_INLINE bool WhiteSurround(uint32_t r0, uint32_t r1, uint32_t r2) {
  return (r0 & 0xFFF) == 0 && ((r1 >> 5) & 0x3FFF) == 0 && ((r2 >> 6) & 0xFFF) == 0;
}

inline uint64_t Word(const uint8_t* row, uint32_t k) {
  uint64_t w;
  std::memcpy(&w, row + k, sizeof w);
  return w;
}

// The whole bytes from k on (k itself in a white surround) whose pixels all are white in
// context 0: the end of that run. Eight bytes at a time where the nine bytes read lie
// before the row's last byte.
uint32_t WhiteRunEnd(const uint8_t* row, const uint8_t* up1, const uint8_t* up2, uint32_t k,
                     uint32_t wholeBytes) {
  uint32_t end = k + 1;
  while (end + 9 <= wholeBytes && !(Word(row, end) | Word(up1, end) | Word(up1, end + 1) |
                                    Word(up2, end) | Word(up2, end + 1)))
    end += 8;
  while (end < wholeBytes && !(row[end] | up1[end] | up1[end + 1] | up2[end] | up2[end + 1])) ++end;
  return end;
}

// The first `n` pixels of the current byte (bits 7-0 of r0), each with its context.
template <uint32_t kMax, typename Cx>
PDFC_MQ_ENCODE_INLINE void EncodeByte(uint32_t n, uint32_t r0, uint32_t r1, uint32_t r2, Cx* cx,
                                      Jbig2MqEncoder::Coder* mq) {
#pragma GCC unroll 8
  for (uint32_t j = 0; j < kMax && j < n; ++j)
    mq->EncodeBit7((r0 << j) & 0x80, &cx[Context(r0, r1, r2, j)]);
}

template <typename Cx>
int32_t EncodeRows(const DJBig2Image& im, Cx* cx, Jbig2MqEncoder* shared) {
  RowWindow window(im);
  if (!window.ok()) return kErrNoMemory;
  Jbig2MqEncoder::Coder mq(shared);
  // Locals: the context stores could alias whatever the image's fields are read from.
  const uint32_t width = im.width, height = im.height;
  const uint32_t bytes = window.bytes();
  const uint32_t wholeBytes = width / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t *up1, *up2;
    const uint8_t* row = window.Load(y, &up1, &up2);
    uint32_t r0 = 0, r1 = up1[0], r2 = up2[0];
    for (uint32_t k = 0; k < wholeBytes; ++k) {
      r0 = r0 << 8 | row[k];
      r1 = r1 << 8 | up1[k + 1];
      r2 = r2 << 8 | up2[k + 1];
      // Runs of white in white surroundings, most of a text page, are coded as runs while
      // white is the more probable symbol of their context.
      if (WhiteSurround(r0, r1, r2) && !(cx[0] & 0x80)) {
        const uint32_t end = WhiteRunEnd(row, up1, up2, k, wholeBytes);
        mq.EncodeMpsRun(size_t{8} * (end - k), &cx[0]);
        r0 = 0;
        r1 = uint32_t{up1[end - 1]} << 8 | up1[end];
        r2 = uint32_t{up2[end - 1]} << 8 | up2[end];
        k = end - 1;
      } else {
        EncodeByte<8>(8, r0, r1, r2, cx, &mq);
      }
    }
    if (wholeBytes < bytes) {
      r0 = r0 << 8 | row[wholeBytes];
      r1 = r1 << 8 | up1[bytes];
      r2 = r2 << 8 | up2[bytes];
      EncodeByte<7>(width % 8, r0, r1, r2, cx, &mq);
    }
  }
  return kOk;
}

// Regions of at least this many pixels per context code on wide contexts (Jbig2MqWide):
// widening and narrowing the table costs less than the load each decision saves.
constexpr uint64_t kWidePixelsPerContext = 8;

}  // namespace

int32_t EncodeGenericTemplate0(const DJBig2Image& bitmap, uint8_t* contexts, Jbig2MqEncoder* mq) {
  if (bitmap.width == 0 || bitmap.height == 0 || !bitmap.data) return kOk;
  const uint64_t pixels = uint64_t{bitmap.width} * bitmap.height;
  if (pixels >= kWidePixelsPerContext * kJbig2Template0Contexts) {
    MKBlock block(kJbig2Template0Contexts * sizeof(uint32_t));
    if (block) {
      uint32_t* wide = reinterpret_cast<uint32_t*>(block.get());
      for (size_t i = 0; i < kJbig2Template0Contexts; ++i) wide[i] = Jbig2MqWide(contexts[i]);
      const int32_t code = EncodeRows(bitmap, wide, mq);
      for (size_t i = 0; i < kJbig2Template0Contexts; ++i)
        contexts[i] = static_cast<uint8_t>(wide[i]);
      return code;
    }
  }
  return EncodeRows(bitmap, contexts, mq);
}

int32_t EncodeGenericRegion(const DJBig2Image& bitmap, Jbig2OutBuffer* out) {
  MKBlock contexts(kJbig2Template0Contexts);
  if (!contexts) return kErrNoMemory;
  std::memset(contexts.get(), 0, kJbig2Template0Contexts);
  Jbig2MqEncoder mq;
  mq.Init(out);
  const int32_t code = EncodeGenericTemplate0(bitmap, contexts.get(), &mq);
  if (code != kOk) return code;
  return mq.Flush() ? kOk : kErrNoMemory;
}

int32_t Jbig2WriteGenericRegionData(const DJBig2Image& bitmap, uint32_t x, uint32_t y,
                                    Jbig2OutBuffer* out) {
  constexpr uint8_t kArithTemplate0 = 0;
  if (!Jbig2WriteRegionInfo(bitmap.width, bitmap.height, x, y, kJbig2ComposeOr, out) ||
      !out->Put(kArithTemplate0) || !out->Append(kJbig2Template0NominalAt, 8))
    return kErrNoMemory;
  return EncodeGenericRegion(bitmap, out);
}

}  // namespace pdfcodecs
