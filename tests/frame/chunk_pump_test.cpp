// The shared chunked read/decode/write loop, driven with toy codecs over memory streams.
#include "frame/chunk_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/alloc_limit.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

constexpr uint8_t kEndCount = 0;       // a count of 0 ends the data
constexpr uint8_t kDamageCount = 255;  // a count of 255 is damage
constexpr char kTrailer[] = "END";     // what a draining expander adds after its input
constexpr size_t kTrailerSize = sizeof kTrailer - 1;

struct ToyOptions {
  EndAction atEnd = EndAction::kFinish;
  bool flushOnFailure = true;
};

// The input and output areas the pump hands to a toy codec.
class ToyAreas {
 public:
  void SetInput(const uint8_t* data, size_t len, bool /*last*/) {
    in_ = data;
    inEnd_ = data + len;
  }
  void SetOutput(uint8_t* area, size_t cap) {
    out_ = area;
    cap_ = cap;
    filled_ = 0;
  }
  size_t OutputFilled() const { return filled_; }

 protected:
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  uint8_t* out_ = nullptr;
  size_t cap_ = 0;
  size_t filled_ = 0;
};

// Expands (count, value) pairs into `count` copies of `value`, resuming anywhere: in the
// middle of a pair when input runs out, in the middle of a run when the output area is full.
class RunExpander : public ToyAreas {
 public:
  explicit RunExpander(ToyOptions options) : options_(options) {}

  EndAction InputEnded() {
    if (options_.atEnd == EndAction::kContinue) state_ = kDrain;
    return options_.atEnd;
  }
  bool FlushOnFailure() const { return options_.flushOnFailure; }
  int32_t FailureCode(int64_t written) const { return written > 0 ? kWarnDamaged : kErrDamaged; }
  int32_t EndFailureCode() const { return kErrCodecUnfinished; }

  PumpStep Step() {
    for (;;) {
      switch (state_) {
        case kCount:  // expects the count of the next pair
          if (in_ == inEnd_) return PumpStep::kNeedInput;
          count_ = *in_++;
          if (count_ == kEndCount) return PumpStep::kFinished;
          if (count_ == kDamageCount) return PumpStep::kFailed;
          state_ = kValue;
          break;
        case kValue:  // expects the value of the pair
          if (in_ == inEnd_) return PumpStep::kNeedInput;
          value_ = *in_++;
          state_ = kRun;
          break;
        case kRun:  // needs output space for the rest of the run
          for (; count_ > 0; --count_) {
            if (filled_ == cap_) return PumpStep::kOutputFull;
            out_[filled_++] = value_;
          }
          state_ = kCount;
          break;
        case kDrain:  // input is over; needs output space for the trailer
          for (; trailerAt_ < kTrailerSize; ++trailerAt_) {
            if (filled_ == cap_) return PumpStep::kOutputFull;
            out_[filled_++] = static_cast<uint8_t>(kTrailer[trailerAt_]);
          }
          return PumpStep::kFinished;
      }
    }
  }

 private:
  enum State { kCount, kValue, kRun, kDrain };
  ToyOptions options_;
  State state_ = kCount;
  uint32_t count_ = 0;
  uint8_t value_ = 0;
  size_t trailerAt_ = 0;
};

struct Outcome {
  int32_t code;
  Bytes out;
};

// What the pump must deliver, worked out without any chunking.
Outcome Expected(const Bytes& in, const ToyOptions& options, size_t outCap) {
  Bytes all;
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t count = in[i++];
    if (count == kEndCount) return {kOk, all};
    if (count == kDamageCount) {
      if (!options.flushOnFailure && !all.empty())  // only the areas that filled up
        all.resize((all.size() + outCap - 1) / outCap * outCap - outCap);
      return {all.empty() ? kErrDamaged : kWarnDamaged, all};
    }
    if (i == in.size()) break;  // a count without its value
    all.insert(all.end(), count, in[i++]);
  }
  switch (options.atEnd) {
    case EndAction::kFinish:
      break;
    case EndAction::kContinue:
      all.insert(all.end(), kTrailer, kTrailer + kTrailerSize);
      break;
    case EndAction::kFail:
      if (!all.empty()) all.resize((all.size() + outCap - 1) / outCap * outCap - outCap);
      return {kErrCodecUnfinished, all};
  }
  return {kOk, all};
}

