#include "jbig2/int_decoder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

// The bits of one value, each decision's context at `next(prev) + bit` for the context
// `prev` of the decision before. Both candidates are loaded as one pair before that bit is
// known, so the wait between decisions is a shift instead of a load. It decodes through a
// local copy of the decoder (see Jbig2MqDecoder::Decode), put back by Finish.
template <typename Cx, uint32_t (*Next)(uint32_t)>
class PairedBits {
 public:
  PairedBits(Jbig2MqDecoder* mq, Cx* contexts) : mq_(mq), d_(*mq), contexts_(contexts) {}
  void Finish() { *mq_ = d_; }

  PDFC_MQ_INLINE uint32_t Bit() {
    const uint32_t base = Next(prev_);
    Pair pair;
    std::memcpy(&pair, contexts_ + base, sizeof pair);
    if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
      pair = static_cast<Pair>(pair >> kBits | pair << kBits);
    prev_ = base | (shift_ >> kLog);
    shift_ = d_.DecodeHeld(static_cast<Cx>(pair >> shift_), contexts_ + prev_);
    return shift_ >> kLog;
  }
  PDFC_MQ_INLINE uint32_t Bits(uint32_t count) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i) v = (v << 1) | Bit();
    return v;
  }
  // The context index after the last bit, as the next decision would have it.
  uint32_t Prev() const { return Next(prev_) | (shift_ >> kLog); }

 private:
  static constexpr uint32_t kBits = 8 * sizeof(Cx), kLog = kBits == 8 ? 3 : 5;
  using Pair = std::conditional_t<kBits == 8, uint16_t, uint64_t>;

  Jbig2MqDecoder* mq_;
  Jbig2MqDecoder d_;
  Cx* contexts_;
  // The first decision's context 1 is the 1 after context 0, which no value decodes in.
  uint32_t prev_ = 0;
  uint32_t shift_ = 1 << kLog;
};

constexpr uint32_t IdPairBase(uint32_t prev) {
  return prev << 1;
}

}  // namespace

Jbig2IntDecoder::Jbig2IntDecoder() {
  std::fill(contexts_, contexts_ + kContexts, Jbig2MqHeld(0));
}

int32_t Jbig2IntDecoder::Decode(Jbig2MqDecoder* mq, int32_t* value) {
  PairedBits<uint32_t, Jbig2IntPairBase> in(mq, contexts_);
  const uint32_t negative = in.Bit();
  size_t range = 0;
  while (range + 1 < kJbig2IntRangeCount && in.Bit()) ++range;
  const int64_t magnitude =
      int64_t{kJbig2IntRanges[range].offset} + in.Bits(kJbig2IntRanges[range].bits);
  in.Finish();
  if (negative && magnitude == 0) return kJbig2IntOob;
  const int64_t v = negative ? -magnitude : magnitude;
  if (v < INT32_MIN || v > INT32_MAX) return kJbig2IntTooLarge;
  *value = static_cast<int32_t>(v);
  return kJbig2IntValue;
}

int32_t Jbig2IdContexts::Init(uint32_t codeLength) {
  codeLength_ = 0;
  contexts_.reset();
  if (codeLength > kMaxCodeLength) return -1;
  const size_t count = size_t{1} << codeLength;
  contexts_.reset(static_cast<uint8_t*>(MKallocI(count, kMKDefaultPool)));
  if (!contexts_) return -1;
  std::memset(contexts_.get(), 0, count);
  codeLength_ = codeLength;
  return 0;
}

uint32_t Jbig2IdDecoder::Decode(Jbig2MqDecoder* mq) {
  if (!contexts_) return 0;
  PairedBits<uint8_t, IdPairBase> in(mq, contexts_.get());
  for (uint32_t i = 0; i < codeLength_; ++i) in.Bit();
  in.Finish();
  return in.Prev() - (uint32_t{1} << codeLength_);
}

}  // namespace pdfcodecs
