// Driving a push codec (input and output areas handed in, a result after each call) over
// memory in pieces of any size, and the check that every cut gives the one-shot result.
#ifndef PDFC_TESTS_SUPPORT_PUSH_DRIVER_H
#define PDFC_TESTS_SUPPORT_PUSH_DRIVER_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/streams.h"

namespace pdfcodecs_test {

// What the codec waits for after a step.
enum class PushWants {
  kInput,   // its input area is used up
  kOutput,  // its output area is full
  kMore,    // nothing: step again
  kDone,    // the run is over; the step's code is the run's
};

struct PushStep {
  PushWants wants;
  int32_t code;
};

// A codec seen by the driver: a class with
//   void Input(const uint8_t* bytes, uint32_t n, bool last);  // the next piece, never null
//   bool End();  // input wanted and none left: true when the codec goes on (an encoder
//                // finishing), false when the run ends with the last step's code
//   void Output(uint8_t* area, uint32_t n);                     // a fresh output area
//   PushStep Step();                                           // one call of the codec
//   uint32_t Produced() const;                    // bytes written into the current area

// More steps than any test run needs: a run that gets here has found a loop.
constexpr int64_t kPushStepBound = 50000000;

// One run over `in`: pieces of `inChunk` bytes, output areas of `outChunk`. A driver may be
// copied mid-run together with its codec; the copy goes on where the original stopped.
// Each piece and area is a block of its own, exactly as large, so reads and writes beyond
// them are caught by the sanitizers.
class PushDriver {
 public:
  PushDriver(const Bytes& in, size_t inChunk, size_t outChunk)
      : in_(&in),
        inChunk_(std::max<size_t>(inChunk, 1)),
        outChunk_(std::max<size_t>(outChunk, 1)) {}

  int32_t code = 0;  // the last step's
  Bytes out;
  bool done = false;
  int64_t steps = 0;  // taken so far

  // At most `count` more steps of `codec` (until done when negative); true once done.
  template <class Codec>
  bool Drive(Codec& codec, int64_t count = -1) {
    if (done) return true;
    if (!started_) {
      started_ = true;
      Feed(codec);
    }
    NewArea(codec);  // a copy resumes in an area of its own
    for (; count != 0 && !done; --count) {
      if (++steps > kPushStepBound) {
        ADD_FAILURE() << "no end after " << kPushStepBound << " steps";
        break;
      }
      const PushStep s = codec.Step();
      code = s.code;
      switch (s.wants) {
        case PushWants::kOutput:
          Take(codec);
          NewArea(codec);
          break;
        case PushWants::kInput:
          if (pos_ < in_->size())
            Feed(codec);
          else if (ended_ || !codec.End())
            done = true;
          else
            ended_ = true;
          break;
        case PushWants::kMore:
          break;
        case PushWants::kDone:
          done = true;
          break;
      }
    }
    Take(codec);
    return done;
  }

 private:
  using Block = std::shared_ptr<uint8_t>;
  static Block NewBlock(size_t n) {
    return Block(new uint8_t[n ? n : 1](), std::default_delete<uint8_t[]>());
  }

  template <class Codec>
  void Feed(Codec& codec) {
    const size_t n = std::min(inChunk_, in_->size() - pos_);
    Block piece = NewBlock(n);
    std::copy(in_->begin() + pos_, in_->begin() + pos_ + n, piece.get());
    pos_ += n;
    codec.Input(piece.get(), static_cast<uint32_t>(n), pos_ == in_->size());
    piece_ = std::move(piece);  // the codec may still hold the previous one until now
  }
  template <class Codec>
  void NewArea(Codec& codec) {
    Block area = NewBlock(outChunk_);
    codec.Output(area.get(), static_cast<uint32_t>(outChunk_));
    area_ = std::move(area);
    taken_ = 0;
  }
  template <class Codec>
  void Take(Codec& codec) {
    const uint32_t produced = codec.Produced();
    if (produced > outChunk_ || produced < taken_) {
      ADD_FAILURE() << "the codec reports " << produced << " bytes in an area of " << outChunk_;
      return;
    }
    out.insert(out.end(), area_.get() + taken_, area_.get() + produced);
    taken_ = produced;
  }

  const Bytes* in_;
  size_t inChunk_, outChunk_;
  size_t pos_ = 0;
  bool started_ = false, ended_ = false;
  Block piece_, area_;
  uint32_t taken_ = 0;
};

struct PushRun {
  int32_t code = 0;
  Bytes out;
};

// A run from start to end.
template <class Codec>
PushRun DrivePush(Codec& codec, const Bytes& in, size_t inChunk, size_t outChunk) {
  PushDriver driver(in, inChunk, outChunk);
  driver.Drive(codec);
  return {driver.code, std::move(driver.out)};
}

// Piece sizes worth trying for `total` bytes: every size to 64, a spread beyond, the
// whole and one more.
inline std::vector<size_t> EverySize(size_t total) {
  std::vector<size_t> sizes;
  for (size_t k = 1; k <= std::min<size_t>(total, 64); ++k) sizes.push_back(k);
  for (size_t k = 67; k < total; k = k * 3 / 2 + 1) sizes.push_back(k);
  if (total > 64) sizes.push_back(total);
  sizes.push_back(total + 1);
  return sizes;
}

// A fresh codec run over the input with the given piece and area sizes.
using ChunkedRun = std::function<PushRun(size_t inChunk, size_t outChunk)>;

// The one-shot run (the whole input, a roomy area) against every input piece size with
// that area, every area size with the whole input, and both small together: each gives
// the same code and bytes. Returns the one-shot run.
inline PushRun ExpectEveryChunkingAlike(const Bytes& in, const ChunkedRun& run,
                                        const std::string& what = "") {
  constexpr size_t kRoomy = 1 << 20;
  const PushRun whole = run(in.size(), kRoomy);
  auto expectAlike = [&](size_t inChunk, size_t outChunk) {
    const PushRun cut = run(inChunk, outChunk);
    EXPECT_EQ(whole.code, cut.code) << what << " pieces " << inChunk << " areas " << outChunk;
    EXPECT_TRUE(whole.out == cut.out)
        << what << " pieces " << inChunk << " areas " << outChunk << ": " << cut.out.size()
        << " bytes, one-shot " << whole.out.size();
  };
  for (size_t k : EverySize(in.size())) expectAlike(k, kRoomy);
  for (size_t k : EverySize(whole.out.size())) expectAlike(in.size(), k);
  for (size_t k : EverySize(std::min(in.size(), whole.out.size()))) expectAlike(k, k);
  return whole;
}

}  // namespace pdfcodecs_test

#endif
