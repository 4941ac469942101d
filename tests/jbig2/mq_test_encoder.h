// A small MQ encoder (ITU-T T.88 Annex E, software conventions) for the tests: it makes
// arithmetic-coded data for the decoders and for jbig2dec.
#ifndef PDFC_TESTS_JBIG2_MQ_TEST_ENCODER_H
#define PDFC_TESTS_JBIG2_MQ_TEST_ENCODER_H

#include <cstdint>
#include <vector>

#include "jbig2/mq_table.h"

namespace pdfcodecs {
namespace test {

class MqTestEncoder {
 public:
  void Encode(uint32_t bit, uint8_t* cx) {
    const Jbig2MqState& s = kJbig2MqTable[*cx & kJbig2MqRowMask];
    const uint32_t mps = *cx >> 7;
    a_ -= s.qe;
    if (bit == mps) {  // CODEMPS
      if ((a_ & 0x8000) == 0) {
        if (a_ < s.qe)
          a_ = s.qe;
        else
          c_ += s.qe;
        *cx ^= s.nmpsXor;
        Renormalize();
      } else {
        c_ += s.qe;
      }
    } else {  // CODELPS
      if (a_ < s.qe)
        c_ += s.qe;
      else
        a_ = s.qe;
      *cx ^= s.nlpsXor;
      Renormalize();
    }
  }

  // FLUSH and the 0xFF 0xAC marker; the coded bytes.
  std::vector<uint8_t> Finish() {
    const uint32_t temp = c_ + a_;  // SETBITS
    c_ |= 0xFFFF;
    if (c_ >= temp) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
    std::vector<uint8_t> out(bytes_.begin() + 1, bytes_.end());  // the first is the dummy
    if (out.empty() || out.back() != 0xFF) out.push_back(0xFF);
    out.push_back(0xAC);
    return out;
  }

 private:
  void Renormalize() {
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while ((a_ & 0x8000) == 0);
  }
  void ByteOut() {
    if (bytes_.back() == 0xFF) {
      Raw();
    } else if (c_ < 0x8000000) {
      Plain();
    } else {
      ++bytes_.back();
      if (bytes_.back() == 0xFF) {
        c_ &= 0x7FFFFFF;
        Raw();
      } else {
        Plain();
      }
    }
  }
  void Raw() {
    bytes_.push_back(static_cast<uint8_t>(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  }
  void Plain() {
    bytes_.push_back(static_cast<uint8_t>(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  uint32_t ct_ = 12;
  std::vector<uint8_t> bytes_{0};
};

}  // namespace test
}  // namespace pdfcodecs

#endif
