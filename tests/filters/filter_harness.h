// Running a filter function over memory and hostile streams, shared by the filter tests.
#ifndef PDFC_TESTS_FILTERS_FILTER_HARNESS_H
#define PDFC_TESTS_FILTERS_FILTER_HARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "support/streams.h"

namespace pdfcodecs_test {

using FilterFn = int32_t (*)(pdfcodecs::DSIO*, pdfcodecs::DSIO*, int32_t, int64_t);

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

inline Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(gen());
  return b;
}

// One stream call as the filter made it.
struct StreamEvent {
  char op;  // 's' seek, 'r' read, 'w' write
  int64_t size;
  bool failed;
};

// A FailingStream that adds its calls to a journal shared by the input and the output,
// so the order of reads and writes can be checked.
class JournalStream : public FailingStream {
 public:
  JournalStream(std::vector<StreamEvent>* journal, Bytes data = {})
      : FailingStream(std::move(data)), journal_(journal) {}

  int64_t Seek(int32_t origin, int64_t offset) override {
    return Log('s', 0, FailingStream::Seek(origin, offset));
  }
  int64_t Read(void* buf, int32_t len) override {
    return Log('r', len, FailingStream::Read(buf, len));
  }
  int64_t Write(const void* buf, int32_t len) override {
    return Log('w', len, FailingStream::Write(buf, len));
  }

 private:
  int64_t Log(char op, int64_t size, int64_t result) {
    journal_->push_back({op, size, result < 0});
    return result;
  }
  std::vector<StreamEvent>* journal_;
};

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
  JournalStream in(&run.journal, input), out(&run.journal);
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

// With n = 0, 1, ... allocations allowed the filter fails with 0x820503e8 and frees all it
// took, until it has what it needs and gives the clean result.
inline void ExpectAllocFailuresClean(FilterFn filter, const Bytes& input) {
  const FilterRun clean = RunFilter(filter, input);
  const int64_t live = pdfcodecs::MKLiveAllocations();
  bool succeeded = false;
  for (int64_t n = 0; n < 64 && !succeeded; ++n) {
    FilterRun run;
    {
      pdfcodecs::DSizedMemoryBlock in, out;
      Fill(in, input);
      pdfcodecs::MKSetAllocLimit(n);
      run.code = filter(&out, &in, static_cast<int32_t>(input.size()), 0);
      pdfcodecs::MKSetAllocLimit(-1);
      run.out = Contents(out);
    }
    EXPECT_EQ(live, pdfcodecs::MKLiveAllocations()) << "limit " << n;
    if (run.code == clean.code) {
      EXPECT_EQ(clean.out, run.out) << "limit " << n;
      succeeded = true;
    } else {
      EXPECT_EQ(pdfcodecs::kErrNoMemory, run.code) << "limit " << n;
    }
  }
  EXPECT_TRUE(succeeded);
}

// Without any allocation allowed the filter still gives its clean result.
inline void ExpectNoAllocation(FilterFn filter, const Bytes& input) {
  const JournalRun clean = RunJournaled(filter, input);
  const int64_t live = pdfcodecs::MKLiveAllocations();
  std::vector<StreamEvent> journal;
  JournalStream in(&journal, input), out(&journal);
  pdfcodecs::MKSetAllocLimit(0);
  const int32_t code = filter(&out, &in, static_cast<int32_t>(input.size()), 0);
  pdfcodecs::MKSetAllocLimit(-1);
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

// Encoding then decoding random data of many lengths, some placed after a prefix, gives
// the data back.
inline void ExpectRoundTrips(FilterFn encode, FilterFn decode, size_t minLength = 0) {
  std::vector<size_t> lengths;
  for (size_t n = minLength; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(1000);
  lengths.push_back(100000);
  for (size_t n : lengths) {
    const Bytes data = RandomBytes(n, static_cast<uint32_t>(n));
    const int64_t start = static_cast<int64_t>(n % 5);
    Bytes placed = RandomBytes(static_cast<size_t>(start), 99);
    placed.insert(placed.end(), data.begin(), data.end());
    pdfcodecs::DSizedMemoryBlock in, encoded, decoded;
    Fill(in, placed);
    ASSERT_EQ(pdfcodecs::kOk, encode(&encoded, &in, static_cast<int32_t>(n), start)) << n;
    encoded.Seek(pdfcodecs::kSeekSet, 0);
    ASSERT_EQ(pdfcodecs::kOk,
              decode(&decoded, &encoded, static_cast<int32_t>(encoded.GetSize()), 0))
        << n;
    EXPECT_EQ(data, Contents(decoded)) << n;
  }
}

}  // namespace pdfcodecs_test

#endif
