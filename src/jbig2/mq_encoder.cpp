#include "jbig2/mq_encoder.h"

namespace pdfcodecs {

void Jbig2MqEncoder::Init(Jbig2OutBuffer* out) {
  out_ = out;
  a_ = 0x8000;
  c_ = 0;
  ct_ = 12;
  b_ = 0;
  started_ = false;
}

bool Jbig2MqEncoder::Flush() {
  const uint32_t temp = c_ + a_;  // SETBITS
  c_ |= 0xFFFF;
  if (c_ >= temp) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  out_->Put(static_cast<uint8_t>(b_));
  started_ = false;
  if (b_ != 0xFF) out_->Put(0xFF);
  out_->Put(0xAC);
  return out_->ok();
}

}  // namespace pdfcodecs
