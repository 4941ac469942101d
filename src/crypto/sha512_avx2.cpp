// SHA-512 compression with the message schedule in AVX2 registers, used when the processor
// has AVX2 and BMI2. Two blocks go side by side, one per 128-bit lane, two schedule words
// per lane at a time; K + W is kept in a small table that the scalar rounds read. The
// schedule of the first block is worked in among its rounds, which keep the integer units
// busy while the vector units compute. Same results as the portable functions.
#include "crypto/block_functions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "crypto/sha512_constants.h"
#include "crypto/sha512_rounds.h"

#define PDFC_AVX2_INLINE __attribute__((target("avx2,bmi2"), always_inline)) inline
#define PDFC_AVX2_FUNCTION __attribute__((target("avx2,bmi2")))

namespace pdfcodecs {
namespace {

// K + W for one pair of blocks: entry [t / 2] holds words t and t + 1 (t even) of the
// first block, then the same two of the second.
using PairSchedule = uint64_t[40][4];

template <int N>
PDFC_AVX2_INLINE __m256i Rotr(__m256i x) {
  return _mm256_xor_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}

// Rotating by 8 is a byte shuffle, one instruction instead of three.
PDFC_AVX2_INLINE __m256i Rotr8(__m256i x) {
  const __m256i bytes = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2,
                                         3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
  return _mm256_shuffle_epi8(x, bytes);
}

PDFC_AVX2_INLINE __m256i SmallSigma0(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr<1>(x), Rotr8(x)), _mm256_srli_epi64(x, 7));
}

PDFC_AVX2_INLINE __m256i SmallSigma1(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr<19>(x), Rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

PDFC_AVX2_INLINE void StoreWithConstants(PairSchedule& wk, int32_t at, __m256i w) {
  const __m256i k = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kSha512RoundConstants + 2 * at)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(wk[at]), _mm256_add_epi64(w, k));
}

// Words 2k and 2k + 1 of both blocks, turned into word values when they are message bytes.
template <bool kMessageBytes>
PDFC_AVX2_INLINE __m256i LoadWords(const unsigned char* first, const unsigned char* second,
                                   int32_t k) {
  const __m256i x = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * k)), 1);
  if constexpr (!kMessageBytes) return x;
  const __m256i swap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
                                        5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  return _mm256_shuffle_epi8(x, swap);
}

// Words 16 + 2S and 17 + 2S of both blocks; x is a ring of eight word pairs.
template <int S>
PDFC_AVX2_INLINE void ScheduleStep(__m256i (&x)[8], PairSchedule& wk) {
  __m256i& w16 = x[S & 7];
  const __m256i w15 = _mm256_alignr_epi8(x[(S + 1) & 7], w16, 8);
  const __m256i w7 = _mm256_alignr_epi8(x[(S + 5) & 7], x[(S + 4) & 7], 8);
  const __m256i w2 = x[(S + 7) & 7];
  w16 = _mm256_add_epi64(_mm256_add_epi64(w16, SmallSigma0(w15)),
                         _mm256_add_epi64(w7, SmallSigma1(w2)));
  StoreWithConstants(wk, 8 + S, w16);
}

// Step S yields the words of rounds 16 + 2S and 17 + 2S, well before they are due.
template <int T>
PDFC_AVX2_INLINE void FirstBlockRound(uint64_t (&v)[8], __m256i (&x)[8], PairSchedule& wk,
                                      const PairSchedule& read) {
  if constexpr (T % 2 == 0 && T < 64) ScheduleStep<T / 2>(x, wk);
  sha512::Round<T>(v, read[T / 2][T % 2]);
}

template <int... T>
PDFC_AVX2_INLINE void FirstBlockRounds(uint64_t (&v)[8], __m256i (&x)[8], PairSchedule& wk,
                                       const PairSchedule& read, std::integer_sequence<int, T...>) {
  (FirstBlockRound<T>(v, x, wk, read), ...);
}

template <int... T>
PDFC_AVX2_INLINE void SecondBlockRounds(uint64_t (&v)[8], const PairSchedule& wk,
                                        std::integer_sequence<int, T...>) {
  (sha512::Round<T>(v, wk[T / 2][2 + T % 2]), ...);
}

// One or two blocks; with one, the second lane repeats the first and its rounds are skipped.
template <bool kMessageBytes>
PDFC_AVX2_INLINE void CompressPair(uint64_t state[8], const unsigned char* first,
                                   const unsigned char* second) {
  alignas(32) PairSchedule wk;
  __m256i x[8];
  for (int32_t k = 0; k < 8; ++k) {
    x[k] = LoadWords<kMessageBytes>(first, second ? second : first, k);
    StoreWithConstants(wk, k, x[k]);
  }
  // The rounds read the table through a pointer the compiler cannot see through: left to
  // itself, it would move each word from its vector register with an extract instead of a
  // plain load, which costs more.
  PairSchedule* read = &wk;
  __asm__("" : "+r"(read));
  const auto rounds = std::make_integer_sequence<int, 80>();
  uint64_t v[8];
  std::memcpy(v, state, sizeof v);
  FirstBlockRounds(v, x, wk, *read, rounds);
  sha512::AddInto(state, v);
  if (!second) return;
  std::memcpy(v, state, sizeof v);
  SecondBlockRounds(v, *read, rounds);
  sha512::AddInto(state, v);
}

}  // namespace

PDFC_AVX2_FUNCTION void Sha512CompressAvx2(uint64_t state[8], const unsigned char* data,
                                           size_t blocks) {
  for (; blocks >= 2; blocks -= 2, data += 256) CompressPair<true>(state, data, data + 128);
  if (blocks) CompressPair<true>(state, data, nullptr);
}

PDFC_AVX2_FUNCTION void Sha512CompressWordsAvx2(uint64_t state[8], const uint64_t words[16]) {
  CompressPair<false>(state, reinterpret_cast<const unsigned char*>(words), nullptr);
}

}  // namespace pdfcodecs

#else

namespace pdfcodecs {

void Sha512CompressAvx2(uint64_t state[8], const unsigned char* data, size_t blocks) {
  Sha512CompressPortable(state, data, blocks);
}

void Sha512CompressWordsAvx2(uint64_t state[8], const uint64_t words[16]) {
  Sha512CompressWordsPortable(state, words);
}

}  // namespace pdfcodecs

#endif
