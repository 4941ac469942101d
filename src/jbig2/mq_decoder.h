// The MQ arithmetic decoder of JBIG2 (ITU-T T.88 Annex E), on the inverted code register of
// the software conventions: C holds 0xFF minus the code bytes, so the interval test is one
// comparison of its high half with A.
#ifndef PDFC_JBIG2_MQ_DECODER_H
#define PDFC_JBIG2_MQ_DECODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/mq_table.h"

#define PDFC_MQ_INLINE __attribute__((always_inline)) inline

namespace pdfcodecs {

class Jbig2MqDecoder {
 public:
  // INITDEC over `length` bytes (none is fine: the data then reads as 0xFF bytes).
  void Init(const uint8_t* data, size_t length);

  // DECODE with the context byte `cx`, which moves to its next state: the decoded bit.
  // Hot loops decode through a local copy of the decoder (copied back when done): stores
  // to context bytes may alias any member, so only a copy stays in registers.
  PDFC_MQ_INLINE uint32_t Decode(uint8_t* cx) { return DecodeWith<Jbig2MqByteContext>(cx); }
  // The same on a wide context (Jbig2MqWide), which moves to its next wide context.
  PDFC_MQ_INLINE uint32_t Decode(uint32_t* cx) { return DecodeWith<Jbig2MqWideContext>(cx); }

 private:
  template <typename Cx>
  PDFC_MQ_INLINE uint32_t DecodeWith(typename Cx::Type* cx) {
    const uint32_t qe = Cx::Qe(*cx);
    const uint32_t mps = (*cx >> 7) & 1;
    a_ -= qe;
    uint32_t d;
    if ((c_ >> 16) < a_) {
      if (a_ & 0x8000) return mps;
      // MPS_EXCHANGE
      if (a_ < qe) {
        d = mps ^ 1;
        Cx::ToNlps(cx);
      } else {
        d = mps;
        Cx::ToNmps(cx);
      }
    } else {
      c_ -= a_ << 16;
      // LPS_EXCHANGE
      if (a_ < qe) {
        d = mps;
        Cx::ToNmps(cx);
      } else {
        d = mps ^ 1;
        Cx::ToNlps(cx);
      }
      a_ = qe;
    }
    Renormalize();
    return d;
  }

  // RENORMD, all shifts that need no new byte at once.
  PDFC_MQ_INLINE void Renormalize() {
    for (;;) {
      if (ct_ == 0) ByteIn();
      const uint32_t need = static_cast<uint32_t>(__builtin_clz(a_)) - 16;  // a_ is 16 bits
      const uint32_t n = need < ct_ ? need : ct_;
      a_ <<= n;
      c_ <<= n;
      ct_ -= n;
      if (n == need) return;
    }
  }
  // BYTEIN: past the end of the data every byte reads as 0xFF, which acts as a marker.
  PDFC_MQ_INLINE void ByteIn() {
    if (At(pos_) == 0xFF) {
      const uint32_t next = At(pos_ + 1);
      if (next > 0x8F) {
        ct_ = 8;
      } else {
        ++pos_;
        c_ += 0xFE00 - (next << 9);
        ct_ = 7;
      }
    } else {
      ++pos_;
      c_ += 0xFF00 - (At(pos_) << 8);
      ct_ = 8;
    }
  }
  uint32_t At(size_t i) const { return i < length_ ? data_[i] : 0xFF; }

  const uint8_t* data_ = nullptr;
  size_t length_ = 0;
  size_t pos_ = 0;  // the byte last read into C
  uint32_t a_ = 0;
  uint32_t c_ = 0;
  uint32_t ct_ = 0;
};

}  // namespace pdfcodecs

#endif
