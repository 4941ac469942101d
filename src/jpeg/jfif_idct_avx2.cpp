// The inverse DCT in AVX2 registers: one row of eight 32-bit values per register, the column
// pass across rows, a transpose, the row pass, a transpose back. Every step is the portable
// transform's own 32-bit wrapping arithmetic, so the samples are the same bit for bit.
#include "jpeg/jfif_idct.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#define PDFC_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define PDFC_AVX2_FUNCTION __attribute__((target("avx2")))

namespace pdfcodecs {
namespace {

// (a x k) >> 16 of a 64-bit product, its low 32 bits: even lanes multiply in place, odd ones
// shifted down, the product's bits 16 to 47 put back in each lane.
template <int32_t K>
PDFC_AVX2_INLINE __m256i Mul(__m256i a) {
  const __m256i k = _mm256_set1_epi32(K);
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, k), 16);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), k), 16);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

PDFC_AVX2_INLINE __m256i Add(__m256i a, __m256i b) {
  return _mm256_add_epi32(a, b);
}
PDFC_AVX2_INLINE __m256i Sub(__m256i a, __m256i b) {
  return _mm256_sub_epi32(a, b);
}

// The butterfly of the portable transform on eight lanes at once.
PDFC_AVX2_INLINE void Butterfly(__m256i d[8]) {
  const __m256i tmp10 = Add(d[0], d[4]);
  const __m256i tmp11 = Sub(d[0], d[4]);
  const __m256i tmp13 = Add(d[2], d[6]);
  const __m256i tmp12 = Sub(Mul<92682>(Sub(d[2], d[6])), tmp13);
  const __m256i tmp0 = Add(tmp10, tmp13);
  const __m256i tmp3 = Sub(tmp10, tmp13);
  const __m256i tmp1 = Add(tmp11, tmp12);
  const __m256i tmp2 = Sub(tmp11, tmp12);

  const __m256i z13 = Add(d[5], d[3]);
  const __m256i z10 = Sub(d[5], d[3]);
  const __m256i z11 = Add(d[1], d[7]);
  const __m256i z12 = Sub(d[1], d[7]);
  const __m256i tmp7 = Add(z11, z13);
  const __m256i odd11 = Mul<92682>(Sub(z11, z13));
  const __m256i z5 = Mul<121095>(Add(z10, z12));
  const __m256i odd10 = Sub(Mul<70936>(z12), z5);
  const __m256i odd12 = Sub(z5, Mul<171254>(z10));
  const __m256i tmp6 = Sub(odd12, tmp7);
  const __m256i tmp5 = Sub(odd11, tmp6);
  const __m256i tmp4 = Add(odd10, tmp5);

  d[0] = Add(tmp0, tmp7);
  d[7] = Sub(tmp0, tmp7);
  d[1] = Add(tmp1, tmp6);
  d[6] = Sub(tmp1, tmp6);
  d[2] = Add(tmp2, tmp5);
  d[5] = Sub(tmp2, tmp5);
  d[4] = Add(tmp3, tmp4);
  d[3] = Sub(tmp3, tmp4);
}

