// SHA-256 compression with the processor's SHA instructions; same results as the portable
// functions, used when the processor has them.
#include "crypto/block_functions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <utility>

#include "crypto/sha256_constants.h"

// Runs the 64 SHA-256 rounds as 16 groups of four on x86, and forwards to the portable functions
// elsewhere. LoadState() rearranges the state for the instructions, Block() loads one block and
// expands Group() for 0 to 15, and StoreState() restores the normal order. The two entry points
// differ in their input: message bytes, which need swapping, or one block of ready word values.
// The caller must first check that the processor has these instructions.
#define PDFC_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

namespace pdfcodecs {
namespace {

// Rounds 4g..4g+3; m holds the message words in flight.
template <int G>
PDFC_SHA_TARGET void Group(__m128i& state0, __m128i& state1, __m128i (&m)[4]) {
  __m128i& cur = m[G % 4];
  __m128i msg = _mm_add_epi32(
      cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G)));
  // Two rounds: the result is the new ABEF, while the old ABEF in state0 now serves as CDGH. The
  // second call below swaps the roles back, so each group ends with them as they began.
  state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
  if constexpr (G >= 3 && G <= 14) {
    __m128i& next = m[(G + 1) % 4];
    // Adds the words seven places back. In group 3, which makes words 16 to 19, this picks words 9
    // to 12 out of two neighbouring registers.
    next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(G + 3) % 4], 4));
    next = _mm_sha256msg2_epu32(next, cur);
  }
  // The round instruction reads only the low two lanes, so the upper two sums are moved down for
  // the second pair of rounds.
  msg = _mm_shuffle_epi32(msg, 0x0e);
  state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
  // Starts the schedule words due three groups later by overwriting the previous four. It must
  // follow the alignr step above, which still reads them unchanged.
  if constexpr (G >= 1 && G <= 12) m[(G + 3) % 4] = _mm_sha256msg1_epu32(m[(G + 3) % 4], cur);
}

template <bool kMessageBytes, int... G>
PDFC_SHA_TARGET void Block(__m128i& state0, __m128i& state1, const void* data,
                           std::integer_sequence<int, G...>) {
  // Reverses the bytes within each 32-bit word and keeps the order of the words.
  const __m128i swapWords = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const __m128i save0 = state0;
  const __m128i save1 = state1;
  __m128i m[4];
  for (int i = 0; i < 4; ++i) {
    m[i] = _mm_loadu_si128(static_cast<const __m128i*>(data) + i);
    if (kMessageBytes) m[i] = _mm_shuffle_epi8(m[i], swapWords);
  }
  (Group<G>(state0, state1, m), ...);
  // Adds the state from before the block, as each compression must.
  state0 = _mm_add_epi32(state0, save0);
  state1 = _mm_add_epi32(state1, save1);
}

// The state as the instructions want it: ABEF and CDGH.
PDFC_SHA_TARGET void LoadState(const uint32_t state[8], __m128i& state0, __m128i& state1) {
  const __m128i dcba =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
  const __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
  // Joins the upper half of efgh to the lower half of dcba, which puts A in the top lane and F in
  // the lowest.
  state0 = _mm_alignr_epi8(dcba, efgh, 8);
  state1 = _mm_blend_epi16(efgh, dcba, 0xf0);
}

// Undoes LoadState(): the first store writes a to d, the second e to h.
PDFC_SHA_TARGET void StoreState(uint32_t state[8], __m128i state0, __m128i state1) {
  const __m128i feba = _mm_shuffle_epi32(state0, 0x1b);
  state1 = _mm_shuffle_epi32(state1, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, state1, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(state1, feba, 8));
}

}  // namespace

__attribute__((target("sha,sse4.1,ssse3"))) void Sha256CompressNi(uint32_t state[8],
                                                                  const unsigned char* data,
                                                                  size_t blocks) {
  // The state stays in this layout between blocks and is converted only once at each end.
  __m128i state0, state1;
  LoadState(state, state0, state1);
  for (; blocks; --blocks, data += 64)
    Block<true>(state0, state1, data, std::make_integer_sequence<int, 16>());
  StoreState(state, state0, state1);
}

__attribute__((target("sha,sse4.1,ssse3"))) void Sha256CompressWordsNi(uint32_t state[8],
                                                                       const uint32_t words[16]) {
  __m128i state0, state1;
  LoadState(state, state0, state1);
  Block<false>(state0, state1, words, std::make_integer_sequence<int, 16>());
  StoreState(state, state0, state1);
}

}  // namespace pdfcodecs

#else

namespace pdfcodecs {

void Sha256CompressNi(uint32_t state[8], const unsigned char* data, size_t blocks) {
  Sha256CompressPortable(state, data, blocks);
}

void Sha256CompressWordsNi(uint32_t state[8], const uint32_t words[16]) {
  Sha256CompressWordsPortable(state, words);
}

}  // namespace pdfcodecs

#endif
