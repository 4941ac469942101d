// AES blocks with the processor's AES instructions, from AAE's round keys (big-endian word
// values, so each 16-byte key is byte-swapped per word on loading). Eight blocks are kept
// in flight wherever the mode allows it.
#include "crypto/block_functions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Runs the AES blocks that AAE hands over in bulk, on x86 processors. Each exported function first
// turns the key words into registers with LoadKeys(); all but CBC encryption, which is serial,
// then take groups of eight blocks through the lane helpers and finish the rest one by one. The
// target attribute enables the instructions for these functions alone, so a caller has to check
// the processor first. Helpers carry the same target because they are inlined into functions that
// have it.
#define PDFC_AES_TARGET __attribute__((target("aes,ssse3")))
#define PDFC_AES_INLINE __attribute__((target("aes,ssse3"), always_inline)) inline

namespace pdfcodecs {
namespace {

constexpr size_t kLanes = 8;

// Room for the 15 keys of 14 rounds; with fewer rounds the tail stays unset, so nothing may read
// past key[rounds].
struct RoundKeys {
  __m128i key[15];
};

PDFC_AES_INLINE RoundKeys LoadKeys(const uint32_t* rk, int32_t rounds) {
  // Reverses the bytes of each word: 0x00010203 lies in memory as 03 02 01 00 and comes out as 00
  // 01 02 03, the order the instructions expect.
  const __m128i swapWords = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  RoundKeys keys;
  for (int32_t r = 0; r <= rounds; ++r)
    keys.key[r] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)), swapWords);
  return keys;
}

PDFC_AES_INLINE __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

PDFC_AES_INLINE void Store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

PDFC_AES_INLINE __m128i EncryptOne(const RoundKeys& k, int32_t rounds, __m128i x) {
  x = _mm_xor_si128(x, k.key[0]);
  for (int32_t r = 1; r < rounds; ++r) x = _mm_aesenc_si128(x, k.key[r]);
  return _mm_aesenclast_si128(x, k.key[rounds]);
}

// The aesdec instruction applies InvMixColumns before it adds the key, so it needs the middle keys
// already passed through InvMixColumns, as in drk_.
PDFC_AES_INLINE __m128i DecryptOne(const RoundKeys& k, int32_t rounds, __m128i x) {
  x = _mm_xor_si128(x, k.key[0]);
  for (int32_t r = 1; r < rounds; ++r) x = _mm_aesdec_si128(x, k.key[r]);
  return _mm_aesdeclast_si128(x, k.key[rounds]);
}

// The lanes are unrolled so that they stay in registers and overlap in the pipeline.
#define PDFC_EACH_LANE(n) _Pragma("GCC unroll 8") for (size_t n = 0; n < kLanes; ++n)

// Rounds outside, lanes inside: the blocks do not depend on each other, so one can start its round
// while another's is still under way.
PDFC_AES_INLINE void EncryptLanes(const RoundKeys& k, int32_t rounds, __m128i (&x)[kLanes]) {
  PDFC_EACH_LANE(n) x[n] = _mm_xor_si128(x[n], k.key[0]);
  for (int32_t r = 1; r < rounds; ++r) {
    const __m128i key = k.key[r];
    PDFC_EACH_LANE(n) x[n] = _mm_aesenc_si128(x[n], key);
  }
  PDFC_EACH_LANE(n) x[n] = _mm_aesenclast_si128(x[n], k.key[rounds]);
}

PDFC_AES_INLINE void DecryptLanes(const RoundKeys& k, int32_t rounds, __m128i (&x)[kLanes]) {
  PDFC_EACH_LANE(n) x[n] = _mm_xor_si128(x[n], k.key[0]);
  for (int32_t r = 1; r < rounds; ++r) {
    const __m128i key = k.key[r];
    PDFC_EACH_LANE(n) x[n] = _mm_aesdec_si128(x[n], key);
  }
  PDFC_EACH_LANE(n) x[n] = _mm_aesdeclast_si128(x[n], k.key[rounds]);
}

}  // namespace

