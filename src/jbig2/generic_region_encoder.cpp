#include "jbig2/generic_region_encoder.h"

#include <cstring>

#include "frame/owned.h"
#include "jbig2/region_info_writer.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// The rows around the one being coded, read through registers as the decoder reads them:
// r1 and r2 hold the bytes before, at and after the current one of the rows one and two
// above (bits 23-16, 15-8, 7-0), r0 the row's own pixels coded so far, the newest in bit 0.
// Bits after a row's last pixel read as 0.
class RowReader {
 public:
  RowReader(const DJBig2Image& im)
      : bytes_((im.width + 7) / 8),
        last_(im.width % 8 ? static_cast<uint8_t>(0xFF << (8 - im.width % 8)) : 0xFF) {}
  uint32_t bytes() const { return bytes_; }
  uint32_t At(const uint8_t* row, uint32_t k) const {
    if (!row || k >= bytes_) return 0;
    return k + 1 == bytes_ ? row[k] & last_ : row[k];
  }

 private:
  uint32_t bytes_;
  uint8_t last_;
};

// The 16-bit context of pixel j of the current byte: the four pixels to its left (bits
// 3-0), x - 3 .. x + 3 on the row above (bits 10-4), x - 2 .. x + 2 two rows above (15-11).
PDFC_MQ_ENCODE_INLINE uint32_t Context(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t j) {
  return (r0 & 0xF) | ((r1 >> (12 - j)) & 0x7F) << 4 | ((r2 >> (13 - j)) & 0x1F) << 11;
}

// Whether all 8 pixels of the current byte are white with every neighbour white (context 0):
// the four to the left, x - 3 .. x + 10 above, x - 2 .. x + 9 two rows above.
PDFC_MQ_ENCODE_INLINE bool WhiteSurround(uint32_t pixels, uint32_t r0, uint32_t r1, uint32_t r2) {
  return pixels == 0 && (r0 & 0xF) == 0 && ((r1 >> 5) & 0x3FFF) == 0 && ((r2 >> 6) & 0xFFF) == 0;
}

// Eight bytes of a row at `k` (the row may be absent: white).
inline uint64_t Word(const uint8_t* row, uint32_t k) {
  uint64_t w = 0;
  if (row) std::memcpy(&w, row + k, sizeof w);
  return w;
}

// The whole bytes from k on (k itself in a white surround) whose pixels all are white in
// context 0: the end of that run. Eight bytes at a time where the nine bytes read lie
// before the row's last, masked byte.
uint32_t WhiteRunEnd(const RowReader& reader, const uint8_t* row, const uint8_t* up1,
                     const uint8_t* up2, uint32_t k, uint32_t wholeBytes) {
  uint32_t end = k + 1;
  while (end + 9 <= wholeBytes && !(Word(row, end) | Word(up1, end) | Word(up1, end + 1) |
                                    Word(up2, end) | Word(up2, end + 1)))
    end += 8;
  while (end < wholeBytes && !reader.At(row, end) && !reader.At(up1, end) &&
         !reader.At(up1, end + 1) && !reader.At(up2, end) && !reader.At(up2, end + 1))
    ++end;
  return end;
}

template <typename Cx>
void EncodeRows(const DJBig2Image& im, Cx* cx, Jbig2MqEncoder* shared) {
  Jbig2MqEncoder mq = *shared;  // a local copy stays in registers (see Jbig2MqEncoder)
  const RowReader reader(im);
  const uint32_t bytes = reader.bytes();
  const uint32_t wholeBytes = im.width / 8;
  for (uint32_t y = 0; y < im.height; ++y) {
    const uint8_t* row = im.data + size_t{y} * im.stride;
    const uint8_t* up1 = y >= 1 ? row - im.stride : nullptr;
    const uint8_t* up2 = y >= 2 ? row - 2 * size_t{im.stride} : nullptr;
    uint32_t r0 = 0, r1 = reader.At(up1, 0), r2 = reader.At(up2, 0);
    for (uint32_t k = 0; k < bytes; ++k) {
      r1 = r1 << 8 | reader.At(up1, k + 1);
      r2 = r2 << 8 | reader.At(up2, k + 1);
      const uint32_t pixels = reader.At(row, k);
      const uint32_t n = im.width - 8 * k < 8 ? im.width - 8 * k : 8;
      // Runs of white in white surroundings, most of a text page, are coded as runs while
      // white is the more probable symbol of their context.
      if (n == 8 && WhiteSurround(pixels, r0, r1, r2) && !(cx[0] & 0x80)) {
        const uint32_t end = WhiteRunEnd(reader, row, up1, up2, k, wholeBytes);
        mq.EncodeMpsRun(size_t{8} * (end - k), &cx[0]);
        r0 = 0;
        r1 = reader.At(up1, end - 1) << 8 | reader.At(up1, end);
        r2 = reader.At(up2, end - 1) << 8 | reader.At(up2, end);
        k = end - 1;
      } else if (n == 8) {
#pragma GCC unroll 8
        for (uint32_t j = 0; j < 8; ++j) {
          const uint32_t bit = pixels >> (7 - j) & 1;
          mq.Encode(bit, &cx[Context(r0, r1, r2, j)]);
          r0 = r0 << 1 | bit;
        }
      } else {
        for (uint32_t j = 0; j < n; ++j) {
          const uint32_t bit = pixels >> (7 - j) & 1;
          mq.Encode(bit, &cx[Context(r0, r1, r2, j)]);
          r0 = r0 << 1 | bit;
        }
      }
    }
  }
  *shared = mq;
}

// Regions of at least this many pixels per context code on wide contexts (Jbig2MqWide):
// widening and narrowing the table costs less than the load each decision saves.
constexpr uint64_t kWidePixelsPerContext = 8;

}  // namespace

void EncodeGenericTemplate0(const DJBig2Image& bitmap, uint8_t* contexts, Jbig2MqEncoder* mq) {
  if (bitmap.width == 0 || bitmap.height == 0 || !bitmap.data) return;
  const uint64_t pixels = uint64_t{bitmap.width} * bitmap.height;
  if (pixels >= kWidePixelsPerContext * kJbig2Template0Contexts) {
    MKBlock block(kJbig2Template0Contexts * sizeof(uint32_t));
    if (block) {
      uint32_t* wide = reinterpret_cast<uint32_t*>(block.get());
      for (size_t i = 0; i < kJbig2Template0Contexts; ++i) wide[i] = Jbig2MqWide(contexts[i]);
      EncodeRows(bitmap, wide, mq);
      for (size_t i = 0; i < kJbig2Template0Contexts; ++i)
        contexts[i] = static_cast<uint8_t>(wide[i]);
      return;
    }
  }
  EncodeRows(bitmap, contexts, mq);
}

int32_t EncodeGenericRegion(const DJBig2Image& bitmap, Jbig2OutBuffer* out) {
  MKBlock contexts(kJbig2Template0Contexts);
  if (!contexts) return kErrNoMemory;
  std::memset(contexts.get(), 0, kJbig2Template0Contexts);
  Jbig2MqEncoder mq;
  mq.Init(out);
  EncodeGenericTemplate0(bitmap, contexts.get(), &mq);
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
