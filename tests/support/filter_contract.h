// The contract every filter function keeps with its streams and the memory path, checked
// over memory and hostile streams: failing calls, short input and allocation failures.
#ifndef PDFC_TESTS_SUPPORT_FILTER_CONTRACT_H
#define PDFC_TESTS_SUPPORT_FILTER_CONTRACT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace pdfcodecs_test {

// A filter function in the common shape; others are wrapped to it.
using FilterFn = std::function<int32_t(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                                       int64_t start)>;

struct FilterRun {
  int32_t code;
  Bytes out;
};

// Runs `filter` over `input` held in a memory stream, all of it from position 0.
inline FilterRun RunFilter(FilterFn filter, const Bytes& input) {
  pdfcodecs::DSizedMemoryBlock in, out;
  Fill(in, input);
  const int32_t code = filter(&out, &in, static_cast<int32_t>(input.size()), 0);
  return {code, Contents(out)};
}

inline FilterRun RunFilter(FilterFn filter, const std::string& input) {
  return RunFilter(filter, ToBytes(input));
}

struct JournalRun {
  int32_t code;
  Bytes out;
  std::vector<StreamEvent> journal;
};

enum class FailAt { kNothing, kSeek, kRead, kWrite };

// The length argument meaning "all of the input after the start".
constexpr int32_t kWholeInput = INT32_MIN;

// Runs `filter` from `start` with the chosen call (by index) of the chosen kind failing.
inline JournalRun RunJournaled(FilterFn filter, const Bytes& input, FailAt what = FailAt::kNothing,
                               int64_t index = 0, int32_t length = kWholeInput, int64_t start = 0) {
  JournalRun run;
  FailingStream in(&run.journal, input), out(&run.journal, {});
  if (what == FailAt::kSeek) in.failSeek = index;
  if (what == FailAt::kRead) in.failReadAt = index;
  if (what == FailAt::kWrite) out.failWriteAt = index;
  if (length == kWholeInput) length = static_cast<int32_t>(input.size() - start);
  run.code = filter(&out, &in, length, start);
  run.out = out.written;
  return run;
}

inline int64_t CountOps(const std::vector<StreamEvent>& journal, char op) {
  int64_t n = 0;
  for (const auto& e : journal) n += e.op == op;
  return n;
}

// Bytes written by the first `writes` writes of a journal.
inline size_t WrittenBy(const std::vector<StreamEvent>& journal, int64_t writes) {
  size_t n = 0;
  for (const auto& e : journal) {
    if (e.op != 'w' || writes == 0) continue;
    n += static_cast<size_t>(e.size);
    --writes;
  }
  return n;
}

// Writes the journal made after its first failed call.
inline int64_t WritesAfterFailure(const std::vector<StreamEvent>& journal) {
  size_t i = 0;
  while (i < journal.size() && !journal[i].failed) ++i;
  int64_t n = 0;
  for (++i; i < journal.size(); ++i) n += journal[i].op == 'w';
  return n;
}

// The call indices worth failing among `total`: the first few, a spread, the last.
inline std::vector<int64_t> FailureIndices(int64_t total) {
  std::vector<int64_t> picks;
  const int64_t stride = total / 24 + 1;
  for (int64_t k = 0; k < total; ++k)
    if (k < 24 || k % stride == 0 || k == total - 1) picks.push_back(k);
  return picks;
}

