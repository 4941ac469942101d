#include "jbig2/mq_decoder.h"

namespace pdfcodecs {

void Jbig2MqDecoder::Init(const uint8_t* data, size_t length) {
  data_ = data;
  length_ = data ? length : 0;
  pos_ = 0;
  // INITDEC
  c_ = (At(0) ^ 0xFF) << 16;
  ByteIn();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
  SetFloor();
}

}  // namespace pdfcodecs
