// The inverse DCT of the JFIF decoder: the AAN one-dimensional transform in integer
// arithmetic with 16 fractional bits, columns first, dequantisation folded into per-
// coefficient multipliers, then the level shift by 128 and clamping to 8-bit samples.
//
// Arithmetic wraps at 32 bits instead of overflowing: damaged or hostile coefficients give
// wrong samples, never undefined behaviour. Conformant data never comes near the limits.
#ifndef PDFC_JPEG_JFIF_IDCT_H
#define PDFC_JPEG_JFIF_IDCT_H

#include <cstdint>

#include "jpeg/jfif_coefficient.h"

namespace pdfcodecs {

// The dequantising factors of one quantisation table, natural (row-major) order, 16
// fractional bits: multiplier[8r + c] = Q[8r + c] x ((S[r] x S[c]) >> 16) with the AAN
// scale factors S. Values that do not fit 32 bits (16-bit tables above about 17000, which no
// conformant 8-bit stream has) wrap.
void JfifMultipliers(const uint16_t qNatural[64], int32_t multipliers[64]);
// The same from a DQT table as stored: 64 bytes, or 64 big-endian 16-bit values when
// `sixteenBit`, in zig-zag order.
void JfifMultipliersFromZigzag(const uint8_t* data, bool sixteenBit, int32_t multipliers[64]);
// From a table held in natural order with 8-bit values (the defaults).
void JfifMultipliersFromNatural(const uint8_t qNatural[64], int32_t multipliers[64]);
// Q = 1 for every coefficient: a slot without data.
void JfifUnitMultipliers(int32_t multipliers[64]);

// 64 coefficients in natural order and the component's multipliers to 64 samples, row-major,
// rows `stride` bytes apart.
using JfifIdctFunction = void (*)(const JfifCoefficient coefficients[64],
                                  const int32_t multipliers[64], uint8_t* samples, uint32_t stride);

// The portable transform, the reference for every other.
void JfifIdctPortable(const JfifCoefficient coefficients[64], const int32_t multipliers[64],
                      uint8_t* samples, uint32_t stride);
#if defined(__x86_64__) || defined(__i386__)
// The same in AVX2 registers; only where the processor has AVX2.
void JfifIdctAvx2(const JfifCoefficient coefficients[64], const int32_t multipliers[64],
                  uint8_t* samples, uint32_t stride);
#endif
// A block whose AC coefficients are all zero: every sample is the one the transform gives
// for its DC value alone.
void JfifIdctDcOnly(JfifCoefficient dc, int32_t multiplier, uint8_t* samples, uint32_t stride);
// The fastest transform this processor runs (chosen once); same samples as the portable one.
JfifIdctFunction JfifSelectIdct();
inline void JfifIdct(const JfifCoefficient coefficients[64], const int32_t multipliers[64],
                     uint8_t* samples, uint32_t stride) {
  static const JfifIdctFunction idct = JfifSelectIdct();
  idct(coefficients, multipliers, samples, stride);
}

// The sample of an output value x of the row pass (already shifted down by 16): x / 8
// rounded away from zero, level-shifted by 128 and clamped to 0..255 for |x / 8| up to 512;
// larger values wrap in the table (index AND 0x3FF).
uint8_t JfifRangeLimit(int32_t x);

}  // namespace pdfcodecs

#endif
