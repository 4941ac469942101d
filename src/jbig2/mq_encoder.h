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

// The kind of context (mq_table.h) behind a context's storage type.
template <typename T>
struct Jbig2MqContextOf;
template <>
struct Jbig2MqContextOf<uint8_t> {
  using Kind = Jbig2MqByteContext;
};
template <>
struct Jbig2MqContextOf<uint32_t> {
  using Kind = Jbig2MqWideContext;
};

class Jbig2MqEncoder {
 public:
  // A, C and CT of an encoder held in locals while a loop codes many decisions: every
  // decision changes them, while the byte at BP and the buffer change only once a byte is
  // complete (through the encoder, out of line). Nothing else may code on the encoder
  // until Store (or the destructor) has handed the registers back.
  class Coder {
   public:
    explicit Coder(Jbig2MqEncoder* owner)
        : owner_(owner), a_(owner->a_), c_(owner->c_), ct_(owner->ct_) {}
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;
    ~Coder() { Store(); }
    void Store() {
      owner_->a_ = a_;
      owner_->c_ = c_;
      owner_->ct_ = ct_;
    }

    // ENCODE `bit` (0 or 1) with the context byte `cx`, which moves to its next state.
    PDFC_MQ_ENCODE_INLINE void Encode(uint32_t bit, uint8_t* cx) {
      EncodeWith<Jbig2MqByteContext>(bit << 7, cx);
    }
    // The same on a wide context (Jbig2MqWide), which moves to its next wide context.
    PDFC_MQ_ENCODE_INLINE void Encode(uint32_t bit, uint32_t* cx) {
      EncodeWith<Jbig2MqWideContext>(bit << 7, cx);
    }
    // ENCODE of the bit in bit 7 of `bit7` (the other bits 0), where the MPS of a context
    // stands, which spares image loops shifting each pixel down.
    template <typename T>
    PDFC_MQ_ENCODE_INLINE void EncodeBit7(uint32_t bit7, T* cx) {
      EncodeWith<typename Jbig2MqContextOf<T>::Kind>(bit7, cx);
    }
    // ENCODE of the context's more probable symbol `n` times over, as that many Encode
    // calls would code it, without a call per symbol while A needs no renormalisation.
    template <typename T>
    void EncodeMpsRun(size_t n, T* cx) {
      using Cx = typename Jbig2MqContextOf<T>::Kind;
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
        EncodeWith<Cx>(mps << 7, cx);  // the one that renormalises
        n -= plain + 1;
      }
    }

   private:
    template <typename Cx>
    PDFC_MQ_ENCODE_INLINE void EncodeWith(uint32_t bit7, typename Cx::Type* cx) {
      const typename Cx::Type state = *cx;
      const uint32_t qe = Cx::Qe(state);
      const uint32_t a = a_ - qe;
      const uint32_t lps = (state ^ bit7) & 0x80;
      // Most decisions are a more probable symbol that leaves A at 0x8000 or above.
      if (__builtin_expect((lps | (~a & 0x8000)) == 0, 1)) {
        a_ = a;
        c_ += qe;
        return;
      }
      if (!lps) {  // CODEMPS, renormalising
        if (a < qe) {
          a_ = qe;
        } else {
          a_ = a;
          c_ += qe;
        }
        Cx::ToNmps(cx);
      } else {  // CODELPS
        if (a < qe) {
          a_ = a;
          c_ += qe;
        } else {
          a_ = qe;
        }
        Cx::ToNlps(cx);
      }
      Renormalize();
    }

    // RENORME, all shifts up to the next byte at once.
    PDFC_MQ_ENCODE_INLINE void Renormalize() {
      const uint32_t need = static_cast<uint32_t>(__builtin_clz(a_)) - 16;  // a_ is 16 bits
      if (need < ct_) {
        a_ <<= need;
        c_ <<= need;
        ct_ -= need;
        return;
      }
      RenormalizeThroughBytes(need);
    }
    void RenormalizeThroughBytes(uint32_t need) {
      for (;;) {
        const uint32_t n = need < ct_ ? need : ct_;
        a_ <<= n;
        c_ <<= n;
        ct_ -= n;
        need -= n;
        if (ct_ == 0) {
          const Jbig2MqEncoder::AfterByte after = owner_->ByteOut(c_);
          c_ = after.c;
          ct_ = after.ct;
        }
        if (need == 0) return;
      }
    }

    Jbig2MqEncoder* owner_;
    uint32_t a_;
    uint32_t c_;
    uint32_t ct_;
  };

  // INITENC: the coded bytes go to the end of `out`.
  void Init(Jbig2OutBuffer* out);

  // One decision at a time (Coder for many).
  void Encode(uint32_t bit, uint8_t* cx) { Coder(this).Encode(bit, cx); }
  void Encode(uint32_t bit, uint32_t* cx) { Coder(this).Encode(bit, cx); }
  void EncodeMpsRun(size_t n, uint8_t* cx) { Coder(this).EncodeMpsRun(n, cx); }
  void EncodeMpsRun(size_t n, uint32_t* cx) { Coder(this).EncodeMpsRun(n, cx); }

  // FLUSH, then 0xFF (unless the last byte already is 0xFF) and 0xAC. False when the buffer
  // could not take every byte the coder produced.
  bool Flush();

 private:
  struct AfterByte {
    uint32_t c;
    uint32_t ct;
  };
  // BYTEOUT on the register C: its new value and CT. A carry out of C goes into the byte
  // not yet handed to the buffer.
  AfterByte ByteOut(uint32_t c);
  AfterByte Emit(uint32_t c, uint32_t byte, uint32_t keep, uint32_t ct);

  Jbig2OutBuffer* out_ = nullptr;
  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  uint32_t ct_ = 12;
  uint32_t b_ = 0;        // the byte at BP, not yet in the buffer
  bool started_ = false;  // false while BP is still the byte before the data
};

}  // namespace pdfcodecs

#endif
