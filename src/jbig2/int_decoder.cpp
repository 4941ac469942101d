#include "jbig2/int_decoder.h"

#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {

uint32_t Jbig2IntDecoder::Bits(Jbig2MqDecoder* mq, uint32_t count) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < count; ++i) v = (v << 1) | Bit(mq);
  return v;
}

int32_t Jbig2IntDecoder::Decode(Jbig2MqDecoder* mq, int32_t* value) {
  prev_ = 1;
  const uint32_t negative = Bit(mq);
  size_t range = 0;
  while (range + 1 < kJbig2IntRangeCount && Bit(mq)) ++range;
  const int64_t magnitude =
      int64_t{kJbig2IntRanges[range].offset} + Bits(mq, kJbig2IntRanges[range].bits);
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
  uint32_t prev = 1;
  for (uint32_t i = 0; i < codeLength_; ++i)
    prev = (prev << 1) | mq->Decode(contexts_.get() + prev);
  return prev - (uint32_t{1} << codeLength_);
}

}  // namespace pdfcodecs
