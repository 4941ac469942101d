// The SHA-512 round and message-schedule step, written once for the portable compression
// and for the one whose schedule runs in vector registers. Everything is forced inline so
// that, fully unrolled, the working variables and the 16-word schedule ring live in
// registers with constant indices.
#ifndef PDFC_CRYPTO_SHA512_ROUNDS_H
#define PDFC_CRYPTO_SHA512_ROUNDS_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/byte_order.h"

#define PDFC_SHA512_INLINE __attribute__((always_inline)) inline

namespace pdfcodecs {
namespace sha512 {

PDFC_SHA512_INLINE uint64_t BigSigma0(uint64_t x) {
  return Rotr64(x, 28) ^ Rotr64(x, 34) ^ Rotr64(x, 39);
}
PDFC_SHA512_INLINE uint64_t BigSigma1(uint64_t x) {
  return Rotr64(x, 14) ^ Rotr64(x, 18) ^ Rotr64(x, 41);
}
PDFC_SHA512_INLINE uint64_t SmallSigma0(uint64_t x) {
  return Rotr64(x, 1) ^ Rotr64(x, 8) ^ (x >> 7);
}
PDFC_SHA512_INLINE uint64_t SmallSigma1(uint64_t x) {
  return Rotr64(x, 19) ^ Rotr64(x, 61) ^ (x >> 6);
}

// Round T. Instead of shifting a..h along, the roles move one place through v each round:
// round T finds a at v[-T mod 8], b at v[1-T mod 8], and so on. `kw` is K[T] + W[T].
// Maj is written so that its a ^ b is the next round's b ^ c, which the compiler reuses.
template <int T>
PDFC_SHA512_INLINE void Round(uint64_t (&v)[8], uint64_t kw) {
  const uint64_t a = v[(0 - T) & 7], b = v[(1 - T) & 7], c = v[(2 - T) & 7];
  const uint64_t e = v[(4 - T) & 7], f = v[(5 - T) & 7], g = v[(6 - T) & 7];
  uint64_t& d = v[(3 - T) & 7];
  uint64_t& h = v[(7 - T) & 7];
  h += BigSigma1(e) + (((f ^ g) & e) ^ g) + kw;
  d += h;
  h += BigSigma0(a) + (((a ^ b) & (b ^ c)) ^ b);
}

// W[T] in a ring of 16 words: the first sixteen are the block's, each later one replaces
// the word sixteen places back.
template <int T>
PDFC_SHA512_INLINE uint64_t ScheduleWord(uint64_t (&w)[16]) {
  if constexpr (T >= 16)
    w[T & 15] += SmallSigma1(w[(T - 2) & 15]) + w[(T - 7) & 15] + SmallSigma0(w[(T - 15) & 15]);
  return w[T & 15];
}

PDFC_SHA512_INLINE void AddInto(uint64_t state[8], const uint64_t (&v)[8]) {
  for (int32_t n = 0; n < 8; ++n) state[n] += v[n];
}

}  // namespace sha512
}  // namespace pdfcodecs

#endif
