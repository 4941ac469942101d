// The MK allocation functions and their test hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pdfcodecs/memory.h"
#include "support/alloc_limit.h"

using namespace pdfcodecs;
using pdfcodecs_test::ScopedAllocLimit;

namespace {

// Drives the allocation functions with a capped number of allocations and checks which calls fail
// and how the count of live blocks moves. Tests that read the count take it first and compare
// differences, so blocks held elsewhere in the process do not matter. A scoped limit is over at
// the end of its block, which is why a reallocation that failed inside can succeed after it.
TEST(MemoryHooks, LimitLetsExactlyNAllocationsSucceed) {
  for (int64_t n : {0, 1, 2, 5}) {
    const int64_t live = MKLiveAllocations();
    std::vector<void*> blocks;
    {
      ScopedAllocLimit limit(n);
      // Three calls more than allowed: with n = 2, calls 0 and 1 give blocks and calls 2 to 4 give
      // null, and those nulls go through MKfree below as well.
      for (int64_t i = 0; i < n + 3; ++i) blocks.push_back(MKallocI(32, kMKDefaultPool));
    }
    for (int64_t i = 0; i < n + 3; ++i)
      EXPECT_EQ(i < n, blocks[static_cast<size_t>(i)] != nullptr) << "n " << n << " call " << i;
    EXPECT_EQ(live + n, MKLiveAllocations()) << "n " << n;
    for (void* p : blocks) MKfree(p);
    EXPECT_EQ(live, MKLiveAllocations()) << "n " << n;
  }
}

TEST(MemoryHooks, ReallocationsCountAgainstTheLimit) {
  void* p = MKallocI(8, kMKDefaultPool);
  ASSERT_NE(nullptr, p);
  {
    ScopedAllocLimit limit(2);
    p = MKreallocI(p, 64, kMKReallocFlags);
    ASSERT_NE(nullptr, p);
    void* q = MKreallocI(nullptr, 16, kMKReallocFlags);  // allocates
    ASSERT_NE(nullptr, q);
    // Growing p and allocating q have used up the limit of 2, so even one byte is refused.
    EXPECT_EQ(nullptr, MKallocI(1, kMKDefaultPool));
    EXPECT_EQ(nullptr, MKreallocI(q, 32, kMKReallocFlags));
    MKfree(q);
  }
  MKfree(p);
}

TEST(MemoryHooks, FailedReallocationLeavesTheBlockValid) {
  const int64_t live = MKLiveAllocations();
  auto* p = static_cast<unsigned char*>(MKallocI(100, kMKDefaultPool));
  ASSERT_NE(nullptr, p);
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  {
    ScopedAllocLimit none(0);
    // The old block still belongs to the caller, so p must not be overwritten with this null
    // result.
    EXPECT_EQ(nullptr, MKreallocI(p, 1 << 20, kMKReallocFlags));
  }
  for (int i = 0; i < 100; ++i) ASSERT_EQ(i, p[i]);
  auto* q = static_cast<unsigned char*>(MKreallocI(p, 1 << 20, kMKReallocFlags));
  ASSERT_NE(nullptr, q);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(i, q[i]);
  EXPECT_EQ(live + 1, MKLiveAllocations());
  MKfree(q);
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(MemoryHooks, LiveCountFollowsAllocateAndFree) {
  const int64_t live = MKLiveAllocations();
  void* a = MKallocI(0, kMKDefaultPool);  // a size of 0 still gives a distinct block
  void* b = MKallocI(0, kMKDefaultPool);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(live + 2, MKLiveAllocations());
  MKfree(nullptr);
  EXPECT_EQ(live + 2, MKLiveAllocations());
  MKfree(a);
  MKfree(b);
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(MemoryHooks, NegativeLimitMeansNoLimit) {
  ScopedAllocLimit limit(0);
  EXPECT_EQ(nullptr, MKallocI(1, kMKDefaultPool));
  MKSetAllocLimit(-7);
  void* p = MKallocI(1, kMKDefaultPool);
  EXPECT_NE(nullptr, p);
  MKfree(p);
}

}  // namespace
