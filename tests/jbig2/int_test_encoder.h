// The encoder's side of the arithmetic integer procedures (ITU-T T.88 A.2, A.3) for the
// tests: IAx values and OOB, and IAID symbol numbers.
#ifndef PDFC_TESTS_JBIG2_INT_TEST_ENCODER_H
#define PDFC_TESTS_JBIG2_INT_TEST_ENCODER_H

#include <cstdint>
#include <vector>

#include "mq_test_encoder.h"

namespace pdfcodecs {
namespace test {

// One IAx procedure with its own contexts; PREV runs as in the decoder.
class IntTestEncoder {
 public:
  explicit IntTestEncoder(MqTestEncoder* mq) : mq_(mq) {}
  // `oob` codes the out-of-band value; otherwise negative and magnitude give the value.
  void Encode(bool negative, uint64_t magnitude, bool oob = false) {
    prev_ = 1;
    Bit(negative || oob);
    static const uint64_t kOffsets[] = {0, 4, 20, 84, 340, 4436};
    static const uint32_t kBits[] = {2, 4, 6, 8, 12, 32};
    size_t range = 0;
    while (range < 5 && magnitude >= kOffsets[range + 1]) ++range;
    if (oob) range = 0, magnitude = 0;
    for (size_t i = 0; i < range; ++i) Bit(1);
    if (range < 5) Bit(0);
    const uint64_t v = magnitude - kOffsets[range];
    for (uint32_t i = kBits[range]; i-- > 0;) Bit((v >> i) & 1);
  }
  void Value(int64_t v) { Encode(v < 0, static_cast<uint64_t>(v < 0 ? -v : v)); }
  void Oob() { Encode(true, 0, true); }

 private:
  void Bit(uint32_t b) {
    mq_->Encode(b, &contexts_[prev_]);
    prev_ = prev_ < 256 ? (prev_ << 1) | b : (((prev_ << 1) | b) & 511) | 256;
  }
  MqTestEncoder* mq_;
  uint8_t contexts_[512] = {};
  uint32_t prev_ = 1;
};

// IAID with 2^length contexts.
class IdTestEncoder {
 public:
  IdTestEncoder(MqTestEncoder* mq, uint32_t length)
      : mq_(mq), length_(length), contexts_(size_t{1} << length, 0) {}
  void Encode(uint32_t id) {
    uint32_t prev = 1;
    for (uint32_t i = length_; i-- > 0;) {
      const uint32_t b = (id >> i) & 1;
      mq_->Encode(b, &contexts_[prev]);
      prev = (prev << 1) | b;
    }
  }

 private:
  MqTestEncoder* mq_;
  uint32_t length_;
  std::vector<uint8_t> contexts_;
};

}  // namespace test
}  // namespace pdfcodecs

#endif
