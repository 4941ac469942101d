// The MQ arithmetic decoder of JBIG2 (ITU-T T.88 Annex E), on the inverted code register of
// the software conventions: C holds 0xFF minus the code bytes, so the interval test is one
// comparison of its high half with A. C is kept 64 bits wide, the code bytes after the 32 bits
// of the annex's register read ahead into its low half, so that a renormalisation seldom
// needs a byte.
#ifndef PDFC_JBIG2_MQ_DECODER_H
#define PDFC_JBIG2_MQ_DECODER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "jbig2/mq_table.h"

#define PDFC_MQ_INLINE __attribute__((always_inline)) inline

namespace pdfcodecs {

// The decoder's wide context: Qe in bits 16-31, the context byte in bits 8-15 and its MPS
// again in bit 5, the rest 0. A decision loads one word instead of the byte and then its
// row, and a loop can shift a pair of contexts by the MPS bit as it stands.
constexpr uint32_t Jbig2MqHeld(uint8_t cx) {
  return uint32_t{kJbig2MqTable[cx & kJbig2MqRowMask].qe} << 16 | uint32_t{cx} << 8 |
         uint32_t{cx} >> 7 << 5;
}
constexpr uint8_t Jbig2MqHeldByte(uint32_t held) {
  return static_cast<uint8_t>(held >> 8);
}

namespace mq_detail {

// The held context that follows each context byte b: after an MPS at b, after an LPS at
// 256 + b.
constexpr std::array<uint32_t, 512> MakeHeldNext() {
  std::array<uint32_t, 512> t{};
  for (size_t cx = 0; cx < 256; ++cx) {
    if ((cx & kJbig2MqRowMask) >= kJbig2MqStates) continue;
    const Jbig2MqState& s = kJbig2MqTable[cx & kJbig2MqRowMask];
    t[cx] = Jbig2MqHeld(static_cast<uint8_t>(cx ^ s.nmpsXor));
    t[256 + cx] = Jbig2MqHeld(static_cast<uint8_t>(cx ^ s.nlpsXor));
  }
  return t;
}

}  // namespace mq_detail

inline constexpr std::array<uint32_t, 512> kJbig2MqHeldNext = mq_detail::MakeHeldNext();

class Jbig2MqDecoder {
  friend class Jbig2MqEven;  // mq_local.h
 public:
  // INITDEC over `length` bytes (none is fine: the data then reads as 0xFF bytes).
  void Init(const uint8_t* data, size_t length);

  // DECODE with the context byte `cx`, which moves to its next state: the decoded bit.
  // Hot loops decode through a local copy of the decoder (copied back when done): stores
  // to context bytes may alias any member, so only a copy stays in registers.
  PDFC_MQ_INLINE uint32_t Decode(uint8_t* cx) { return DecodeWith<ByteContext>(cx); }
  // The same on a wide context (Jbig2MqHeld), which moves to its next wide context.
  PDFC_MQ_INLINE uint32_t Decode(uint32_t* cx) { return DecodeWith<WideContext>(cx); }

  // DECODE for the wide context `cx` already loaded from `slot`, where it moves to its next
  // state: the decoded bit times 32. A decision that stays MPS without renormalising touches
  // no memory, so a caller can load the contexts of both possible next pixels ahead and
  // shift the one wanted out of the pair by the result.
  PDFC_MQ_INLINE uint32_t DecodeHeld(uint32_t cx, uint32_t* slot) {
    const uint32_t a = a_ - WideContext::Qe(cx);
    if (__builtin_expect(a >= floor_, 1)) {
      a_ = a;
      return cx & 32;  // the MPS
    }
    return DecodeHeldSlow(cx, slot, a);
  }
  // The same for a context byte: the decoded bit times 8. Off the fast path both exchanges
  // go without branches, as which one it is cannot be predicted.
  PDFC_MQ_INLINE uint32_t DecodeHeld(uint8_t cx, uint8_t* slot) {
    const Jbig2MqState& s = kJbig2MqTable[cx & kJbig2MqRowMask];
    const uint32_t a = a_ - s.qe;
    if (__builtin_expect(a >= floor_, 1)) {
      a_ = a;
      return (cx >> 4) & 8;  // the MPS
    }
    const uint32_t lpsHalf = High() >= a;
    const uint32_t toLps = lpsHalf ^ (a < s.qe);
    *slot = static_cast<uint8_t>(cx ^ (toLps ? s.nlpsXor : s.nmpsXor));
    const uint32_t lpsMask = 0 - lpsHalf;
    c_ -= uint64_t{a & lpsMask} << kHighShift;
    a_ = a ^ ((a ^ s.qe) & lpsMask);
    Renormalize();
    return ((cx >> 4) & 8) ^ (toLps << 3);
  }

  // The MPS of a context byte or wide context.
  static uint32_t Mps(uint8_t cx) { return ByteContext::Mps(cx); }
  static uint32_t Mps(uint32_t cx) { return WideContext::Mps(cx); }
  // How many decisions in a row the context `cx` would decode as its MPS without
  // renormalising. Such decisions change neither the context nor C, only A, so a run of them
  // is taken at once by TakeMps.
  uint32_t MpsRoom(uint8_t cx) const { return MpsRoomFor(ByteContext::Qe(cx)); }
  uint32_t MpsRoom(uint32_t cx) const { return MpsRoomFor(WideContext::Qe(cx)); }
  // Decodes `count` (at most MpsRoom) MPS decisions in the context `cx`.
  void TakeMps(uint8_t cx, uint32_t count) { a_ -= count * ByteContext::Qe(cx); }
  void TakeMps(uint32_t cx, uint32_t count) { a_ -= count * WideContext::Qe(cx); }

