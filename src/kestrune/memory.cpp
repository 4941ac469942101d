/*
 * Wraps malloc, realloc and free with a count of live blocks and an optional allowance that makes
 * allocations fail once it is spent.
 */
#include "pdfcodecs/memory.h"

#include <atomic>
#include <cstdlib>

namespace pdfcodecs {
namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_allowance{-1};

// Takes one allocation from the test allowance; false when it is spent.
bool TakeAllowance() {
  int64_t left = g_allowance.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return false;
    // A failed exchange reloads `left`, so the loop tests it anew and two threads cannot both take
    // the last allocation.
    if (g_allowance.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}

}  // namespace

void* MKallocI(size_t size, uint32_t /*pool*/) {
  if (!TakeAllowance()) return nullptr;
  // malloc(0) may return null, which callers would take for a failure.
  void* p = std::malloc(size ? size : 1);
  if (p) g_live.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* MKreallocI(void* p, size_t size, uint32_t flags) {
  if (!p) return MKallocI(size, flags);
  // On failure the old block stays valid and still belongs to the caller.
  if (!TakeAllowance()) return nullptr;
  return std::realloc(p, size ? size : 1);
}

void MKfree(void* p) {
  if (!p) return;
  g_live.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void MKSetAllocLimit(int64_t n) {
  g_allowance.store(n < 0 ? -1 : n, std::memory_order_relaxed);
}

int64_t MKLiveAllocations() {
  return g_live.load(std::memory_order_relaxed);
}

}  // namespace pdfcodecs
