// MQ decisions without a branch on their outcome, for the symbol numbers (IAID) of text
// regions. Their bits are close to even odds, so the decoder's fast path (an MPS without
// renormalising) is taken about half the time and its branch is mispredicted about as
// often; here both outcomes take the same path, selected by masks. (The bits of IAx values
// are foreseen well enough that the branch pays there.)
#ifndef PDFC_JBIG2_MQ_LOCAL_H
#define PDFC_JBIG2_MQ_LOCAL_H

#include <cstdint>

#include "jbig2/mq_decoder.h"

namespace pdfcodecs {

// Works on a local copy of a decoder (see Jbig2MqDecoder::Decode).
class Jbig2MqEven {
 public:
  // DECODE for the context byte `cx` loaded from `slot`, where it moves to its next state:
  // the decoded bit times 8, as Jbig2MqDecoder::DecodeHeld gives it.
  static PDFC_MQ_INLINE uint32_t Decode(Jbig2MqDecoder* d, uint8_t cx, uint8_t* slot) {
    const Jbig2MqState& s = kJbig2MqTable[cx & kJbig2MqRowMask];
    const uint32_t a = d->a_ - s.qe;
    const uint32_t toLps = Exchange(d, a, s.qe);
    const uint32_t next = cx ^ (toLps ? s.nlpsXor : s.nmpsXor);
    *slot = static_cast<uint8_t>(cx ^ ((cx ^ next) & Due(d, a)));
    Renormalize(d);
    return ((cx >> 4) & 8) ^ (toLps << 3);
  }

 private:
  // All ones when A - Qe = `a` is below the floor: the context moves on and A renormalises.
  static PDFC_MQ_INLINE uint32_t Due(const Jbig2MqDecoder* d, uint32_t a) {
    return 0 - static_cast<uint32_t>(a < d->floor_);
  }
  // Sets A and C for the decision with A - Qe = `a`: whether it goes to the LPS. A decision
  // that stays MPS without renormalising leaves `a` above C's high half and at least
  // 0x8000, above any Qe, so both tests come out 0 and A becomes `a`, as it should.
  static PDFC_MQ_INLINE uint32_t Exchange(Jbig2MqDecoder* d, uint32_t a, uint32_t qe) {
    const uint32_t lpsHalf = d->High() >= a;
    const uint32_t lpsMask = 0 - lpsHalf;
    d->c_ -= uint64_t{a & lpsMask} << Jbig2MqDecoder::kHighShift;
    d->a_ = a ^ ((a ^ qe) & lpsMask);
    return lpsHalf ^ (a < qe);
  }
  // RENORMD (no shift while A >= 0x8000), as the decoder does it.
  static PDFC_MQ_INLINE void Renormalize(Jbig2MqDecoder* d) { d->Renormalize(); }
};

}  // namespace pdfcodecs

#endif