// 20 blocks make two groups of eight and four single ones. A group is loaded in full before any of
// it is stored, so `out` may equal `in`.
PDFC_AES_TARGET void AesNiEncryptBlocks(const uint32_t* rk, int32_t rounds, const unsigned char* in,
                                        unsigned char* out, size_t blocks) {
  const RoundKeys k = LoadKeys(rk, rounds);
  for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    __m128i x[kLanes];
    PDFC_EACH_LANE(n) x[n] = Load(in + 16 * n);
    EncryptLanes(k, rounds, x);
    PDFC_EACH_LANE(n) Store(out + 16 * n, x[n]);
  }
  for (; blocks; --blocks, in += 16, out += 16) Store(out, EncryptOne(k, rounds, Load(in)));
}

PDFC_AES_TARGET void AesNiDecryptBlocks(const uint32_t* rk, int32_t rounds, const unsigned char* in,
                                        unsigned char* out, size_t blocks) {
  const RoundKeys k = LoadKeys(rk, rounds);
  for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    __m128i x[kLanes];
    PDFC_EACH_LANE(n) x[n] = Load(in + 16 * n);
    DecryptLanes(k, rounds, x);
    PDFC_EACH_LANE(n) Store(out + 16 * n, x[n]);
  }
  for (; blocks; --blocks, in += 16, out += 16) Store(out, DecryptOne(k, rounds, Load(in)));
}

// No lanes here: each block is XORed with the ciphertext before it, which has to be finished
// first.
PDFC_AES_TARGET void AesNiCbcEncrypt(const uint32_t* rk, int32_t rounds, unsigned char iv[16],
                                     const unsigned char* in, unsigned char* out, size_t blocks) {
  const RoundKeys k = LoadKeys(rk, rounds);
  __m128i chain = Load(iv);
  for (; blocks; --blocks, in += 16, out += 16) {
    chain = EncryptOne(k, rounds, _mm_xor_si128(Load(in), chain));
    Store(out, chain);
  }
  // The last ciphertext block goes back to the caller, to continue the chain.
  Store(iv, chain);
}

PDFC_AES_TARGET void AesNiCbcDecrypt(const uint32_t* rk, int32_t rounds, unsigned char iv[16],
                                     const unsigned char* in, unsigned char* out, size_t blocks) {
  const RoundKeys k = LoadKeys(rk, rounds);
  __m128i chain = Load(iv);
  for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    // The ciphertext is kept aside, since in-place output overwrites blocks that the XOR and the
    // next chain value still need.
    __m128i cipher[kLanes], x[kLanes];
    PDFC_EACH_LANE(n) x[n] = cipher[n] = Load(in + 16 * n);
    DecryptLanes(k, rounds, x);
    // Block 0 pairs with the chain value from before the group, blocks 1 to 7 with the ciphertext
    // just before each.
    Store(out, _mm_xor_si128(x[0], chain));
    _Pragma("GCC unroll 8") for (size_t n = 1; n < kLanes; ++n)
        Store(out + 16 * n, _mm_xor_si128(x[n], cipher[n - 1]));
    chain = cipher[kLanes - 1];
  }
  for (; blocks; --blocks, in += 16, out += 16) {
    const __m128i cipher = Load(in);
    Store(out, _mm_xor_si128(DecryptOne(k, rounds, cipher), chain));
    chain = cipher;
  }
  Store(iv, chain);
}

}  // namespace pdfcodecs

#else

#include "pdfcodecs/crypto.h"

namespace pdfcodecs {

// Never chosen here: the processor check answers no.
void AesNiEncryptBlocks(const uint32_t*, int32_t, const unsigned char*, unsigned char*, size_t) {}
// Empty bodies satisfy the calls in AAE, which are compiled for every processor.
void AesNiDecryptBlocks(const uint32_t*, int32_t, const unsigned char*, unsigned char*, size_t) {}
void AesNiCbcEncrypt(const uint32_t*, int32_t, unsigned char*, const unsigned char*, unsigned char*,
                     size_t) {}
void AesNiCbcDecrypt(const uint32_t*, int32_t, unsigned char*, const unsigned char*, unsigned char*,
                     size_t) {}

}  // namespace pdfcodecs

#endif
