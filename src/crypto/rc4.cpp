// AAC: the RC4 stream cipher. The permutation and both indices persist between calls.
#include <cstring>

#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// One step of the key stream: swaps and returns the next key byte.
template <class Entry>
inline uint8_t NextKeyByte(Entry* s, uint8_t& i, uint8_t& j) {
  i = static_cast<uint8_t>(i + 1);
  const Entry si = s[i];
  j = static_cast<uint8_t>(j + si);
  const Entry sj = s[j];
  s[i] = sj;
  s[j] = si;
  return static_cast<uint8_t>(s[static_cast<uint8_t>(si + sj)]);
}

template <class Entry>
void ProcessWith(Entry* s, uint8_t& i, uint8_t& j, const unsigned char* in, unsigned char* out,
                 uint32_t len) {
  uint32_t n = 0;
  // Eight key bytes at a time, applied with one word XOR.
  for (; n + 8 <= len; n += 8) {
    uint64_t key = 0;
    for (int32_t k = 0; k < 8; ++k) key |= static_cast<uint64_t>(NextKeyByte(s, i, j)) << (8 * k);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    key = __builtin_bswap64(key);  // the first key byte goes with the first message byte
#endif
    uint64_t word;
    std::memcpy(&word, in + n, 8);
    word ^= key;
    std::memcpy(out + n, &word, 8);
  }
  for (; n < len; ++n) out[n] = in[n] ^ NextKeyByte(s, i, j);
}

// Long messages run over a copy of the permutation widened to 32-bit entries, which the
// processor updates faster than bytes; it is narrowed back at the end.
constexpr uint32_t kWideFrom = 512;

}  // namespace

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
  if (len >= kWideFrom) {
    uint32_t wide[256];
    for (uint32_t n = 0; n < 256; ++n) wide[n] = state_[n];
    ProcessWith(wide, i, j, in, out, len);
    for (uint32_t n = 0; n < 256; ++n) state_[n] = static_cast<unsigned char>(wide[n]);
  } else {
    ProcessWith(state_, i, j, in, out, len);
  }
  i_ = i;
  j_ = j;
}

}  // namespace pdfcodecs
