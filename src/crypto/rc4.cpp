// AAC: the RC4 stream cipher. The permutation and both indices persist between calls.
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {

void AAC::Init(const void* key, uint32_t len) {
  for (uint32_t n = 0; n < 256; ++n) state_[n] = static_cast<unsigned char>(n);
  i_ = 0;
  j_ = 0;
  // With no key bytes the key block cannot be filled: the identity permutation stays.
  if (!key || len == 0) return;
  const auto* k = static_cast<const unsigned char*>(key);
  const uint32_t used = len < 256 ? len : 256;
  uint8_t mix = 0;
  for (uint32_t n = 0, at = 0; n < 256; ++n) {
    mix = static_cast<uint8_t>(mix + state_[n] + k[at]);
    const unsigned char t = state_[n];
    state_[n] = state_[mix];
    state_[mix] = t;
    if (++at == used) at = 0;
  }
}

void AAC::Process(const unsigned char* in, unsigned char* out, uint32_t len) {
  uint8_t i = i_, j = j_;
  unsigned char* s = state_;
  for (uint32_t n = 0; n < len; ++n) {
    i = static_cast<uint8_t>(i + 1);
    const unsigned char si = s[i];
    j = static_cast<uint8_t>(j + si);
    const unsigned char sj = s[j];
    s[i] = sj;
    s[j] = si;
    out[n] = in[n] ^ s[static_cast<uint8_t>(si + sj)];
  }
  i_ = i;
  j_ = j;
}

}  // namespace pdfcodecs
