/*
 * Sets up the adaptive contexts of the two integer decoders and runs their inline decoding on a
 * local copy of the MQ decoder, which is written back once the value is complete.
 */
#include "jbig2/int_decoder.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {

Jbig2IntDecoder::Jbig2IntDecoder() {
  std::fill(contexts_, contexts_ + kContexts, Jbig2MqHeld(0));
}

int32_t Jbig2IntDecoder::Decode(Jbig2MqDecoder* mq, int32_t* value) {
  Jbig2MqDecoder d = *mq;
  const int32_t r = DecodeLocal(&d, value);
  *mq = d;
  return r;
}

int32_t Jbig2IdContexts::Init(uint32_t codeLength) {
  // Emptied before the checks, so a failed Init leaves no contexts and DecodeLocal then returns 0.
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
  Jbig2MqDecoder d = *mq;
  const uint32_t id = DecodeLocal(&d);
  *mq = d;
  return id;
}

}  // namespace pdfcodecs
