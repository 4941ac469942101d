// The MQ arithmetic encoder of JBIG2 (ITU-T T.88 Annex E.2): INITENC, ENCODE (CODEMPS,
// CODELPS), RENORME, BYTEOUT with the stuffed bit after 0xFF, FLUSH with SETBITS. Its data
// ends with 0xFF 0xAC, the marker the decoders stop on.
#ifndef PDFC_JBIG2_MQ_ENCODER_H
#define PDFC_JBIG2_MQ_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/mq_table.h"

#define PDFC_MQ_ENCODE_INLINE __attribute__((always_inline)) inline

namespace pdfcodecs {

class Jbig2MqEncoder {
 public:
  // INITENC: the coded bytes go to the end of `out`.
  void Init(Jbig2OutBuffer* out);

  // ENCODE `bit` (0 or 1) with the context byte `cx`, which moves to its next state.
  // Hot loops encode through a local copy of the encoder (copied back when done).
  PDFC_MQ_ENCODE_INLINE void Encode(uint32_t bit, uint8_t* cx) {
    EncodeWith<Jbig2MqByteContext>(bit, cx);
  }
  // The same on a wide context (Jbig2MqWide), which moves to its next wide context.
  PDFC_MQ_ENCODE_INLINE void Encode(uint32_t bit, uint32_t* cx) {
    EncodeWith<Jbig2MqWideContext>(bit, cx);
  }

  // ENCODE of the context's more probable symbol `n` times over, as that many Encode calls
  // would code it, without a call per symbol while A needs no renormalisation.
  void EncodeMpsRun(size_t n, uint8_t* cx) { EncodeMpsRunWith<Jbig2MqByteContext>(n, cx); }
  void EncodeMpsRun(size_t n, uint32_t* cx) { EncodeMpsRunWith<Jbig2MqWideContext>(n, cx); }

  // FLUSH, then 0xFF (unless the last byte already is 0xFF) and 0xAC. False when the buffer
  // could not take every byte the coder produced.
  bool Flush();

 private:
  template <typename Cx>
  PDFC_MQ_ENCODE_INLINE void EncodeWith(uint32_t bit, typename Cx::Type* cx) {
    const uint32_t qe = Cx::Qe(*cx);
    a_ -= qe;
    if (bit == ((*cx >> 7) & 1u)) {  // CODEMPS
      if (a_ & 0x8000) {
        c_ += qe;
        return;
      }
      if (a_ < qe)
        a_ = qe;
      else
        c_ += qe;
      Cx::ToNmps(cx);
    } else {  // CODELPS
      if (a_ < qe)
        c_ += qe;
      else
        a_ = qe;
      Cx::ToNlps(cx);
    }
    Renormalize();
  }

  template <typename Cx>
  void EncodeMpsRunWith(size_t n, typename Cx::Type* cx) {
    const uint32_t mps = (*cx >> 7) & 1u;
    while (n) {
      // A stays at 0x8000 or above for this many subtractions of Qe: each adds Qe to C.
      const uint32_t qe = Cx::Qe(*cx);
      const size_t plain = (a_ - 0x8000) / qe;
      if (plain >= n) {
        a_ -= static_cast<uint32_t>(n) * qe;
        c_ += static_cast<uint32_t>(n) * qe;
        return;
      }
      a_ -= static_cast<uint32_t>(plain) * qe;
      c_ += static_cast<uint32_t>(plain) * qe;
      EncodeWith<Cx>(mps, cx);  // the one that renormalises
      n -= plain + 1;
    }
  }

  // RENORME, all shifts up to the next byte at once.
  PDFC_MQ_ENCODE_INLINE void Renormalize() {
    for (;;) {
      const uint32_t need = static_cast<uint32_t>(__builtin_clz(a_)) - 16;  // a_ is 16 bits
      const uint32_t n = need < ct_ ? need : ct_;
      a_ <<= n;
      c_ <<= n;
      ct_ -= n;
      if (ct_ == 0) ByteOut();
      if (n == need) return;
    }
  }
  // BYTEOUT. A carry out of C goes into the byte not yet handed to the buffer.
  void ByteOut() {
    if (b_ == 0xFF) {
      Emit(c_ >> 20, 0xFFFFF, 7);
    } else if (c_ < 0x8000000) {
      Emit(c_ >> 19, 0x7FFFF, 8);
    } else if (++b_ == 0xFF) {
      c_ &= 0x7FFFFFF;
      Emit(c_ >> 20, 0xFFFFF, 7);
    } else {
      Emit(c_ >> 19, 0x7FFFF, 8);
    }
  }
  void Emit(uint32_t byte, uint32_t keep, uint32_t ct) {
    if (started_) out_->Put(static_cast<uint8_t>(b_));
    started_ = true;
    b_ = byte & 0xFF;
    c_ &= keep;
    ct_ = ct;
  }

  Jbig2OutBuffer* out_ = nullptr;
  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  uint32_t ct_ = 12;
  uint32_t b_ = 0;        // the byte at BP, not yet in the buffer
  bool started_ = false;  // false while BP is still the byte before the data
};

}  // namespace pdfcodecs

#endif
