// The arithmetic integer decoding procedures of JBIG2 (ITU-T T.88 Annex A): IAx for the
// signed values of text regions and symbol dictionaries, IAID for symbol numbers.
#ifndef PDFC_JBIG2_INT_DECODER_H
#define PDFC_JBIG2_INT_DECODER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "frame/owned.h"
#include "jbig2/mq_decoder.h"
#include "jbig2/mq_local.h"

namespace pdfcodecs {

// The value ranges of IAx (T.88 Table A.1), in the order their prefixes select them: value
// bits, and the first magnitude of the range.
struct Jbig2IntRange {
  uint32_t bits;
  uint32_t offset;
};
constexpr Jbig2IntRange kJbig2IntRanges[] = {{2, 0},  {4, 4},    {6, 20},
                                             {8, 84}, {12, 340}, {32, 4436}};
constexpr size_t kJbig2IntRangeCount = sizeof(kJbig2IntRanges) / sizeof(kJbig2IntRanges[0]);

// The next value of IAx's PREV after a 0 bit: nine bits, the top one kept once set. After a
// 1 bit it is the one above, so the two possible next contexts lie side by side.
constexpr uint32_t Jbig2IntPairBase(uint32_t prev) {
  return ((prev << 1) & 511) | (prev & 256);
}
// The next value of IAx's PREV after `bit`.
constexpr uint32_t Jbig2IntNextPrev(uint32_t prev, uint32_t bit) {
  return Jbig2IntPairBase(prev) | bit;
}

// Results of Jbig2IntDecoder::Decode.
constexpr int32_t kJbig2IntValue = 0;
constexpr int32_t kJbig2IntOob = 1;        // the out-of-band value
constexpr int32_t kJbig2IntTooLarge = -1;  // a magnitude beyond 32 bits: the data is broken

namespace int_detail {

// The bits of one value, each decision's context at `Next(prev) + bit` for the context
// `prev` of the decision before. Both candidates are loaded as one pair before that bit is
// known, so the wait between decisions is a shift instead of a load. `d` is a local copy of
// the decoder (see Jbig2MqDecoder::Decode).
template <typename Cx, uint32_t (*Next)(uint32_t)>
class PairedBits {
 public:
  PairedBits(Jbig2MqDecoder* d, Cx* contexts) : d_(d), contexts_(contexts) {}

  // kEven: the decision without a branch on its outcome (Jbig2MqEven, context bytes), for
  // bits near even odds.
  template <bool kEven>
  PDFC_MQ_INLINE uint32_t Bit() {
    const uint32_t base = Next(prev_);
    Pair pair;
    std::memcpy(&pair, contexts_ + base, sizeof pair);
    if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
      pair = static_cast<Pair>(pair >> kBits | pair << kBits);
    prev_ = base | (shift_ >> kLog);
    const Cx cx = static_cast<Cx>(pair >> shift_);
    if constexpr (kEven)
      shift_ = Jbig2MqEven::Decode(d_, cx, contexts_ + prev_);
    else
      shift_ = d_->DecodeHeld(cx, contexts_ + prev_);
    return shift_ >> kLog;
  }
  template <bool kEven>
  PDFC_MQ_INLINE uint32_t Bits(uint32_t count) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i) v = (v << 1) | Bit<kEven>();
    return v;
  }
  // The context index after the last bit, as the next decision would have it.
  uint32_t Prev() const { return Next(prev_) | (shift_ >> kLog); }

 private:
  static constexpr uint32_t kBits = 8 * sizeof(Cx), kLog = kBits == 8 ? 3 : 5;
  using Pair = std::conditional_t<kBits == 8, uint16_t, uint64_t>;

  Jbig2MqDecoder* d_;
  Cx* contexts_;
  // The first decision's context 1 is the 1 after context 0, which no value decodes in.
  uint32_t prev_ = 0;
  uint32_t shift_ = 1 << kLog;
};

constexpr uint32_t IdPairBase(uint32_t prev) {
  return prev << 1;
}

}  // namespace int_detail

// One IAx procedure with its own 512 contexts. They are the decoder's wide contexts (Jbig2MqHeld):
// each bit's context follows from the bit before, so a lookup less on that chain counts.
class Jbig2IntDecoder {
 public:
  static constexpr size_t kContexts = 512;

  Jbig2IntDecoder();
  // kJbig2IntValue with `*value` set, kJbig2IntOob, or kJbig2IntTooLarge.
  int32_t Decode(Jbig2MqDecoder* mq, int32_t* value);
  // The same on `d`, a local copy of the decoder that the caller keeps across several
  // values (see Jbig2MqDecoder::Decode).
  PDFC_MQ_INLINE int32_t DecodeLocal(Jbig2MqDecoder* d, int32_t* value) {
    int_detail::PairedBits<uint32_t, Jbig2IntPairBase> in(d, contexts_);
    const uint32_t negative = in.Bit<false>();
    size_t range = 0;
    while (range + 1 < kJbig2IntRangeCount && in.Bit<false>()) ++range;
    const int64_t magnitude =
        int64_t{kJbig2IntRanges[range].offset} + in.Bits<false>(kJbig2IntRanges[range].bits);
    if (negative && magnitude == 0) return kJbig2IntOob;
    const int64_t v = negative ? -magnitude : magnitude;
    if (v < INT32_MIN || v > INT32_MAX) return kJbig2IntTooLarge;
    *value = static_cast<int32_t>(v);
    return kJbig2IntValue;
  }

 private:
  alignas(8) uint32_t contexts_[kContexts];
};

// The 2^codeLength contexts of IAID, for its decoder and its encoder.
class Jbig2IdContexts {
 public:
  static constexpr uint32_t kMaxCodeLength = 31;

  // 0, or -1 for a code length above kMaxCodeLength or when the contexts cannot be had.
  int32_t Init(uint32_t codeLength);

 protected:
  std::unique_ptr<uint8_t, MKDeleter> contexts_;
  uint32_t codeLength_ = 0;
};

// IAID: symbol numbers of `codeLength` bits.
class Jbig2IdDecoder : public Jbig2IdContexts {
 public:
  // The symbol number (0 before a successful Init).
  uint32_t Decode(Jbig2MqDecoder* mq);
  // The same on a local copy of the decoder (see Jbig2IntDecoder::DecodeLocal).
  PDFC_MQ_INLINE uint32_t DecodeLocal(Jbig2MqDecoder* d) {
    if (!contexts_) return 0;
    // Symbol numbers are near even odds bit by bit.
    int_detail::PairedBits<uint8_t, int_detail::IdPairBase> in(d, contexts_.get());
    for (uint32_t i = 0; i < codeLength_; ++i) in.Bit<true>();
    return in.Prev() - (uint32_t{1} << codeLength_);
  }
};

}  // namespace pdfcodecs

#endif