// A memory stream that logs each call ('s' seek, 'r' read, 'w' write; upper case when the
// call was made to fail) and counts the bytes asked of it.
class ScriptedStream : public DSizedMemoryBlock {
 public:
  explicit ScriptedStream(std::string* log) : log_(log) {}

  int64_t failSeekAt = -1, failReadAt = -1, failWriteAt = -1;
  int64_t seeks = 0, reads = 0, writes = 0;
  int64_t requested = 0;

  int64_t Seek(int32_t origin, int64_t offset) override {
    if (!Log('s', seeks++ == failSeekAt)) return StreamFailure(kErrStreamIO);
    return DSizedMemoryBlock::Seek(origin, offset);
  }
  int64_t Read(void* buf, int32_t len) override {
    if (!Log('r', reads++ == failReadAt)) return StreamFailure(kErrStreamIO);
    requested += len;
    return DSizedMemoryBlock::Read(buf, len);
  }
  int64_t Write(const void* buf, int32_t len) override {
    if (!Log('w', writes++ == failWriteAt)) return StreamFailure(kErrStreamIO);
    return DSizedMemoryBlock::Write(buf, len);
  }

 private:
  bool Log(char op, bool fail) {
    log_->push_back(fail ? static_cast<char>(op - 'a' + 'A') : op);
    return !fail;
  }
  std::string* log_;
};

