/*
 * Turns a double into decimal text. The value is first clamped and split into a sign and a
 * magnitude. The integer part goes straight into the caller's buffer, while the fraction becomes
 * six digits whose zeros decide how many are kept.
 */
#include "textbuf/pdf_number.h"

#include <cstdint>

namespace pdfcodecs {
namespace {

constexpr double kLargest = 32767.0;
constexpr double kSmallest = -32768.0;
constexpr double kTiny = 1.0 / 65536.0;  // below this a number is written as 0
constexpr int32_t kFractionScale = 1000000;
constexpr int32_t kFractionDigits = 6;
constexpr int32_t kKeptDigits = 3;
constexpr int32_t kSkippableZeros = 3;  // only when the integer part is 0

struct Magnitude {
  bool negative;
  double value;
};

Magnitude Clamp(double x) {
  if (x != x) return {false, 0.0};  // NaN: nothing sensible to write but 0
  if (x > kLargest) return {false, kLargest};
  if (x < kSmallest) return {true, kLargest};
  // A tiny negative loses its sign here too, so -0.00001 is written as 0 and not as -0.
  if ((x > 0 && x < kTiny) || (x < 0 && x > -kTiny)) return {false, 0.0};
  return x < 0 ? Magnitude{true, -x} : Magnitude{false, x};
}

size_t PutInteger(int32_t n, char* out) {
  char digits[8];
  size_t len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (size_t i = 0; i < len; ++i) out[i] = digits[len - 1 - i];
  return len;
}

}  // namespace

size_t FormatPdfNumber(double x, char* out) {
  const Magnitude m = Clamp(x);
  size_t len = 0;
  if (m.negative) out[len++] = '-';
  const int32_t whole = static_cast<int32_t>(m.value);
  len += PutInteger(whole, out + len);

  int32_t fraction = static_cast<int32_t>((m.value - whole) * kFractionScale);
  if (fraction >= kFractionScale) fraction = kFractionScale - 1;
  char digits[kFractionDigits];
  for (int32_t i = kFractionDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  // 0.0625 has the digits 062500: one leading zero is skipped and three more digits are kept,
  // giving "0.0625". For 12.0625 no zero is skipped, giving "12.062". For 5.0 the trim leaves
  // nothing and no point is written.
  int32_t end = 0;
  if (whole == 0)
    while (end < kSkippableZeros && digits[end] == '0') ++end;
  end += kKeptDigits;
  while (end > 0 && digits[end - 1] == '0') --end;
  if (end == 0) return len;
  out[len++] = '.';
  for (int32_t i = 0; i < end; ++i) out[len++] = digits[i];
  return len;
}

}  // namespace pdfcodecs
