#include "jbig2/refinement_region.h"

#include <algorithm>

#include "jbig2/jbig2_image.h"

namespace pdfcodecs {
namespace {

// The context of the typical-prediction bit of each template.
constexpr uint32_t kSltpContext[2] = {0x0100, 0x0080};
constexpr int8_t kNominalAt[4] = {-1, -1, -1, -1};

// One row of a bitmap read through 24-bit windows: the 8 pixels before, at and after a
// position, pixels outside the bitmap 0.
class RowReader {
 public:
  RowReader(const DJBig2Image& im, int64_t y) {
    if (im.data && y >= 0 && y < im.height) row_ = im.data + y * int64_t{im.stride};
    width_ = im.width;
    bytes_ = (im.width + 7) / 8;
  }
  // Pixel `bit` + q at bit 15 - q, for q in [-8, 16).
  uint32_t Window(int64_t bit) const {
    return row_ ? Byte(bit - 8) << 16 | Byte(bit) << 8 | Byte(bit + 8) : 0;
  }
  uint32_t Pixel(int64_t x) const {
    if (!row_ || x < 0 || x >= width_) return 0;
    return (row_[x >> 3] >> (7 - (x & 7))) & 1;
  }

 private:
  uint32_t Byte(int64_t bit) const {
    uint32_t v = Jbig2RowByteAt(row_, bytes_, bit);
    const int64_t inside = int64_t{width_} - bit;  // the padding bits read 0 too
    if (inside < 8) v = inside <= 0 ? 0 : v & (0xFF00u >> inside);
    return v;
  }

  const uint8_t* row_ = nullptr;
  uint32_t width_ = 0;
  uint32_t bytes_ = 0;
};

// The three-pixel window (x - 1, x, x + 1) for pixel j of a window taken at x - j.
inline uint32_t Three(uint32_t window, uint32_t j) {
  return (window >> (14 - j)) & 7;
}

// The decoder works on a local copy, as in generic decoding (see Jbig2MqDecoder::Decode).
template <int T>
void DecodeRows(const RefinementRegionParams& p, uint8_t* cx, Jbig2MqDecoder* shared,
                DJBig2Image* im) {
  Jbig2MqDecoder local = *shared;
  Jbig2MqDecoder* mq = &local;
  const DJBig2Image& ref = *p.GRREFERENCE;
  const bool nominal = T == 1 || std::equal(p.GRAT, p.GRAT + 4, kNominalAt);
  const uint32_t width = im->width, bytes = (width + 7) / 8;
  uint32_t ltp = 0;
  for (uint32_t y = 0; y < im->height; ++y) {
    uint8_t* row = im->data + size_t{y} * im->stride;
    if (p.TPGRON) ltp ^= mq->Decode(&cx[kSltpContext[T]]);
    const int64_t ry = int64_t{y} - p.GRREFERENCEDY;
    const RowReader above(*im, int64_t{y} - 1), refUp(ref, ry - 1), refRow(ref, ry),
        refDown(ref, ry + 1);
    // Template 0's AT pixels: one on the region where it is decoded, one on the reference.
    const int64_t at1y = int64_t{y} + p.GRAT[1];
    const bool at1Decoded = p.GRAT[1] < 0 || (p.GRAT[1] == 0 && p.GRAT[0] < 0);
    const RowReader at1(*im, at1Decoded ? at1y : -1), at2(ref, ry + p.GRAT[3]);
    uint32_t prev = 0;
    for (uint32_t k = 0; k < bytes; ++k) {
      const int64_t x0 = int64_t{8} * k, rx0 = x0 - p.GRREFERENCEDX;
      const uint32_t cur = above.Window(x0), up = refUp.Window(rx0), mid = refRow.Window(rx0),
                     down = refDown.Window(rx0);
      const uint32_t n = width - 8 * k < 8 ? width - 8 * k : 8;
      row[k] = 0;
      for (uint32_t j = 0; j < n; ++j) {
        const uint32_t u = Three(up, j), m = Three(mid, j), d = Three(down, j);
        uint32_t bit;
        if (ltp && u == m && m == d && (m == 0 || m == 7)) {
          bit = m & 1;  // typical: the uniform reference neighbourhood's value
        } else {
          uint32_t ctx;
          if (T == 0) {
            ctx = prev | Three(cur, j) << 1 | d << 4 | m << 7 | u << 10;
            if (!nominal) {
              const int64_t x = x0 + j;
              ctx &= ~(1u << 3 | 1u << 12);
              ctx |= at1.Pixel(x + p.GRAT[0]) << 3 | at2.Pixel(x - p.GRREFERENCEDX + p.GRAT[2])
                                                         << 12;
            }
          } else {
            ctx = prev | Three(cur, j) << 1 | (d & 3) << 4 | m << 6 | ((u >> 1) & 1) << 9;
          }
          bit = mq->Decode(&cx[ctx]);
        }
        prev = bit;
        row[k] = static_cast<uint8_t>(row[k] | bit << (7 - j));
      }
    }
  }
  *shared = local;
}

}  // namespace

int32_t DecodeRefinementArith(const RefinementRegionParams& p, uint8_t* contexts,
                              Jbig2MqDecoder* mq, DJBig2Image* bitmap) {
  if (!bitmap || RefinementContextCount(p.GRTEMPLATE) == 0 || !p.GRREFERENCE) return -1;
  if (bitmap->width == 0 || bitmap->height == 0) return 0;
  if (!bitmap->data || !contexts || !mq) return -1;
  if (p.GRTEMPLATE == 0)
    DecodeRows<0>(p, contexts, mq, bitmap);
  else
    DecodeRows<1>(p, contexts, mq, bitmap);
  return 0;
}

}  // namespace pdfcodecs
