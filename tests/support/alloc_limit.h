// Allocation test hooks for the tests: a limit undone at scope end, whatever happens, and
// the sweep that runs an entry point under every limit until it has enough.
#ifndef PDFC_TESTS_SUPPORT_ALLOC_LIMIT_H
#define PDFC_TESTS_SUPPORT_ALLOC_LIMIT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pdfcodecs/memory.h"

namespace pdfcodecs_test {

class ScopedAllocLimit {
 public:
  explicit ScopedAllocLimit(int64_t n) { pdfcodecs::MKSetAllocLimit(n); }
  ~ScopedAllocLimit() { pdfcodecs::MKSetAllocLimit(-1); }
  ScopedAllocLimit(const ScopedAllocLimit&) = delete;
  ScopedAllocLimit& operator=(const ScopedAllocLimit&) = delete;
};

// Runs a call with the sweep's current allowance; each call gets the whole allowance, so
// the set-up around it allocates freely.
class Limited {
 public:
  explicit Limited(int64_t n) : n_(n) {}
  int64_t allowed() const { return n_; }
  template <class Call>
  auto operator()(Call call) const {
    ScopedAllocLimit limit(n_);
    return call();
  }

 private:
  int64_t n_;
};

// More allocations than any entry point of the library needs for the small inputs of the
// tests: a sweep that gets here has found a runaway.
constexpr int64_t kSweepBound = 2000;

// Runs `body(limited)` for n = 0, 1, ... allocations allowed until it returns `success`.
// Every other run must return `noMemory`, and each run must free all it took (the count of
// live blocks is the same after `body` as before it). The body builds its fixtures, makes
// the call under test through `limited` and may check what a failed run left; the
// allowance is traced in every failure it reports. Returns the allowance that first
// succeeded, or -1 (a failure) when none did within `bound`.
template <class Body>
int64_t SweepAllocations(int32_t success, int32_t noMemory, Body body,
                         int64_t bound = kSweepBound) {
  for (int64_t n = 0; n <= bound; ++n) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(n));
    const int64_t live = pdfcodecs::MKLiveAllocations();
    const int32_t code = body(Limited(n));
    EXPECT_EQ(live, pdfcodecs::MKLiveAllocations()) << "blocks left behind";
    if (code == success) return n;
    EXPECT_EQ(noMemory, code) << std::hex << "got 0x" << code;
    if (code != noMemory) return -1;  // a wrong code repeats at every larger allowance
  }
  ADD_FAILURE() << "no success within " << bound << " allocations";
  return -1;
}

}  // namespace pdfcodecs_test

#endif
