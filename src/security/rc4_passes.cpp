/*
 * Runs RC4 over `data` in place, once below revision 3 and kRc4PassesR3 times from there on, with
 * the pass number XORed into each key byte.
 */
#include "pdfcodecs/crypto.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {

void Rc4Passes(const unsigned char* key, uint32_t keyLen, uint32_t R, PassOrder order,
               unsigned char* data, uint32_t len) {
  const uint32_t passes = R >= kRevision3 ? kRc4PassesR3 : 1;
  unsigned char passKey[kMaxFileKeyLen];
  AAC rc4;
  for (uint32_t n = 0; n < passes; ++n) {
    // kDown counts from passes - 1 to 0.
    const uint32_t pass = order == PassOrder::kUp ? n : passes - 1 - n;
    for (uint32_t k = 0; k < keyLen; ++k) passKey[k] = static_cast<unsigned char>(key[k] ^ pass);
    rc4.Init(passKey, keyLen);
    rc4.Process(data, data, len);
  }
}

}  // namespace pdfcodecs
