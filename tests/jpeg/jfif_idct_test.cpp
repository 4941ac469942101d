// The inverse DCT against a transcription of its steps written here (64-bit arithmetic, no
// shortcut), on hand-made blocks, random blocks and the coefficients libjpeg-turbo reads
// from cjpeg files; and beside libjpeg-turbo's own fast integer transform on the same files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/cpu_features.h"
#include "jpeg/jfif_default_tables.h"
#include "jpeg/jfif_idct.h"
#include "jpeg_test_files.h"

namespace pdfcodecs {
namespace {

// The transform written out once more from its definition.
void Reference(const JfifCoefficient c[64], const uint16_t q[64], uint8_t out[64]) {
  static const int64_t s[8] = {65536, 90901, 85627, 77062, 65536, 51491, 35468, 18081};
  auto mul = [](int64_t a, int64_t k) { return (a * k) >> 16; };
  auto pass = [&](int64_t* v, int stride) {
    int64_t d[8];
    for (int i = 0; i < 8; ++i) d[i] = v[i * stride];
    int64_t e10 = d[0] + d[4], e11 = d[0] - d[4], e13 = d[2] + d[6];
    int64_t e12 = mul(d[2] - d[6], 92682) - e13;
    int64_t t0 = e10 + e13, t3 = e10 - e13, t1 = e11 + e12, t2 = e11 - e12;
    int64_t z13 = d[5] + d[3], z10 = d[5] - d[3], z11 = d[1] + d[7], z12 = d[1] - d[7];
    int64_t t7 = z11 + z13, o11 = mul(z11 - z13, 92682), z5 = mul(z10 + z12, 121095);
    int64_t o10 = mul(z12, 70936) - z5, o12 = z5 - mul(z10, 171254);
    int64_t t6 = o12 - t7, t5 = o11 - t6, t4 = o10 + t5;
    const int64_t o[8] = {t0 + t7, t1 + t6, t2 + t5, t3 - t4, t3 + t4, t2 - t5, t1 - t6, t0 - t7};
    for (int i = 0; i < 8; ++i) v[i * stride] = o[i];
  };
  int64_t d[64];
  for (int n = 0; n < 64; ++n) {
    const int64_t m = q[n] * ((s[n / 8] * s[n % 8]) >> 16);
    d[n] = c[n] * m;
  }
  for (int col = 0; col < 8; ++col) pass(d + col, 8);
  for (int row = 0; row < 8; ++row) pass(d + 8 * row, 1);
  for (int n = 0; n < 64; ++n) {
    const int64_t x = d[n] >> 16;
    const int64_t u = x > 0 ? (x + 7) >> 3 : x >> 3;
    const int64_t i = u & 0x3FF;  // the table's index: -512 to 511 clamp, beyond wraps
    out[n] = static_cast<uint8_t>(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
  }
}

void Transform(const JfifCoefficient c[64], const uint16_t q[64], uint8_t out[64]) {
  int32_t m[64];
  JfifMultipliers(q, m);
  JfifIdct(c, m, out, 8);
}

TEST(JfifIdct, FlatBlocks) {
  uint16_t q[64];
  for (uint16_t& v : q) v = 16;
  JfifCoefficient c[64] = {};
  uint8_t out[64];
  Transform(c, q, out);
  for (uint8_t v : out) EXPECT_EQ(v, 128);
  c[0] = 10;  // x = 160, u = 20
  Transform(c, q, out);
  for (uint8_t v : out) EXPECT_EQ(v, 148);
  c[0] = -100;  // far below -128: clamped
  Transform(c, q, out);
  for (uint8_t v : out) EXPECT_EQ(v, 0);
  c[0] = 100;
  Transform(c, q, out);
  for (uint8_t v : out) EXPECT_EQ(v, 255);
}

TEST(JfifIdct, MultipliersFromStoredTables) {
  // Zig-zag 8-bit and 16-bit forms of the same table give the natural-order multipliers.
  uint8_t zz8[64], zz16[128];
  uint16_t natural[64];
  for (int z = 0; z < 64; ++z) {
    const uint16_t v = static_cast<uint16_t>(z * 3 + 1);
    natural[kJfifZigzagToNatural[z]] = v;
    zz8[z] = static_cast<uint8_t>(v);
    zz16[2 * z] = 0;
    zz16[2 * z + 1] = static_cast<uint8_t>(v);
  }
  int32_t expected[64], got8[64], got16[64], unit[64], defaults[64];
  JfifMultipliers(natural, expected);
  JfifMultipliersFromZigzag(zz8, false, got8);
  JfifMultipliersFromZigzag(zz16, true, got16);
  for (int n = 0; n < 64; ++n) {
    EXPECT_EQ(got8[n], expected[n]) << n;
    EXPECT_EQ(got16[n], expected[n]) << n;
  }
  EXPECT_EQ(expected[0], 65536);  // Q 1 at DC, S0 x S0 = 65536
  JfifUnitMultipliers(unit);
  EXPECT_EQ(unit[0], 65536);
  EXPECT_EQ(unit[9], (90901LL * 90901) >> 16);
  JfifMultipliersFromNatural(kJfifDefaultLumaQuant, defaults);
  EXPECT_EQ(defaults[1], 11 * ((65536LL * 90901) >> 16));
}

TEST(JfifIdct, RandomBlocksMatchTheDefinition) {
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int trial = 0; trial < 20000; ++trial) {
    JfifCoefficient c[64];
    uint16_t q[64];
    // Some blocks sparse, some full; the dequantised magnitudes add up to at most 1024
    // (samples far beyond 0..255 included), as no image comes near 32-bit overflow.
    const int density = static_cast<int>(next() >> 28);
    int32_t budget = 1024;
    for (int n = 0; n < 64; ++n) {
      q[n] = static_cast<uint16_t>(1 + (next() >> 25));
      const int32_t limit = budget / q[n];
      c[n] = static_cast<JfifCoefficient>(
          (n == 0 || static_cast<int>(next() >> 28) < density)
              ? static_cast<int32_t>(next() >> 8) % (2 * limit + 1) - limit
              : 0);
      budget -= std::abs(c[n]) * q[n];
    }
    uint8_t got[64], want[64];
    Transform(c, q, got);
    Reference(c, q, want);
    for (int n = 0; n < 64; ++n) {
      ASSERT_EQ(got[n], want[n]) << "trial " << trial << " sample " << n;
    }
  }
}

TEST(JfifIdct, HostileCoefficientsStayDefined) {
  // Values far outside any image: the result is meaningless but must not trap the
  // sanitizers.
  JfifCoefficient c[64];
  uint16_t q[64];
  for (int n = 0; n < 64; ++n) {
    c[n] = n % 2 ? INT16_MAX : INT16_MIN;
    q[n] = 65535;
  }
  uint8_t out[64];
  Transform(c, q, out);
  SUCCEED();
}

// Each transform the processor runs gives the portable one's samples: on realistic blocks
// and on any coefficients and multipliers at all, where both wrap the same way.
TEST(JfifIdct, VectorTransformsMatchThePortable) {
  std::vector<std::pair<const char*, JfifIdctFunction>> transforms = {
      {"selected", JfifSelectIdct()}};
#if defined(__x86_64__) || defined(__i386__)
  if (CpuHasAvx2Bmi2()) transforms.push_back({"avx2", JfifIdctAvx2});
#endif
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int trial = 0; trial < 50000; ++trial) {
    JfifCoefficient c[64];
    int32_t m[64];
    const bool wild = trial % 2;
    uint16_t q[64];
    for (int n = 0; n < 64; ++n) {
      q[n] = static_cast<uint16_t>(1 + (next() >> 26));
      c[n] = JfifStoredCoefficient(wild                  ? static_cast<int32_t>(next())
                                   : (next() >> 29) == 0 ? static_cast<int32_t>(next() >> 22) - 512
                                                         : 0);
    }
    JfifMultipliers(q, m);
    if (wild && trial % 4 == 1)
      for (int32_t& v : m) v = static_cast<int32_t>(next());
    uint8_t want[64 * 3];
    std::memset(want, 0xA5, sizeof want);
    JfifIdctPortable(c, m, want, 24);
    for (const auto& [name, idct] : transforms) {
      uint8_t got[64 * 3];
      std::memset(got, 0xA5, sizeof got);
      idct(c, m, got, 24);
      ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << name << " trial " << trial;
    }
  }
}

// A block with only its DC coefficient: the shortcut gives the transform's samples, for any
// value and multiplier.
TEST(JfifIdct, DcOnlyBlocksMatchTheTransform) {
  uint32_t seed = 3;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int trial = 0; trial < 20000; ++trial) {
    JfifCoefficient c[64] = {};
    int32_t m[64];
    uint16_t q[64];
    for (uint16_t& v : q) v = static_cast<uint16_t>(1 + (next() >> 24));
    JfifMultipliers(q, m);
    if (trial % 2) m[0] = static_cast<int32_t>(next());
    c[0] = JfifStoredCoefficient(trial % 4 < 2 ? static_cast<int32_t>(next() >> 22) - 512
                                               : static_cast<int32_t>(next()));
    uint8_t want[64 * 2], got[64 * 2];
    std::memset(want, 0xA5, sizeof want);
    std::memset(got, 0xA5, sizeof got);
    JfifIdctPortable(c, m, want, 16);
    JfifIdctDcOnly(c[0], m[0], got, 16);
    ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << "trial " << trial;
  }
}

