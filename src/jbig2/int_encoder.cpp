/*
 * Writes integers as MQ decisions whose contexts follow the same walk as the decoders': prev
 * starts at 1 and takes in each coded bit, so both sides adapt the same contexts in step.
 */
#include "jbig2/int_encoder.h"

namespace pdfcodecs {

void Jbig2IntEncoder::Encode(Jbig2MqEncoder* mq, int32_t value) {
  const uint32_t negative = value < 0;
  // Widened before the negation, because the magnitude of INT32_MIN does not fit in an int32_t.
  const int64_t wide = value;
  EncodeMagnitude(mq, negative, static_cast<uint64_t>(negative ? -wide : wide));
}

void Jbig2IntEncoder::EncodeOob(Jbig2MqEncoder* mq) {
  EncodeMagnitude(mq, 1, 0);
}

void Jbig2IntEncoder::EncodeMagnitude(Jbig2MqEncoder* mq, uint32_t negative, uint64_t magnitude) {
  Jbig2MqEncoder::Coder coder(mq);  // the value's bits in registers
  uint32_t prev = 1;
  const auto bit = [&](uint32_t b) {
    coder.Encode(b, &contexts_[prev]);
    prev = Jbig2IntNextPrev(prev, b);
  };
  bit(negative);
  size_t range = 0;
  // A magnitude of 100 passes 4, 20 and 84 but not 340: three 1 bits, a 0, then 100 - 84 = 16 in 8
  // bits.
  while (range + 1 < kJbig2IntRangeCount && magnitude >= kJbig2IntRanges[range + 1].offset) {
    bit(1);
    ++range;
  }
  // The last range needs no closing 0, as five 1 bits already select it.
  if (range + 1 < kJbig2IntRangeCount) bit(0);
  const uint64_t rest = magnitude - kJbig2IntRanges[range].offset;
  for (uint32_t i = kJbig2IntRanges[range].bits; i-- > 0;)
    bit(static_cast<uint32_t>(rest >> i) & 1);
}

void Jbig2IdEncoder::Encode(Jbig2MqEncoder* mq, uint32_t id) {
  if (!contexts_) return;
  Jbig2MqEncoder::Coder coder(mq);
  uint8_t* const contexts = contexts_.get();
  uint32_t prev = 1;
  for (uint32_t i = codeLength_; i-- > 0;) {
    const uint32_t bit = (id >> i) & 1;
    coder.Encode(bit, contexts + prev);
    prev = (prev << 1) | bit;
  }
}
}  // namespace pdfcodecs
