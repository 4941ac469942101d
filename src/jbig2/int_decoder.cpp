#include "jbig2/int_decoder.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

// The bits of one IAx value in their contexts, PREV moving on after each. It decodes
// through a local copy of the decoder (see Jbig2MqDecoder::Decode), put back by Finish.
class IntBits {
 public:
  IntBits(Jbig2MqDecoder* mq, uint32_t* contexts) : mq_(mq), d_(*mq), contexts_(contexts) {}
  void Finish() { *mq_ = d_; }

  PDFC_MQ_INLINE uint32_t Bit() {
    const uint32_t bit = d_.Decode(contexts_ + prev_);
    prev_ = Jbig2IntNextPrev(prev_, bit);
    return bit;
  }
  uint32_t Bits(uint32_t count) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i) v = (v << 1) | Bit();
    return v;
  }

 private:
  Jbig2MqDecoder* mq_;
  Jbig2MqDecoder d_;
  uint32_t* contexts_;
  uint32_t prev_ = 1;
};

}  // namespace

Jbig2IntDecoder::Jbig2IntDecoder() {
  std::fill(contexts_, contexts_ + kContexts, Jbig2MqHeld(0));
}

int32_t Jbig2IntDecoder::Decode(Jbig2MqDecoder* mq, int32_t* value) {
  IntBits in(mq, contexts_);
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
  // A local copy of the decoder stays in registers (see Jbig2MqDecoder::Decode).
  Jbig2MqDecoder d = *mq;
  uint8_t* contexts = contexts_.get();
  uint32_t prev = 1;
  for (uint32_t i = 0; i < codeLength_; ++i) prev = (prev << 1) | d.Decode(contexts + prev);
  *mq = d;
  return prev - (uint32_t{1} << codeLength_);
}

}  // namespace pdfcodecs
