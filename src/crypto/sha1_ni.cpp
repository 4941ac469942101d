// SHA-1 compression with the processor's SHA instructions; same results as the portable
// function, used when the processor has them.
#include "crypto/block_functions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <utility>

// Runs the 80 SHA-1 rounds as 20 groups of four on x86, and forwards to the portable function
// elsewhere. Sha1CompressNi() keeps the state in registers across blocks; for each block
// AllGroups() loads the message and expands Group() for 0 to 19, which does the rounds and
// prepares later message words in the same four registers. The caller must first check that the
// processor has these instructions.
#define PDFC_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

namespace pdfcodecs {
namespace {

// Four rounds of group g (rounds 4g..4g+3); m holds the message words in flight.
template <int G>
PDFC_SHA_TARGET void Group(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4]) {
  __m128i& cur = m[G % 4];
  if constexpr (G == 0) {
    e0 = _mm_add_epi32(e0, cur);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
  } else {
    // The two registers swap roles each group: one supplies E now, the other keeps the current
    // ABCD, from which the next group derives its E. Group 19 is odd, so its saved ABCD ends up in
    // e0, where Sha1CompressNi() expects it.
    __m128i& e = (G % 2) ? e1 : e0;
    __m128i& next = (G % 2) ? e0 : e1;
    e = _mm_sha1nexte_epu32(e, cur);
    next = abcd;
    // Last of three schedule steps. Words 16 to 19 start in group 1 (msg1), take the xor in group
    // 2 and are finished here in group 3, just before group 4 uses them.
    if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], cur);
    // G / 5 selects the round function and constant, which change every 20 rounds: group 7, rounds
    // 28 to 31, gives 1.
    abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
  }
  if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], cur);
  if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], cur);
}

template <int... G>
PDFC_SHA_TARGET void AllGroups(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4],
                               const unsigned char* data, std::integer_sequence<int, G...>) {
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
  for (int i = 0; i < 4; ++i)
    m[i] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), reverse);
  (Group<G>(abcd, e0, e1, m), ...);
}

}  // namespace

__attribute__((target("sha,sse4.1,ssse3"))) void Sha1CompressNi(uint32_t state[5],
                                                                const unsigned char* data,
                                                                size_t blocks) {
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  // E sits in the top lane. The other lanes must be zero because group 0 adds four message words
  // across the whole register.
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks; --blocks, data += 64) {
    const __m128i abcdSave = abcd;
    const __m128i eSave = e0;
    __m128i e1;
    __m128i m[4];
    AllGroups(abcd, e0, e1, m, data, std::make_integer_sequence<int, 20>());
    // Rotates the A saved before the last group into the final E and adds the block's starting E.
    e0 = _mm_sha1nexte_epu32(e0, eSave);
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

}  // namespace pdfcodecs

#else

namespace pdfcodecs {

void Sha1CompressNi(uint32_t state[5], const unsigned char* data, size_t blocks) {
  Sha1CompressPortable(state, data, blocks);
}

}  // namespace pdfcodecs

#endif
