#include "jbig2/mq_decoder.h"

namespace pdfcodecs {

void Jbig2MqDecoder::Init(const uint8_t* data, size_t length) {
  data_ = data;
  length_ = data ? length : 0;
  pos_ = 0;
  // INITDEC
  c_ = uint64_t{ByteAt(data_, length_, 0) ^ 0xFFu} << kHighShift;
  ct_ = 0;
  Fill();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
  SetFloor();
}

Jbig2MqDecoder::Ahead Jbig2MqDecoder::ReadAhead(const uint8_t* data, size_t length, Ahead at) {
  const auto byte = [&](size_t i) { return ByteAt(data, length, i); };
  // A byte read with `ct` bits ahead lands below them: bits 40-47 of C when none is ahead.
  while (at.ct <= 32) {
    if (byte(at.pos) != 0xFF) {
      ++at.pos;
      at.c += uint64_t{0xFFu - byte(at.pos)} << (40 - at.ct);
      at.ct += 8;
      continue;
    }
    const uint32_t next = byte(at.pos + 1);
    if (next > 0x8F) {
      at.ct += 8;  // a marker: 1-bits from here on
      continue;
    }
    if (next > 0x7F && at.ct != 0) break;
    ++at.pos;
    // Seven bits after the stuffed 0 bit (from 0x80 on, 0x7F - next is negative).
    at.c += static_cast<uint64_t>(int64_t{0x7F} - next) << (41 - at.ct);
    at.ct += 7;
  }
  return at;
}

}  // namespace pdfcodecs
