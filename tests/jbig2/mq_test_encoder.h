// The library's MQ encoder with its bytes handed back as a vector, for tests that make
// arithmetic-coded data for the decoders and for jbig2dec.
#ifndef PDFC_TESTS_JBIG2_MQ_TEST_ENCODER_H
#define PDFC_TESTS_JBIG2_MQ_TEST_ENCODER_H

#include <cstdint>
#include <vector>

#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/mq_encoder.h"

namespace pdfcodecs {
namespace test {

class MqTestEncoder {
 public:
  MqTestEncoder() { mq_.Init(&out_); }
  MqTestEncoder(const MqTestEncoder&) = delete;
  MqTestEncoder& operator=(const MqTestEncoder&) = delete;

  void Encode(uint32_t bit, uint8_t* cx) { mq_.Encode(bit, cx); }

  // FLUSH and the 0xFF 0xAC marker; the coded bytes.
  std::vector<uint8_t> Finish() {
    mq_.Flush();
    return std::vector<uint8_t>(out_.data(), out_.data() + out_.size());
  }

 private:
  Jbig2OutBuffer out_;
  Jbig2MqEncoder mq_;
};

}  // namespace test
}  // namespace pdfcodecs

#endif
