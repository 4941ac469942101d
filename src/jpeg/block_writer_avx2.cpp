// Block writers for pixels of three bytes with ratios 1 and 2, in vector registers: each
// output row is the span from the component's byte of its first pixel to that of its last,
// read, the samples shuffled into every third byte, and written back; no byte outside the
// span is touched and the other components' bytes keep their values. Same bytes as the
// portable writers.
#include "jpeg/block_writer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define PDFC_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define PDFC_AVX2_FUNCTION __attribute__((target("avx2")))

namespace pdfcodecs {
namespace {

constexpr uint32_t kPixelBytes = 3;

// The span of a row of 8 h pixels, and the 16-byte pieces that cover it.
template <uint32_t kH>
struct RowSpan {
  static constexpr uint32_t kBytes = (8 * kH - 1) * kPixelBytes + 1;
  static constexpr uint32_t kPieces = (kBytes + 15) / 16;
  static constexpr uint32_t Offset(uint32_t piece) {
    return piece + 1 < kPieces ? 16 * piece : kBytes - 16;
  }
};

// Per piece: which sample each byte takes (0x80: none) and the mask of the bytes taken.
template <uint32_t kH>
struct PieceTables {
  alignas(16) uint8_t shuffle[RowSpan<kH>::kPieces][16];
  alignas(16) uint8_t mask[RowSpan<kH>::kPieces][16];
  constexpr PieceTables() : shuffle(), mask() {
    for (uint32_t p = 0; p < RowSpan<kH>::kPieces; ++p) {
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t at = RowSpan<kH>::Offset(p) + i;
        const bool taken = at % kPixelBytes == 0;
        shuffle[p][i] = static_cast<uint8_t>(taken ? at / kPixelBytes / kH : 0x80);
        mask[p][i] = taken ? 0xFF : 0;
      }
    }
  }
};

template <uint32_t kH>
constexpr PieceTables<kH> kTables{};

// Every piece is read before any is written: the pieces overlap, and a read of bytes just
// written in part would wait for the write. The bytes two pieces share get the same value
// from each.
template <uint32_t kH>
PDFC_AVX2_INLINE void WriteRow(__m128i samples, uint8_t* out) {
  constexpr uint32_t kPieces = RowSpan<kH>::kPieces;
  __m128i merged[kPieces];
  for (uint32_t p = 0; p < kPieces; ++p) {
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kTables<kH>.shuffle[p]));
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kTables<kH>.mask[p]));
    const __m128i old =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + RowSpan<kH>::Offset(p)));
    merged[p] = _mm_blendv_epi8(old, _mm_shuffle_epi8(samples, shuffle), mask);
  }
  for (uint32_t p = 0; p < kPieces; ++p) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + RowSpan<kH>::Offset(p)), merged[p]);
  }
}

template <uint32_t kH, uint32_t kV>
PDFC_AVX2_FUNCTION void WriteThreeByteAvx2(const uint8_t samples[64], uint8_t* dest,
                                           uint32_t stride, uint32_t pixelBytes) {
  (void)pixelBytes;
  for (uint32_t y = 0; y < 8; ++y) {
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + 8 * y));
    for (uint32_t copy = 0; copy < kV; ++copy) {
      WriteRow<kH>(row, dest + size_t{stride} * (y * kV + copy));
    }
  }
}

}  // namespace

JfifWriteFunction JfifThreeByteWriteAvx2(uint32_t h, uint32_t v) {
  static constexpr JfifWriteFunction kWrites[2][2] = {
      {WriteThreeByteAvx2<1, 1>, WriteThreeByteAvx2<1, 2>},
      {WriteThreeByteAvx2<2, 1>, WriteThreeByteAvx2<2, 2>}};
  return h >= 1 && h <= 2 && v >= 1 && v <= 2 ? kWrites[h - 1][v - 1] : nullptr;
}

}  // namespace pdfcodecs

#endif
