// The codec's one code writer, inline: the encoder calls it for every code. A code longer
// than a word is written as its leading zeros, then the word; a short write pends.
#ifndef PDFC_FAX_PUT_CODE_H
#define PDFC_FAX_PUT_CODE_H

#include "fax/bit_words.h"
#include "fax/ccitt_internals.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

constexpr uint32_t kBitsPerWord = 32;

inline uint32_t CCITTInternals::PutCode(Codec& c, uint32_t value, uint32_t count) {
  uint32_t written = 0;
  if (count > kBitsPerWord) {
    const uint32_t zeros = count - kBitsPerWord;
    written = c.destination.WriteMultiBits(0, zeros);
    if (written == zeros) written += c.destination.WriteBits(value, kBitsPerWord);
  } else if (count && WordAhead(c.destination)) {
    WriteBitsInWord(c.destination, value, count);
    return 0;
  } else {
    const uint32_t mask = count == kBitsPerWord ? ~0u : (1u << count) - 1;
    written = c.destination.WriteBits(value & mask, count);
  }
  if (written == count) return 0;
  c.SetCommandContinue(kCommWriteBits, count - written, value);
  return Codec::kDestinationFull;
}

}  // namespace pdfcodecs

#endif
