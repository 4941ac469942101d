// Objects of the exported classes live in runtime memory and `new` never throws.
#include <gtest/gtest.h>

#include "pdfcodecs/frame.h"
#include "support/alloc_limit.h"

using namespace pdfcodecs;
using pdfcodecs_test::ScopedAllocLimit;

namespace {

// Checks class-level new and delete through two probe types whose constructors and destructors
// bump shared counters. The fixture zeroes the counters and records the live block count before
// each test, then requires the same count afterwards, so a test must delete all it allocates.
// Scoped limits make allocations fail on demand.
int g_constructed = 0;
int g_destroyed = 0;

struct Probe : MKAllocated {
  Probe() { ++g_constructed; }
  ~Probe() { ++g_destroyed; }
  int32_t payload[16] = {};
};

// Derived classes inherit the operators.
struct DerivedProbe : Probe {
  int64_t more[4] = {};
};

class AllocatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_constructed = g_destroyed = 0;
    live_ = MKLiveAllocations();
  }
  void TearDown() override { EXPECT_EQ(live_, MKLiveAllocations()); }
  int64_t live_ = 0;
};

TEST_F(AllocatedTest, NewGivesNullWithoutRunningTheConstructor) {
  ScopedAllocLimit none(0);
  Probe* one = nullptr;
  Probe* many = nullptr;
  DerivedProbe* derived = nullptr;
  EXPECT_NO_THROW(one = new Probe);
  EXPECT_NO_THROW(many = new Probe[5]);
  EXPECT_NO_THROW(derived = new DerivedProbe);
  EXPECT_EQ(nullptr, one);
  EXPECT_EQ(nullptr, many);
  EXPECT_EQ(nullptr, derived);
  // A new-expression skips construction when a non-throwing allocation function returns null, so
  // none of the three attempts is counted.
  EXPECT_EQ(0, g_constructed);
}

TEST_F(AllocatedTest, NewAndDeleteGoThroughRuntimeMemory) {
  Probe* one = new Probe;
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(live_ + 1, MKLiveAllocations());
  delete one;
  EXPECT_EQ(live_, MKLiveAllocations());

  DerivedProbe* derived = new DerivedProbe;
  ASSERT_NE(nullptr, derived);
  EXPECT_EQ(live_ + 1, MKLiveAllocations());
  delete derived;

  Probe* many = new Probe[5];
  ASSERT_NE(nullptr, many);
  EXPECT_EQ(live_ + 1, MKLiveAllocations());  // one block for the whole array
  // One Probe and one DerivedProbe, whose base constructor counts too, came before the five array
  // elements.
  EXPECT_EQ(2 + 5, g_constructed);
  delete[] many;
  EXPECT_EQ(2 + 5, g_destroyed);
}

TEST_F(AllocatedTest, LimitCountsObjects) {
  ScopedAllocLimit two(2);
  Probe* a = new Probe;
  Probe* b = new Probe;
  Probe* c = new Probe;
  EXPECT_NE(nullptr, a);
  EXPECT_NE(nullptr, b);
  EXPECT_EQ(nullptr, c);
  // The third allocation failed, so its constructor did not run and the destructor count below
  // must also be 2.
  EXPECT_EQ(2, g_constructed);
  delete a;
  delete b;
  delete c;  // deleting null is allowed
  EXPECT_EQ(2, g_destroyed);
}

}  // namespace
