// The portable inverse DCT, the multipliers it uses and the sample range limit.
#include "jpeg/jfif_idct.h"

#include <cstddef>
#include <cstring>

#include "jpeg/jfif_default_tables.h"

namespace pdfcodecs {

namespace {

// 65536 x sqrt(2) x cos(k pi / 16) for k = 1 to 7, 65536 for k = 0.
constexpr int64_t kAanScale[8] = {65536, 90901, 85627, 77062, 65536, 51491, 35468, 18081};

// Factors with 16 fractional bits: 1.414213562 x 65536 rounds to 92682. Mul shifts those 16 bits
// out again.
constexpr int32_t kK1 = 92682;   // 1.414213562
constexpr int32_t kK2 = 121095;  // 1.847759065
constexpr int32_t kK3 = 171254;  // 2.613125930
constexpr int32_t kK4 = 70936;   // 1.082392200

// x / 8 away from zero for x from -4096 to 4095 and beyond, as an index AND 0x3FF: 0 to 127
// are +128, 128 to 511 clamp high, 512 to 895 clamp low, 896 to 1023 are -128 to -1.
struct RangeLimit {
  uint8_t sample[1024];
  constexpr RangeLimit() : sample() {
    for (int32_t i = 0; i < 1024; ++i) {
      sample[i] = static_cast<uint8_t>(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
    }
  }
};
constexpr RangeLimit kRangeLimit;

// 32-bit arithmetic that wraps: hostile coefficients must not make it undefined.
inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul(int32_t a, int32_t k) {
  // The product needs 64 bits, and the shift rounds towards minus infinity: Mul(-1, kK1) is -2,
  // not -1. Another implementation must round the same way to give the same samples.
  return static_cast<int32_t>((int64_t{a} * k) >> 16);
}

// The AAN butterfly on d[0], d[step], ... d[7 step], in place.
inline void Butterfly(int32_t* d, int32_t step) {
  // All eight inputs are read before any output is stored, since the results overwrite them.
  const int32_t d0 = d[0], d1 = d[step], d2 = d[2 * step], d3 = d[3 * step];
  const int32_t d4 = d[4 * step], d5 = d[5 * step], d6 = d[6 * step], d7 = d[7 * step];

  // The even half: inputs 0, 2, 4 and 6 give tmp0 to tmp3.
  const int32_t tmp10 = Add(d0, d4);
  const int32_t tmp11 = Sub(d0, d4);
  const int32_t tmp13 = Add(d2, d6);
  const int32_t tmp12 = Sub(Mul(Sub(d2, d6), kK1), tmp13);
  const int32_t tmp0 = Add(tmp10, tmp13);
  const int32_t tmp3 = Sub(tmp10, tmp13);
  const int32_t tmp1 = Add(tmp11, tmp12);
  const int32_t tmp2 = Sub(tmp11, tmp12);

  // The odd half: inputs 1, 3, 5 and 7 give tmp4 to tmp7. The last three form a chain, tmp6 from
  // tmp7, tmp5 from tmp6 and tmp4 from tmp5, so their order is fixed.
  const int32_t z13 = Add(d5, d3);
  const int32_t z10 = Sub(d5, d3);
  const int32_t z11 = Add(d1, d7);
  const int32_t z12 = Sub(d1, d7);
  const int32_t tmp7 = Add(z11, z13);
  const int32_t odd11 = Mul(Sub(z11, z13), kK1);
  const int32_t z5 = Mul(Add(z10, z12), kK2);
  const int32_t odd10 = Sub(Mul(z12, kK4), z5);
  const int32_t odd12 = Sub(z5, Mul(z10, kK3));
  const int32_t tmp6 = Sub(odd12, tmp7);
  const int32_t tmp5 = Sub(odd11, tmp6);
  const int32_t tmp4 = Add(odd10, tmp5);

  // Each even term serves two mirrored outputs, as a sum and a difference. For the pair 3 and 4
  // the sum goes to output 4, the reverse of the other pairs.
  d[0] = Add(tmp0, tmp7);
  d[7 * step] = Sub(tmp0, tmp7);
  d[step] = Add(tmp1, tmp6);
  d[6 * step] = Sub(tmp1, tmp6);
  d[2 * step] = Add(tmp2, tmp5);
  d[5 * step] = Sub(tmp2, tmp5);
  d[4 * step] = Add(tmp3, tmp4);
  d[3 * step] = Sub(tmp3, tmp4);
}

}  // namespace

uint8_t JfifRangeLimit(int32_t x) {
  // Adding 7 rounds positive values up, while the bare shift already rounds negative ones down. So
  // 9 gives 2 and sample 130; -9 gives -2, index 1022 and sample 126.
  const int32_t u = x > 0 ? (x + 7) >> 3 : x >> 3;
  return kRangeLimit.sample[u & 0x3FF];
}

void JfifMultipliers(const uint16_t qNatural[64], int32_t multipliers[64]) {
  for (int32_t n = 0; n < 64; ++n) {
    // The product of two scales can exceed 32 bits, hence int64_t. For n = 9 it is (90901 x 90901)
    // >> 16 = 126083, still with 16 fractional bits.
    const int64_t scale = (kAanScale[n >> 3] * kAanScale[n & 7]) >> 16;
    multipliers[n] = static_cast<int32_t>(static_cast<uint32_t>(qNatural[n] * scale));
  }
}

void JfifMultipliersFromZigzag(const uint8_t* data, bool sixteenBit, int32_t multipliers[64]) {
  uint16_t q[64];
  for (int32_t z = 0; z < 64; ++z) {
    // Entry z of the stored table belongs at natural position kJfifZigzagToNatural[z]; the
    // multipliers must be in the order of the coefficients they scale.
    q[kJfifZigzagToNatural[z]] =
        sixteenBit ? static_cast<uint16_t>(data[2 * z] << 8 | data[2 * z + 1]) : data[z];
  }
  JfifMultipliers(q, multipliers);
}

void JfifMultipliersFromNatural(const uint8_t qNatural[64], int32_t multipliers[64]) {
  uint16_t q[64];
  for (int32_t n = 0; n < 64; ++n) {
    q[n] = qNatural[n];
  }
  JfifMultipliers(q, multipliers);
}

void JfifUnitMultipliers(int32_t multipliers[64]) {
  uint16_t q[64];
  for (uint16_t& value : q) {
    // The multipliers do not become 1: they still carry the AAN scale factors, which the butterfly
    // relies on.
    value = 1;
  }
  JfifMultipliers(q, multipliers);
}

void JfifIdctDcOnly(JfifCoefficient dc, int32_t multiplier, uint8_t* samples, uint32_t stride) {
  // Both passes carry a lone DC term to every output unchanged.
  const uint8_t sample = JfifRangeLimit(static_cast<int32_t>(static_cast<uint32_t>(int32_t{dc}) *
                                                             static_cast<uint32_t>(multiplier)) >>
                                        16);
  // One sample fills the block. A DC of 80 with multiplier 65536 gives 80 after the shift, 10
  // after the division by 8, and so 138. The offset is computed in size_t so that a large stride
  // does not wrap at 32 bits.
  for (int32_t r = 0; r < 8; ++r) std::memset(samples + std::size_t{stride} * r, sample, 8);
}

void JfifIdctPortable(const JfifCoefficient coefficients[64], const int32_t multipliers[64],
                      uint8_t* samples, uint32_t stride) {
  int32_t d[64];
  for (int32_t n = 0; n < 64; ++n) {
    // Dequantisation and AAN scaling in one multiplication, done unsigned so that an oversized
    // product wraps instead of being undefined.
    d[n] = static_cast<int32_t>(static_cast<uint32_t>(int32_t{coefficients[n]}) *
                                static_cast<uint32_t>(multipliers[n]));
  }
  for (int32_t c = 0; c < 8; ++c) {
    int32_t* column = d + c;
    // With only its first entry set, a column comes out of the butterfly as eight copies of that
    // entry, so copying gives the same result for less work.
    if ((column[8] | column[16] | column[24] | column[32] | column[40] | column[48] | column[56]) ==
        0) {
      for (int32_t r = 1; r < 8; ++r) {
        column[8 * r] = column[0];
      }
    } else {
      Butterfly(column, 8);
    }
  }
  // Rows can start only when all columns are done, because each row takes one value from every
  // column.
  for (int32_t r = 0; r < 8; ++r) {
    int32_t* row = d + 8 * r;
    Butterfly(row, 1);
    uint8_t* out = samples + std::size_t{stride} * r;
    for (int32_t c = 0; c < 8; ++c) {
      // The 16 fractional bits are kept through both passes and dropped only here; JfifRangeLimit
      // then does the division by 8, the level shift and the clamping.
      out[c] = JfifRangeLimit(row[c] >> 16);
    }
  }
}

}  // namespace pdfcodecs
