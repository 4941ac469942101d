// The arithmetic integer encoders of JBIG2, the inverses of the decoders in int_decoder.h:
// IAx for the signed values (and OOB) of symbol dictionaries and text regions, IAID for
// symbol numbers.
#ifndef PDFC_JBIG2_INT_ENCODER_H
#define PDFC_JBIG2_INT_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/int_decoder.h"
#include "jbig2/mq_encoder.h"

namespace pdfcodecs {

// One IAx procedure with its own 512 contexts.
class Jbig2IntEncoder {
 public:
  // Any 32-bit value: the sign bit, the prefix of the smallest range that holds the
  // magnitude, then the magnitude's offset in that range.
  void Encode(Jbig2MqEncoder* mq, int32_t value);
  // The out-of-band value: sign 1, magnitude 0.
  void EncodeOob(Jbig2MqEncoder* mq);

 private:
  void EncodeMagnitude(Jbig2MqEncoder* mq, uint32_t negative, uint64_t magnitude);

  uint8_t contexts_[Jbig2IntDecoder::kContexts] = {};
};

// IAID: symbol numbers of `codeLength` bits.
class Jbig2IdEncoder : public Jbig2IdContexts {
 public:
  // The low codeLength bits of `id`, most significant first (nothing before Init).
  void Encode(Jbig2MqEncoder* mq, uint32_t id);
};

}  // namespace pdfcodecs

#endif