struct FileCase {
  const char* name;
  uint32_t width, height, components;
  const char* options;
  int32_t ifastLimit;  // libjpeg's fast transform itself strays at high quality
};

// The exact transform of T.81 A.3.3, rounded and clamped.
uint8_t Ideal(const JfifCoefficient* c, const uint16_t* q, int x, int y) {
  double s = 0;
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
      s += cu * cv * c[8 * v + u] * q[8 * v + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
           std::cos((2 * y + 1) * v * M_PI / 16);
    }
  }
  const int64_t r = std::llround(s / 4 + 128);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

class JfifIdctFiles : public ::testing::TestWithParam<FileCase> {};

// Every block of the file: exact against the definition, within one level of the exact
// transform and of libjpeg-turbo's accurate one, and within the given levels of its fast one.
TEST_P(JfifIdctFiles, AgainstLibjpegCoefficients) {
  const FileCase& fc = GetParam();
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(fc.width, fc.height, fc.components), fc.options);
  ASSERT_FALSE(path.empty()) << "cjpeg failed";
  jpegtest::Coefficients fast, slow;
  ASSERT_TRUE(jpegtest::ReadCoefficients(path, true, &fast));
  ASSERT_TRUE(jpegtest::ReadCoefficients(path, false, &slow));
  int32_t maxFast = 0, maxSlow = 0, maxIdeal = 0;
  int64_t sumIdeal = 0, count = 0;
  for (size_t ci = 0; ci < fast.components.size(); ++ci) {
    const jpegtest::Component& comp = fast.components[ci];
    const jpegtest::Component& accurate = slow.components[ci];
    int32_t m[64];
    JfifMultipliers(comp.quant, m);
    for (uint32_t by = 0; by < comp.blockRows; ++by) {
      for (uint32_t bx = 0; bx < comp.blocksPerRow; ++bx) {
        const int32_t* read = comp.coefficients.data() + (size_t{by} * comp.blocksPerRow + bx) * 64;
        JfifCoefficient c[64];
        for (int n = 0; n < 64; ++n) c[n] = JfifStoredCoefficient(read[n]);
        uint8_t got[64], want[64];
        JfifIdct(c, m, got, 8);
        Reference(c, comp.quant, want);
        for (int n = 0; n < 64; ++n) {
          ASSERT_EQ(got[n], want[n]) << "block " << bx << "," << by << " sample " << n;
          const size_t at = size_t{comp.sampleStride} * (by * 8 + n / 8) + bx * 8 + n % 8;
          const int32_t ideal = int32_t{got[n]} - Ideal(c, comp.quant, n % 8, n / 8);
          maxIdeal = std::max(maxIdeal, std::abs(ideal));
          maxFast = std::max(maxFast, std::abs(int32_t{got[n]} - comp.samples[at]));
          maxSlow = std::max(maxSlow, std::abs(int32_t{got[n]} - accurate.samples[at]));
          sumIdeal += ideal;
          ++count;
        }
      }
    }
  }
  std::printf("[ %s ] %" PRId64
              " samples: beside the exact transform max %d mean %+.3f; beside "
              "libjpeg-turbo ISLOW max %d, IFAST max %d\n",
              fc.name, static_cast<int64_t>(count), maxIdeal, static_cast<double>(sumIdeal) / count,
              maxSlow, maxFast);
  EXPECT_LE(maxIdeal, 1);
  EXPECT_LE(maxSlow, 1);
  EXPECT_LE(maxFast, fc.ifastLimit);
}

const FileCase kFiles[] = {
    {"grey_q75", 64, 48, 1, "-grayscale -quality 75", 3},
    {"ycc420_q75", 61, 37, 3, "-quality 75 -sample 2x2", 3},
    {"ycc444_q100", 40, 24, 3, "-quality 100 -sample 1x1", 40},
    {"ycc422_q50_progressive", 33, 17, 3, "-quality 50 -sample 2x1 -progressive", 2},
    {"ycc411_q30", 48, 16, 3, "-quality 30 -sample 4x1", 2},
    {"sixteen_bit_tables_q3", 32, 32, 3, "-quality 3", 2},
};
INSTANTIATE_TEST_SUITE_P(Files, JfifIdctFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pdfcodecs