PDFC_AVX2_INLINE void Transpose(__m256i d[8]) {
  const __m256i a0 = _mm256_unpacklo_epi32(d[0], d[1]);
  const __m256i a1 = _mm256_unpackhi_epi32(d[0], d[1]);
  const __m256i a2 = _mm256_unpacklo_epi32(d[2], d[3]);
  const __m256i a3 = _mm256_unpackhi_epi32(d[2], d[3]);
  const __m256i a4 = _mm256_unpacklo_epi32(d[4], d[5]);
  const __m256i a5 = _mm256_unpackhi_epi32(d[4], d[5]);
  const __m256i a6 = _mm256_unpacklo_epi32(d[6], d[7]);
  const __m256i a7 = _mm256_unpackhi_epi32(d[6], d[7]);
  const __m256i b0 = _mm256_unpacklo_epi64(a0, a2);
  const __m256i b1 = _mm256_unpackhi_epi64(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi64(a1, a3);
  const __m256i b3 = _mm256_unpackhi_epi64(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi64(a4, a6);
  const __m256i b5 = _mm256_unpackhi_epi64(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi64(a5, a7);
  const __m256i b7 = _mm256_unpackhi_epi64(a5, a7);
  d[0] = _mm256_permute2x128_si256(b0, b4, 0x20);
  d[1] = _mm256_permute2x128_si256(b1, b5, 0x20);
  d[2] = _mm256_permute2x128_si256(b2, b6, 0x20);
  d[3] = _mm256_permute2x128_si256(b3, b7, 0x20);
  d[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
  d[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
  d[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
  d[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}

// The range limit of the portable table, computed: x >> 16, divided by 8 away from zero,
// its low 10 bits taken as a signed value, level-shifted and clamped.
PDFC_AVX2_INLINE __m256i Limit(__m256i x) {
  const __m256i v = _mm256_srai_epi32(x, 16);
  const __m256i positive = _mm256_cmpgt_epi32(v, _mm256_setzero_si256());
  const __m256i u =
      _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_and_si256(positive, _mm256_set1_epi32(7))), 3);
  const __m256i wrapped = _mm256_srai_epi32(_mm256_slli_epi32(u, 22), 22);
  return _mm256_add_epi32(wrapped, _mm256_set1_epi32(128));
}

}  // namespace

PDFC_AVX2_FUNCTION void JfifIdctAvx2(const JfifCoefficient coefficients[64],
                                     const int32_t multipliers[64], uint8_t* samples,
                                     uint32_t stride) {
  __m256i d[8];
  for (int32_t r = 0; r < 8; ++r) {
    const __m256i c = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * r)));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + 8 * r));
    d[r] = _mm256_mullo_epi32(c, m);
  }
  Butterfly(d);
  Transpose(d);
  Butterfly(d);
  // d[c] is column c now, row r in lane r. As bytes: lanes of columns 0 to 3 (and 4 to 7),
  // rows 0 to 3 in the low half, 4 to 7 in the high one, column-major; reordered row-major
  // and the two column halves interleaved, each 64 bits is a row.
  const __m256i left = _mm256_packus_epi16(_mm256_packs_epi32(Limit(d[0]), Limit(d[1])),
                                           _mm256_packs_epi32(Limit(d[2]), Limit(d[3])));
  const __m256i right = _mm256_packus_epi16(_mm256_packs_epi32(Limit(d[4]), Limit(d[5])),
                                            _mm256_packs_epi32(Limit(d[6]), Limit(d[7])));
  const __m256i rowMajor = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                            4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i l = _mm256_shuffle_epi8(left, rowMajor);
  const __m256i r = _mm256_shuffle_epi8(right, rowMajor);
  const __m256i rows0145 = _mm256_unpacklo_epi32(l, r);
  const __m256i rows2367 = _mm256_unpackhi_epi32(l, r);
  // Rows as the low or the high 64 bits of a pair (stored as integers: any alignment).
  const auto store = [&](int32_t row, __m128i two, bool high) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + std::size_t{stride} * row),
                     high ? _mm_unpackhi_epi64(two, two) : two);
  };
  const __m128i rows01 = _mm256_castsi256_si128(rows0145);
  const __m128i rows45 = _mm256_extracti128_si256(rows0145, 1);
  const __m128i rows23 = _mm256_castsi256_si128(rows2367);
  const __m128i rows67 = _mm256_extracti128_si256(rows2367, 1);
  store(0, rows01, false);
  store(1, rows01, true);
  store(2, rows23, false);
  store(3, rows23, true);
  store(4, rows45, false);
  store(5, rows45, true);
  store(6, rows67, false);
  store(7, rows67, true);
}

}  // namespace pdfcodecs

#endif