// Deterministic pairs with counts 1..200.
Bytes Runs(size_t pairs, uint32_t seed) {
  Bytes b;
  for (size_t i = 0; i < pairs; ++i) {
    seed = seed * 1103515245u + 12345u;
    b.push_back(static_cast<uint8_t>(1 + (seed >> 16) % 200));
    b.push_back(static_cast<uint8_t>(seed >> 8));
  }
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One pump run over fresh streams: the input holds `stream` and `length` bytes are owed
// from `start`; the faults and the allocation limit apply to the pump alone.
struct PumpSetup {
  ToyOptions options;
  size_t inCap = 16384;
  size_t outCap = 16384;
  int64_t start = 0;
  int64_t length = -1;  // -1: the whole stream
  int64_t failSeekAt = -1, failReadAt = -1, failWriteAt = -1;
  int64_t allocLimit = -1;
  int32_t noMemoryCode = kErrNoMemory;
};

struct PumpRun {
  int32_t code;
  Bytes out;
  std::string log;
  int64_t requested;    // bytes asked of the input
  int64_t endPosition;  // of the input
  int64_t liveAfter;    // blocks still allocated once the streams are gone, less those before
};

PumpRun Pump(const Bytes& stream, const PumpSetup& setup = PumpSetup()) {
  PumpRun run;
  const int64_t live = MKLiveAllocations();
  {
    ScriptedStream input(&run.log), output(&run.log);
    Fill(input, stream);
    run.log.clear();
    input.seeks = input.writes = 0;
    input.failSeekAt = setup.failSeekAt;
    input.failReadAt = setup.failReadAt;
    output.failWriteAt = setup.failWriteAt;
    RunExpander codec(setup.options);
    PumpConfig config;
    config.inputCapacity = setup.inCap;
    config.outputCapacity = setup.outCap;
    config.noMemoryCode = setup.noMemoryCode;
    const int64_t length = setup.length < 0 ? static_cast<int64_t>(stream.size()) : setup.length;
    {
      ScopedAllocLimit limit(setup.allocLimit);
      run.code = RunChunkPump(codec, &output, &input, length, setup.start, config);
    }
    run.out = Contents(output);
    run.requested = input.requested;
    run.endPosition = input.GetPosition();
  }
  run.liveAfter = MKLiveAllocations() - live;
  return run;
}

Bytes Prefix(const Bytes& all, size_t n) {
  return Bytes(all.begin(), all.begin() + static_cast<ptrdiff_t>(std::min(n, all.size())));
}

const size_t kCapacities[] = {1, 2, 7, 16384};

TEST(ChunkPump, EveryChunkingGivesTheSameResult) {
  struct Input {
    const char* what;
    Bytes data;
  };
  const Input inputs[] = {
      {"runs", Runs(300, 1)},
      {"runs, end, junk", Cat(Cat(Runs(40, 2), {kEndCount}), Runs(5, 3))},
      {"runs, damage", Cat(Runs(40, 4), {kDamageCount, 9, 9})},
      {"damage first", {kDamageCount, 3, 3}},
      {"dangling count", Cat(Runs(3, 5), {17})},
      {"end first", {kEndCount, 4, 4}},
      {"empty", {}},
  };
  const ToyOptions options[] = {
      {EndAction::kFinish, true},
      {EndAction::kContinue, true},
      {EndAction::kFail, false},
  };
  for (const Input& input : inputs) {
    for (const ToyOptions& opt : options) {
      for (size_t inCap : kCapacities) {
        for (size_t outCap : kCapacities) {
          PumpSetup setup;
          setup.options = opt;
          setup.inCap = inCap;
          setup.outCap = outCap;
          const Outcome want = Expected(input.data, opt, outCap);
          const PumpRun got = Pump(input.data, setup);
          const std::string where = std::string(input.what) + ", end action " +
                                    std::to_string(static_cast<int>(opt.atEnd)) + ", in " +
                                    std::to_string(inCap) + ", out " + std::to_string(outCap);
          ASSERT_EQ(want.code, got.code) << where;
          ASSERT_EQ(want.out, got.out) << where;
          ASSERT_LE(got.requested, static_cast<int64_t>(input.data.size())) << where;
          ASSERT_EQ(0, got.liveAfter) << where;
        }
      }
    }
  }
}

TEST(ChunkPump, HonoursStartAndNeverReadsBeyondLength) {
  const Bytes prefix = Runs(10, 6), data = Runs(500, 7), suffix = Runs(10, 8);
  const Bytes want = Expected(data, {}, 16384).out;
  for (size_t inCap : kCapacities) {
    PumpSetup setup;
    setup.inCap = inCap;
    setup.start = static_cast<int64_t>(prefix.size());
    setup.length = static_cast<int64_t>(data.size());
    const PumpRun got = Pump(Cat(Cat(prefix, data), suffix), setup);
    EXPECT_EQ(kOk, got.code) << "in " << inCap;
    EXPECT_EQ(want, got.out) << "in " << inCap;
    EXPECT_EQ(setup.length, got.requested) << "in " << inCap;
    EXPECT_EQ(setup.start + setup.length, got.endPosition) << "in " << inCap;
    EXPECT_EQ(0, got.liveAfter) << "in " << inCap;
  }
}

TEST(ChunkPump, InputShorterThanLengthEndsWithEndOfData) {
  const Bytes data = Runs(50, 9);
  const Bytes all = Expected(data, {}, 7).out;
  for (size_t inCap : kCapacities) {
    PumpSetup setup;
    setup.inCap = inCap;
    setup.outCap = 7;
    setup.length = static_cast<int64_t>(data.size()) + 1;
    const PumpRun got = Pump(data, setup);
    EXPECT_EQ(kErrEndOfData, got.code) << "in " << inCap;
    // Whole areas written before the failed read stay written; nothing follows the read.
    EXPECT_EQ(0u, got.out.size() % 7) << "in " << inCap;
    EXPECT_EQ(Prefix(all, got.out.size()), got.out) << "in " << inCap;
    EXPECT_EQ('r', got.log.back()) << "in " << inCap;
    EXPECT_EQ(0, got.liveAfter) << "in " << inCap;
  }
}

TEST(ChunkPump, FailedSeekReturnsItsCodeAndWritesNothing) {
  PumpSetup setup;
  setup.failSeekAt = 0;
  const PumpRun got = Pump(Runs(10, 10), setup);
  EXPECT_EQ(kErrStreamIO, got.code);
  EXPECT_EQ("S", got.log);
  EXPECT_TRUE(got.out.empty());
  EXPECT_EQ(0, got.liveAfter);
}

// Fails the read (or write) with each index in turn: the pump returns that code at once,
// touches no stream afterwards, and what it wrote is a prefix of the full output.
void FailEachCall(bool reads) {
  const Bytes data = Runs(60, 11);
  PumpSetup setup;
  setup.inCap = 7;
  setup.outCap = 16;
  const PumpRun clean = Pump(data, setup);
  ASSERT_EQ(kOk, clean.code);
  const int64_t calls = std::count(clean.log.begin(), clean.log.end(), reads ? 'r' : 'w');
  ASSERT_GT(calls, 5);
  for (int64_t i = 0; i < calls; ++i) {
    (reads ? setup.failReadAt : setup.failWriteAt) = i;
    const PumpRun got = Pump(data, setup);
    EXPECT_EQ(kErrStreamIO, got.code) << "call " << i;
    EXPECT_EQ(reads ? 'R' : 'W', got.log.back()) << "call " << i << ": " << got.log;
    EXPECT_EQ(Prefix(clean.out, got.out.size()), got.out) << "call " << i;
    EXPECT_LT(got.out.size(), clean.out.size()) << "call " << i;
    EXPECT_EQ(0, got.liveAfter) << "call " << i;
  }
}

TEST(ChunkPump, FailedReadAtEveryCall) {
  FailEachCall(true);
}

TEST(ChunkPump, FailedWriteAtEveryCall) {
  FailEachCall(false);
}

TEST(ChunkPump, BlockAllocationFailureReturnsTheConfiguredCode) {
  for (int32_t code : {kErrNoMemory, kErrNoMemoryF4}) {
    PumpSetup setup;
    setup.allocLimit = 0;
    setup.noMemoryCode = code;
    const PumpRun got = Pump(Runs(10, 12), setup);
    EXPECT_EQ(code, got.code);
    EXPECT_EQ("s", got.log);  // positioned, then nothing read or written
    EXPECT_EQ(0, got.liveAfter);
  }
}

// Turns each input byte into three copies, never splitting the three across areas.
class Tripler : public ToyAreas {
 public:
  PumpStep Step() {
    for (; in_ < inEnd_; ++in_) {
      if (cap_ - filled_ < 3) return PumpStep::kOutputFull;
      for (int i = 0; i < 3; ++i) out_[filled_++] = *in_;
    }
    return PumpStep::kNeedInput;
  }
  EndAction InputEnded() { return EndAction::kFinish; }
  bool FlushOnFailure() const { return true; }
  int32_t FailureCode(int64_t) const { return kErrDamaged; }
  int32_t EndFailureCode() const { return kErrDamaged; }
};

TEST(ChunkPump, AFullAreaIsWrittenOnlyAsFarAsFilled) {
  const Bytes data = ToBytes("abcdefghijklmnopqrstuvwxyz");
  Bytes want;
  for (uint8_t c : data) want.insert(want.end(), 3, c);
  for (size_t outCap : {3, 7, 8, 16384}) {
    DSizedMemoryBlock input, output;
    Fill(input, data);
    Tripler codec;
    PumpConfig config;
    config.inputCapacity = 5;
    config.outputCapacity = outCap;
    EXPECT_EQ(kOk,
              RunChunkPump(codec, &output, &input, static_cast<int64_t>(data.size()), 0, config));
    EXPECT_EQ(want, Contents(output)) << "out " << outCap;
  }
}

}  // namespace
