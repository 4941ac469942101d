// The JFIF decoder's default tables: contents, one copy per process, safe first use.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frame/process_tables.h"
#include "pdfcodecs/memory.h"
#include "support/alloc_limit.h"

using namespace pdfcodecs;

namespace {

// ITU-T T.81 Annex K, tables K.1 (luminance) and K.2 (chrominance), row by row.
constexpr uint8_t kK1[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
// The lines wrap at 22 values, so the rows of 8 don't start where the source lines do: the second
// row begins at the ninth value, 18.
constexpr uint8_t kK2[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Turns a null table into an empty vector, so a failed lookup shows up as a mismatch in EXPECT_EQ
// instead of a read through null.
std::vector<uint8_t> Table(const uint8_t* p) {
  return p ? std::vector<uint8_t>(p, p + 64) : std::vector<uint8_t>();
}

TEST(ProcessTables, DefaultQuantTablesHoldAnnexK) {
  EXPECT_EQ(std::vector<uint8_t>(kK1, kK1 + 64), Table(JfifDefaultQuantTable(kJfifQuantLuminance)));
  EXPECT_EQ(std::vector<uint8_t>(kK2, kK2 + 64),
            Table(JfifDefaultQuantTable(kJfifQuantChrominance)));
  // An index on either side of the two tables gives null and not a neighbouring table.
  EXPECT_EQ(nullptr, JfifDefaultQuantTable(2));
  EXPECT_EQ(nullptr, JfifDefaultQuantTable(-1));
  const uint8_t* dc = JfifDefaultDcValues();
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(0, dc[0]);
  EXPECT_EQ(1, dc[1]);
}

TEST(ProcessTables, EveryCallGivesTheSameTable) {
  const int64_t live = MKLiveAllocations();
  // Drops what earlier tests may have left behind, so the count taken next is a baseline without
  // these tables.
  ReleaseJfifQuantTables();
  const int64_t released = MKLiveAllocations();
  // Not a strict comparison: whether the tables existed before the release depends on which tests
  // ran first in this process.
  EXPECT_LE(released, live);
  const uint8_t* first = JfifDefaultQuantTable(0);
  const uint8_t* second = JfifDefaultQuantTable(1);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first, JfifDefaultQuantTable(0));
    EXPECT_EQ(second, JfifDefaultQuantTable(1));
  }
  // Eight calls in all, yet two more live allocations than after the release: one for each table,
  // none for a repeated call.
  EXPECT_EQ(released + 2, MKLiveAllocations());
}

TEST(ProcessTables, FirstUseWithoutMemoryGivesNullAndLaterSucceeds) {
  // A table left by an earlier test would be handed out without allocating, and the limit below
  // would then prove nothing.
  ReleaseJfifQuantTables();
  {
    pdfcodecs_test::ScopedAllocLimit none(0);
    EXPECT_EQ(nullptr, JfifDefaultQuantTable(0));
  }
  // The failed first call must not be remembered: once the limit's scope has ended, the same call
  // builds the table.
  EXPECT_EQ(std::vector<uint8_t>(kK1, kK1 + 64), Table(JfifDefaultQuantTable(0)));
}

TEST(ProcessTables, ThreadsRacingTheFirstCallShareOneTable) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    // Each round needs a new first call to race for. No thread of the previous round is still
    // running here, since all were joined.
    ReleaseJfifQuantTables();
    const int64_t live = MKLiveAllocations();
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    const uint8_t* got[kThreads][2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        // Spinning holds each thread until all eight have started, so their first calls fall close
        // together. Without this gate an early thread could build both tables before the last one
        // exists.
        while (!go.load()) {
        }
        got[t][0] = JfifDefaultQuantTable(0);
        got[t][1] = JfifDefaultQuantTable(1);
      });
    }
    while (ready.load() < kThreads) {
    }
    go.store(true);
    // The join comes before any look at got: it makes the threads' plain writes visible here, and
    // it lets the ASSERT below return without leaving a joinable thread behind.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_NE(nullptr, got[t][0]);
      EXPECT_EQ(got[0][0], got[t][0]) << "round " << round << " thread " << t;
      EXPECT_EQ(got[0][1], got[t][1]) << "round " << round << " thread " << t;
    }
    EXPECT_EQ(std::vector<uint8_t>(kK2, kK2 + 64), Table(got[0][1]));
    EXPECT_EQ(live + 2, MKLiveAllocations()) << "round " << round;  // losers freed theirs
  }
}

}  // namespace