// A failing seek, read or write at any call: its code comes back, the output written
// before it stays written and nothing is written after it. Filters that finish a cut unit
// after a failed read may write `writesAfterReadFailure` times more.
inline void ExpectStreamFailuresStop(FilterFn filter, const Bytes& input,
                                     int64_t writesAfterReadFailure = 0) {
  const JournalRun clean = RunJournaled(filter, input);
  ASSERT_FALSE(pdfcodecs::Failed(clean.code));

  const JournalRun seek = RunJournaled(filter, input, FailAt::kSeek, 0);
  EXPECT_EQ(pdfcodecs::kErrStreamIO, seek.code);
  EXPECT_EQ(1u, seek.journal.size()) << "nothing after a failed seek";

  for (int64_t k : FailureIndices(CountOps(clean.journal, 'r'))) {
    const JournalRun run = RunJournaled(filter, input, FailAt::kRead, k);
    EXPECT_EQ(pdfcodecs::kErrStreamIO, run.code) << "read " << k;
    EXPECT_LE(WritesAfterFailure(run.journal), writesAfterReadFailure) << "read " << k;
    const int64_t before = CountOps(run.journal, 'w') - WritesAfterFailure(run.journal);
    const size_t kept = WrittenBy(clean.journal, before);
    ASSERT_LE(kept, run.out.size()) << "read " << k;
    EXPECT_TRUE(std::equal(clean.out.begin(), clean.out.begin() + kept, run.out.begin()))
        << "read " << k;
  }

  for (int64_t k : FailureIndices(CountOps(clean.journal, 'w'))) {
    const JournalRun run = RunJournaled(filter, input, FailAt::kWrite, k);
    EXPECT_EQ(pdfcodecs::kErrStreamIO, run.code) << "write " << k;
    EXPECT_TRUE(run.journal.back().failed) << "write " << k << ": calls after the failure";
    EXPECT_EQ(Bytes(clean.out.begin(), clean.out.begin() + WrittenBy(clean.journal, k)), run.out)
        << "write " << k;
  }
}

// What an allocation sweep of a filter function expects.
struct FilterSweep {
  int32_t noMemory = pdfcodecs::kErrNoMemory;  // the filter's own out-of-memory code
  // The output holds room for the whole result beforehand, so only the filter's own
  // allocations count; otherwise the output's growth fails as well.
  bool reserveOutput = false;
  enum class Left { kPrefix, kNothing } failedOutput = Left::kPrefix;  // what a failure wrote
};

// With n = 0, 1, ... allocations allowed the filter fails with its out-of-memory code and
// frees all it took, until it has what it needs and gives the clean result.
inline void ExpectAllocFailuresClean(FilterFn filter, const Bytes& input,
                                     const FilterSweep& sweep = {}) {
  const FilterRun clean = RunFilter(filter, input);
  SweepAllocations(clean.code, sweep.noMemory, [&](const Limited& limited) {
    pdfcodecs::DSizedMemoryBlock in, out;
    Fill(in, input);
    if (sweep.reserveOutput) out.Create(0, static_cast<uint32_t>(clean.out.size()));
    const int32_t code =
        limited([&] { return filter(&out, &in, static_cast<int32_t>(input.size()), 0); });
    const Bytes got = Contents(out);
    if (code == clean.code) {
      EXPECT_EQ(clean.out, got);
    } else if (sweep.failedOutput == FilterSweep::Left::kNothing) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_TRUE(got.size() <= clean.out.size() &&
                  std::equal(got.begin(), got.end(), clean.out.begin()))
          << "not a prefix of the clean output";
    }
    return code;
  });
}

// Without any allocation allowed the filter still gives its clean result.
inline void ExpectNoAllocation(FilterFn filter, const Bytes& input) {
  const JournalRun clean = RunJournaled(filter, input);
  const int64_t live = pdfcodecs::MKLiveAllocations();
  std::vector<StreamEvent> journal;
  FailingStream in(&journal, input), out(&journal, {});
  const int32_t code =
      Limited(0)([&] { return filter(&out, &in, static_cast<int32_t>(input.size()), 0); });
  EXPECT_EQ(clean.code, code);
  EXPECT_EQ(clean.out, out.written);
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
}

// Asking for more bytes than the stream holds returns 0x820203ea; the output written
// before the short read stays.
inline void ExpectShortInputEndOfData(FilterFn filter, const Bytes& input) {
  const JournalRun run =
      RunJournaled(filter, input, FailAt::kNothing, 0, static_cast<int32_t>(input.size() + 7));
  EXPECT_EQ(pdfcodecs::kErrEndOfData, run.code);
  EXPECT_EQ(0, WritesAfterFailure(run.journal));
}

}  // namespace pdfcodecs_test

#endif
