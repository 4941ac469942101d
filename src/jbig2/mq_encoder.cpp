/*
 * Turns the coder's C register into output bytes, holding the newest in b_ so a later carry can
 * still reach it; Init comes before coding and Flush ends the data.
 */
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

Jbig2MqEncoder::AfterByte Jbig2MqEncoder::ByteOut(uint32_t c) {
  if (b_ == 0xFF) return Emit(c, c >> 20, 0xFFFFF, 7);
  if (c < 0x8000000) return Emit(c, c >> 19, 0x7FFFF, 8);
  // The held byte is below 0xFF here, so the increment cannot overflow. A carry of 0x8000000
  // shifted by 19 is 0x100, which Emit masks off.
  if (++b_ == 0xFF) {
    c &= 0x7FFFFFF;
    return Emit(c, c >> 20, 0xFFFFF, 7);
  }
  return Emit(c, c >> 19, 0x7FFFF, 8);
}

Jbig2MqEncoder::AfterByte Jbig2MqEncoder::Emit(uint32_t c, uint32_t byte, uint32_t keep,
                                               uint32_t ct) {
  if (started_) out_->Put(static_cast<uint8_t>(b_));
  started_ = true;
  b_ = byte & 0xFF;
  return {c & keep, ct};
}

bool Jbig2MqEncoder::Flush() {
  const uint32_t temp = c_ + a_;  // SETBITS
  c_ |= 0xFFFF;
  if (c_ >= temp) c_ -= 0x8000;
  for (int i = 0; i < 2; ++i) {
    c_ <<= ct_;
    const AfterByte after = ByteOut(c_);
    c_ = after.c;
    ct_ = after.ct;
  }
  out_->Put(static_cast<uint8_t>(b_));
  started_ = false;
  if (b_ != 0xFF) out_->Put(0xFF);
  out_->Put(0xAC);
  return out_->ok();
}

}  // namespace pdfcodecs
