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

// The value ranges of IAx (T.88 Table A.1), in the order their prefixes select them: value
// bits, and the first magnitude of the range.
struct Jbig2IntRange {
  uint32_t bits;
  uint32_t offset;
};
constexpr Jbig2IntRange kJbig2IntRanges[] = {{2, 0},  {4, 4},    {6, 20},
                                             {8, 84}, {12, 340}, {32, 4436}};
constexpr size_t kJbig2IntRangeCount = sizeof(kJbig2IntRanges) / sizeof(kJbig2IntRanges[0]);

// The next value of IAx's PREV after a 0 bit: nine bits, the top one kept once set. After a
// 1 bit it is the one above, so the two possible next contexts lie side by side.
constexpr uint32_t Jbig2IntPairBase(uint32_t prev) {
  return ((prev << 1) & 511) | (prev & 256);
}
// The next value of IAx's PREV after `bit`.
constexpr uint32_t Jbig2IntNextPrev(uint32_t prev, uint32_t bit) {
  return Jbig2IntPairBase(prev) | bit;
}

// Results of Jbig2IntDecoder::Decode.
constexpr int32_t kJbig2IntValue = 0;
constexpr int32_t kJbig2IntOob = 1;        // the out-of-band value
constexpr int32_t kJbig2IntTooLarge = -1;  // a magnitude beyond 32 bits: the data is broken

// One IAx procedure with its own 512 contexts. They are the decoder's wide contexts (Jbig2MqHeld):
// each bit's context follows from the bit before, so a lookup less on that chain counts.
class Jbig2IntDecoder {
 public:
  static constexpr size_t kContexts = 512;

  Jbig2IntDecoder();
  // kJbig2IntValue with `*value` set, kJbig2IntOob, or kJbig2IntTooLarge.
  int32_t Decode(Jbig2MqDecoder* mq, int32_t* value);

 private:
  alignas(8) uint32_t contexts_[kContexts];
};

// The 2^codeLength contexts of IAID, for its decoder and its encoder.
class Jbig2IdContexts {
 public:
  static constexpr uint32_t kMaxCodeLength = 31;

  // 0, or -1 for a code length above kMaxCodeLength or when the contexts cannot be had.
  int32_t Init(uint32_t codeLength);

 protected:
  std::unique_ptr<uint8_t, MKDeleter> contexts_;
  uint32_t codeLength_ = 0;
};

// IAID: symbol numbers of `codeLength` bits.
class Jbig2IdDecoder : public Jbig2IdContexts {
 public:
  // The symbol number (0 before a successful Init).
  uint32_t Decode(Jbig2MqDecoder* mq);
};

}  // namespace pdfcodecs

#endif
