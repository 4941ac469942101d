// Allocation test hooks for the tests: a limit undone at scope end, whatever happens.
#ifndef PDFC_TESTS_SUPPORT_ALLOC_LIMIT_H
#define PDFC_TESTS_SUPPORT_ALLOC_LIMIT_H

#include <cstdint>

#include "pdfcodecs/memory.h"

namespace pdfcodecs_test {

class ScopedAllocLimit {
 public:
  explicit ScopedAllocLimit(int64_t n) { pdfcodecs::MKSetAllocLimit(n); }
  ~ScopedAllocLimit() { pdfcodecs::MKSetAllocLimit(-1); }
  ScopedAllocLimit(const ScopedAllocLimit&) = delete;
  ScopedAllocLimit& operator=(const ScopedAllocLimit&) = delete;
};

}  // namespace pdfcodecs_test

#endif
