// The PDF number rule at its boundaries: the clamp to -32768..32767, the smallest number
// not written as 0, the zeros skipped before three kept digits, truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text_output.h"

using namespace pdfcodecs_test;

namespace {

struct Row {
  double value;
  const char* expected;
};

const double kTiny = std::ldexp(1.0, -16);  // 0.0000152587890625

TEST(PdfNumberRule, Boundaries) {
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      // The examples of the rule.
      {1, "1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {123.4567, "123.456"},
      {0.0123456, "0.0123"},
      {0.000123456, "0.000123"},
      {0.00001, "0"},
      {40000, "32767"},
      // Clamping: above 32767, and below -32768 (which itself stays).
      {32767, "32767"},
      {32767.5, "32767"},
      {32766.9999, "32766.999"},
      {-32767.5, "-32767.5"},
      {-32768, "-32768"},
      {-32768.5, "-32767"},
      {-1e300, "-32767"},
      {inf, "32767"},
      {-inf, "-32767"},
      // Around 2^-16 on both sides of 0, and the zeros.
      {0, "0"},
      {-0.0, "0"},
      {kTiny, "0.000015"},
      {std::nextafter(kTiny, 0.0), "0"},
      {-kTiny, "-0.000015"},
      {-std::nextafter(kTiny, 0.0), "0"},
      {std::numeric_limits<double>::denorm_min(), "0"},
      {2e-5, "0.00002"},
      {0.0000999, "0.000099"},
      // Skipping at most three zeros, only when the integer part is 0.
      {0.1, "0.1"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.1234567, "0.123"},
      {1.0009, "1"},
      {1.0101, "1.01"},
      {-0.5005, "-0.5"},
      // Truncated toward zero, never rounded.
      {0.9999999, "0.999"},
      {-1.9999, "-1.999"},
      {12345.678, "12345.677"},
      {2.0 / 3.0, "0.666"},
      {-0.0000999999, "-0.000099"},
  };
  for (const Row& row : rows) {
    const Formatted got = Ours("%f", row.value);
    EXPECT_EQ(row.expected, got.text) << "value " << row.value;
  }
}

TEST(PdfNumberRule, NotANumberIsZero) {
  EXPECT_EQ("0", Ours("%f", std::numeric_limits<double>::quiet_NaN()).text);
  EXPECT_EQ("0", Ours("%f", -std::numeric_limits<double>::quiet_NaN()).text);
}

TEST(PdfNumberRule, EveryLetterAndPrecisionGivesTheSameText) {
  for (const char* f : {"%f", "%e", "%E", "%g", "%G", "%.10f", "%.0e", "%.1g", "%lf", "%Lf"})
    for (double v : {1.5, -0.000123456, 40000.0, 7.0})
      EXPECT_EQ(Ours("%f", v).text, Ours(f, v).text) << f << " of " << v;
}

}  // namespace
