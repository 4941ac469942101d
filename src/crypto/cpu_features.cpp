// Which processor instructions the block functions may use, read once.
#include "crypto/block_functions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pdfcodecs {
namespace {

// Queries CPUID on first use and caches the answer in a function-local static, so CpuHasAesNi()
// and CpuHasShaNi() just read a flag; on other processors both flags stay false.
struct CryptoFeatures {
  bool aesni = false;
  bool shani = false;
};

CryptoFeatures ReadFeatures() {
  CryptoFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  const bool ssse3 = c & (1u << 9);
  const bool sse41 = c & (1u << 19);
  // SSSE3 is required as well, because the AES code reorders key bytes with its shuffle.
  f.aesni = ssse3 && (c & (1u << 25));
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.shani = ssse3 && sse41 && (b & (1u << 29));
#endif
  return f;
}

const CryptoFeatures& Features() {
  static const CryptoFeatures features = ReadFeatures();
  return features;
}

}  // namespace

bool CpuHasAesNi() {
  return Features().aesni;
}

bool CpuHasShaNi() {
  return Features().shani;
}

}  // namespace pdfcodecs
