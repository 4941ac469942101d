/*
 * Queries CPUID on the first call of a query function and answers later calls from the cached
 * result; on processors other than x86 every answer is false.
 */
#include "base/cpu_features.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pdfcodecs {
namespace {

struct CpuFeatures {
  bool aesni = false;
  bool shani = false;
  bool avx2bmi2 = false;
};

#if defined(__x86_64__) || defined(__i386__)
// AVX registers are usable only where the operating system saves them (XCR0 bits 1 and 2).
bool OsSavesAvxState(uint32_t leaf1ecx) {
  const bool osxsave = leaf1ecx & (1u << 27);
  const bool avx = leaf1ecx & (1u << 28);
  // Must precede xgetbv, which faults as an invalid opcode when OSXSAVE is clear.
  if (!osxsave || !avx) return false;
  uint32_t lo = 0, hi = 0;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  // Both bits are needed: a low word of 3 has bit 1 but not bit 2, so 3 & 6 = 2 fails.
  return (lo & 6u) == 6u;
}
#endif

CpuFeatures ReadFeatures() {
  CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  const bool ssse3 = c & (1u << 9);
  const bool sse41 = c & (1u << 19);
  f.aesni = ssse3 && (c & (1u << 25));
  // Taken before the leaf 7 query, which overwrites `c`.
  const bool avxState = OsSavesAvxState(c);
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.shani = ssse3 && sse41 && (b & (1u << 29));
    f.avx2bmi2 = avxState && (b & (1u << 5)) && (b & (1u << 8));
  }
#endif
  return f;
}

const CpuFeatures& Features() {
  // Initialised once, even when threads race here.
  static const CpuFeatures features = ReadFeatures();
  return features;
}

}  // namespace

bool CpuHasAesNi() {
  return Features().aesni;
}

bool CpuHasShaNi() {
  return Features().shani;
}

bool CpuHasAvx2Bmi2() {
  return Features().avx2bmi2;
}

}  // namespace pdfcodecs
