// The arithmetic integer decoding procedures of JBIG2 (ITU-T T.88 Annex A): IAx for the
// signed values of text regions and symbol dictionaries, IAID for symbol numbers.
#ifndef PDFC_JBIG2_INT_DECODER_H
#define PDFC_JBIG2_INT_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/owned.h"
#include "jbig2/mq_decoder.h"

namespace pdfcodecs {

// Results of Jbig2IntDecoder::Decode.
constexpr int32_t kJbig2IntValue = 0;
constexpr int32_t kJbig2IntOob = 1;        // the out-of-band value
constexpr int32_t kJbig2IntTooLarge = -1;  // a magnitude beyond 32 bits: the data is broken

// One IAx procedure with its own 512 contexts. They are wide contexts (Jbig2MqWide): each
// bit's context follows from the bit before, so a lookup less on that chain counts.
class Jbig2IntDecoder {
 public:
  static constexpr size_t kContexts = 512;

  Jbig2IntDecoder();
  // kJbig2IntValue with `*value` set, kJbig2IntOob, or kJbig2IntTooLarge.
  int32_t Decode(Jbig2MqDecoder* mq, int32_t* value);

 private:
  uint32_t contexts_[kContexts];
};

// IAID: symbol numbers of `codeLength` bits, with 2^codeLength contexts.
class Jbig2IdDecoder {
 public:
  static constexpr uint32_t kMaxCodeLength = 31;

  // 0, or -1 for a code length above kMaxCodeLength or when the contexts cannot be had.
  int32_t Init(uint32_t codeLength);
  // The symbol number (0 before a successful Init).
  uint32_t Decode(Jbig2MqDecoder* mq);

 private:
  std::unique_ptr<uint8_t, MKDeleter> contexts_;
  uint32_t codeLength_ = 0;
};

}  // namespace pdfcodecs

#endif
