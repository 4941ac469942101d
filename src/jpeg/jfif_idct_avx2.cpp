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

PDFC_AVX2_FUNCTION void JfifIdctAvx2(const int32_t coefficients[64], const int32_t multipliers[64],
                                     uint8_t* samples, uint32_t stride) {
  __m256i d[8];
  for (int32_t r = 0; r < 8; ++r) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + 8 * r));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + 8 * r));
    d[r] = _mm256_mullo_epi32(c, m);
  }
  Butterfly(d);
  Transpose(d);
  Butterfly(d);
  Transpose(d);
  // Rows 0 to 3 and 4 to 7 as bytes, row r in 32-bit groups r and r + 4 of its half.
  const __m256i p01 = _mm256_packs_epi32(Limit(d[0]), Limit(d[1]));
  const __m256i p23 = _mm256_packs_epi32(Limit(d[2]), Limit(d[3]));
  const __m256i p45 = _mm256_packs_epi32(Limit(d[4]), Limit(d[5]));
  const __m256i p67 = _mm256_packs_epi32(Limit(d[6]), Limit(d[7]));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i top = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
  const __m256i bottom = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p45, p67), order);
  alignas(32) uint8_t rows[64];
  _mm256_store_si256(reinterpret_cast<__m256i*>(rows), top);
  _mm256_store_si256(reinterpret_cast<__m256i*>(rows + 32), bottom);
  for (int32_t r = 0; r < 8; ++r) std::memcpy(samples + std::size_t{stride} * r, rows + 8 * r, 8);
}

}  // namespace pdfcodecs

#endif