 private:
  using ByteContext = Jbig2MqByteContext;
  // The decoder's own wide layout (Jbig2MqHeld), not the encoder's Jbig2MqWide.
  struct WideContext {
    using Type = uint32_t;
    static uint32_t Qe(uint32_t cx) { return cx >> 16; }
    static uint32_t Mps(uint32_t cx) { return cx >> 5 & 1; }
    static void ToNmps(uint32_t* cx) { *cx = kJbig2MqHeldNext[*cx >> 8 & 0xFF]; }
    static void ToNlps(uint32_t* cx) { *cx = kJbig2MqHeldNext[256 + (*cx >> 8 & 0xFF)]; }
  };

  template <typename Cx>
  PDFC_MQ_INLINE uint32_t DecodeWith(typename Cx::Type* cx) {
    const uint32_t qe = Cx::Qe(*cx);
    const uint32_t mps = Cx::Mps(*cx);
    a_ -= qe;
    uint32_t d;
    if (High() < a_) {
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
      c_ -= uint64_t{a_} << kHighShift;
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

  // The rest of DecodeHeld with A - Qe in `a`: both exchanges without branches, as which
  // one it is cannot be predicted.
  PDFC_MQ_INLINE uint32_t DecodeHeldSlow(uint32_t cx, uint32_t* slot, uint32_t a) {
    const uint32_t qe = WideContext::Qe(cx);
    const uint32_t lpsHalf = High() >= a;
    const uint32_t toLps = lpsHalf ^ (a < qe);
    *slot = kJbig2MqHeldNext[toLps << 8 | (cx >> 8 & 0xFF)];
    const uint32_t lpsMask = 0 - lpsHalf;
    c_ -= uint64_t{a & lpsMask} << kHighShift;
    a_ = a ^ ((a ^ qe) & lpsMask);
    Renormalize();
    return (cx & 32) ^ (toLps << 5);
  }

  // Decision i of the run stays MPS without renormalising while A - i Qe stays at least
  // floor_.
  uint32_t MpsRoomFor(uint32_t qe) const { return a_ >= floor_ ? (a_ - floor_) / qe : 0; }

  // C's bits compared with A: bits 16-31 of the annex's register.
  static constexpr uint32_t kHighShift = 48;
  uint32_t High() const { return static_cast<uint32_t>(c_ >> kHighShift); }

  // RENORMD, all shifts at once while the bytes read ahead last.
  PDFC_MQ_INLINE void Renormalize() {
    const uint32_t need = static_cast<uint32_t>(__builtin_clz(a_)) - 16;  // a_ is 16 bits
    if (__builtin_expect(need < ct_, 1)) {
      a_ <<= need;
      c_ <<= need;
      ct_ -= need;
    } else {
      RenormalizeAtEnd(need);
    }
    SetFloor();
  }
  // The shifts that use up the bits read ahead, a byte read each time none is left.
  void RenormalizeAtEnd(uint32_t need) {
    for (;;) {
      if (ct_ == 0) Fill();
      const uint32_t n = need < ct_ ? need : ct_;
      a_ <<= n;
      c_ <<= n;
      ct_ -= n;
      if (n == need) break;
      need -= n;
    }
  }
  void SetFloor() {
    const uint32_t aboveC = High() + 1;
    floor_ = aboveC > 0x8000 ? aboveC : 0x8000;
  }
  // BYTEIN until C holds more than 32 bits ahead. Past the end of the data every byte reads
  // as 0xFF, which acts as a marker. A byte of 0x80-0x8F after 0xFF takes from C's bits
  // above it, so it is only read when no bit is ahead (ct_ 0), where the annex reads it.
  // (Out of line on values, so that the decoder's copy in a hot loop stays in registers.)
  struct Ahead {
    uint64_t c;
    size_t pos;
    uint32_t ct;
  };
  static Ahead ReadAhead(const uint8_t* data, size_t length, Ahead at);
  void Fill() {
    const Ahead r = ReadAhead(data_, length_, Ahead{c_, pos_, ct_});
    c_ = r.c;
    pos_ = r.pos;
    ct_ = r.ct;
  }
  static uint32_t ByteAt(const uint8_t* data, size_t length, size_t i) {
    return i < length ? data[i] : 0xFF;
  }

  const uint8_t* data_ = nullptr;
  size_t length_ = 0;
  size_t pos_ = 0;  // the byte last read into C
  uint32_t a_ = 0;
  uint64_t c_ = 0;
  uint32_t ct_ = 0;  // the bits of C read ahead, below its 32 bits of the annex
  // The least A that a decision may leave without renormalising while it stays MPS: above
  // C's high half and with bit 15 set. Follows C.
  uint32_t floor_ = 0x8000;
};

}  // namespace pdfcodecs

#endif
