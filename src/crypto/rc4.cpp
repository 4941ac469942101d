// AAC: the RC4 stream cipher. The permutation and both indices persist between calls.
#include <cstring>
#include <utility>

#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

inline void XorWord(const unsigned char* in, unsigned char* out, uint64_t key) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  key = __builtin_bswap64(key);  // the first key byte goes with the first message byte
#endif
  uint64_t word;
  std::memcpy(&word, in, 8);
  word ^= key;
  std::memcpy(out, &word, 8);
}

// One step of the key stream exactly as defined: swaps and returns the next key byte.
// Indices are bytes on the short path, masked words on the long one.
template <class Entry, class Index>
inline uint8_t NextKeyByte(Entry* s, Index& i, Index& j) {
  i = static_cast<uint8_t>(i + 1);
  const Entry si = s[i];
  j = static_cast<uint8_t>(j + si);
  const Entry sj = s[j];
  s[i] = sj;
  s[j] = si;
  return static_cast<uint8_t>(s[static_cast<uint8_t>(si + sj)]);
}

// Eight key bytes at a time, applied with one word XOR.
template <class Entry, class Index>
inline void ProcessBytewise(Entry* s, Index& i, Index& j, const unsigned char* in,
                            unsigned char* out, uint32_t len) {
  uint32_t n = 0;
  for (; n + 8 <= len; n += 8) {
    uint64_t key = 0;
    for (int32_t k = 0; k < 8; ++k) key |= static_cast<uint64_t>(NextKeyByte(s, i, j)) << (8 * k);
    XorWord(in + n, out + n, key);
  }
  for (; n < len; ++n) out[n] = in[n] ^ NextKeyByte(s, i, j);
}

// Long messages run in groups of eight steps whose slots i + 1 .. i + 8 do not wrap, so
// they are fixed offsets from one pointer. What limits RC4 is the chain j += S[i]: if
// S[i + 1] is read after the previous step's store to S[j], the processor either waits for
// that store's address or, guessing wrong, starts over. So each step reads the next slot
// before its own two stores, and keeps j unmasked (one add on the chain). The early read
// is stale exactly when this step's j is that slot; the step reports it and the rest of
// the group then runs step by step. The branch is rarely taken (1 in 256) and costs the
// chain nothing when it is not.
constexpr uint32_t kGroup = 8;
// A group starting after slot i reads up to slot i + 9.
constexpr uint32_t kLastGroupStart = 255 - (kGroup + 1);

template <int32_t K>
__attribute__((always_inline)) inline bool GroupStep(uint32_t* s, uint32_t* p, uint32_t start,
                                                     uint32_t& j, uint32_t& si, uint64_t& key) {
  j += si;
  const uint32_t jm = j & 255;
  const uint32_t sj = s[jm];
  const uint32_t next = p[K + 2];
  p[K + 1] = sj;
  s[jm] = si;
  key |= static_cast<uint64_t>(static_cast<uint8_t>(s[(si + sj) & 255])) << (8 * K);
  si = next;
  return jm == start + K + 2;
}

// Runs the steps in order and stops after the first whose read-ahead went stale; returns
// how many steps ran then, or 0 when all eight did with fresh reads.
template <int32_t... K>
inline uint32_t FreshSteps(uint32_t* s, uint32_t i, uint32_t& j, uint32_t& si, uint64_t& key,
                           std::integer_sequence<int32_t, K...>) {
  uint32_t done = 0;
  (void)((GroupStep<K>(s, s + i, i, j, si, key) ? (done = K + 1, false) : true) && ...);
  return done;
}

// Eight key bytes for the group after slot i. `si` holds S[i + 1] on entry and S[i + 9]
// on return.
inline uint64_t GroupKey(uint32_t* s, uint32_t i, uint32_t& j, uint32_t& si) {
  uint64_t key = 0;
  const uint32_t done = FreshSteps(
      s, i, j, si, key, std::make_integer_sequence<int32_t, static_cast<int32_t>(kGroup)>());
  if (done == 0) return key;
  j &= 255;
  for (uint32_t at = i + done, k = done; k < kGroup; ++k)
    key |= static_cast<uint64_t>(NextKeyByte(s, at, j)) << (8 * k);
  si = s[i + kGroup + 1];
  return key;
}

void ProcessGrouped(uint32_t* s, uint32_t& i, uint32_t& j, const unsigned char* in,
                    unsigned char* out, uint32_t len) {
  while (len >= kGroup) {
    if (i > kLastGroupStart) {  // the slots wrap within the next eight steps
      ProcessBytewise(s, i, j, in, out, kGroup);
      in += kGroup;
      out += kGroup;
      len -= kGroup;
      continue;
    }
    uint32_t groups = (kLastGroupStart - i) / kGroup + 1;
    if (groups > len / kGroup) groups = len / kGroup;
    len -= groups * kGroup;
    uint32_t si = s[i + 1];
    for (; groups; --groups, i += kGroup, in += kGroup, out += kGroup)
      XorWord(in, out, GroupKey(s, i, j, si));
    j &= 255;
  }
  ProcessBytewise(s, i, j, in, out, len);
}

// From this length on, the message runs over a copy of the permutation widened to 32-bit
// entries, which the processor updates faster than bytes; it is narrowed back at the end.
constexpr uint32_t kWideFrom = 64;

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
  if (len < kWideFrom) {
    uint8_t i = i_, j = j_;
    ProcessBytewise(state_, i, j, in, out, len);
    i_ = i;
    j_ = j;
    return;
  }
  uint32_t wide[256];
  for (uint32_t n = 0; n < 256; ++n) wide[n] = state_[n];
  uint32_t i = i_, j = j_;
  ProcessGrouped(wide, i, j, in, out, len);
  for (uint32_t n = 0; n < 256; ++n) state_[n] = static_cast<unsigned char>(wide[n]);
  i_ = static_cast<uint8_t>(i);
  j_ = static_cast<uint8_t>(j);
}

}  // namespace pdfcodecs
