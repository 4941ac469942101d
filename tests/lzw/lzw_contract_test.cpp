// The LZW codec classes under every allocation limit: set up and run to the end, and
// copied partway through a run, by construction and by assignment.
#include <gtest/gtest.h>

#include <functional>

#include "lzw/lzw_harness.h"
#include "pdfcodecs/lzw.h"
#include "support/alloc_limit.h"
#include "support/push_driver.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

const Bytes& Text() {
  static const Bytes text = TextLikeData(20000, 21);
  return text;
}

const Bytes& Coded() {
  static const Bytes lzw = ControlEncode(Text(), Text().size(), 1 << 16).out;
  return lzw;
}

// `run` made, started and driven to the end under every limit: it fails with `noMemory`
// or gives the unlimited run.
void ExpectWholeRunsSwept(const std::function<PushRun()>& run, int32_t noMemory) {
  const PushRun whole = run();
  SweepAllocations(whole.code, noMemory, [&](const Limited& limited) {
    const PushRun got = limited(run);
    if (got.code == whole.code) {
      EXPECT_EQ(whole.out, got.out);
    }
    return got.code;
  });
}

TEST(LzwContract, RunsUnderEveryAllocationLimit) {
  ExpectWholeRunsSwept([] { return ControlDecode(Coded(), 100, 100); }, kErrNoMemory);
  ExpectWholeRunsSwept([] { return ControlEncode(Text(), 100, 100); }, kErrNoMemory);
  ExpectWholeRunsSwept([] { return ClassDecode(Coded(), 100, 100); }, kErrNoMemory);
  ExpectWholeRunsSwept([] { return ClassEncode(Text(), 100, 100); }, kErrNoMemory);
}

// Copies of `Codec` made after a few steps under every limit, by construction and by
// assignment: a copy without memory answers `failedCopy` at its next call; one that got
// its memory ends as the uncopied run.
template <class Codec, class Start, class Adapt>
void ExpectCopiesSwept(const Bytes& in, Start start, Adapt adapt, int32_t failedCopy) {
  constexpr size_t kPiece = 100;
  Codec uncopied;
  start(uncopied);
  auto whole = adapt(uncopied);
  const PushRun expected = DrivePush(whole, in, kPiece, kPiece);
  for (bool assign : {false, true}) {
    SCOPED_TRACE(assign ? "assigned" : "constructed");
    SweepAllocations(expected.code, failedCopy, [&](const Limited& limited) {
      Codec original, target;
      start(original);
      auto first = adapt(original);
      PushDriver driver(in, kPiece, kPiece);
      EXPECT_FALSE(driver.Drive(first, 40));
      PushDriver rest = driver;
      const int32_t code = limited([&] {
        auto finish = [&](Codec& copy) {
          auto copied = adapt(copy);
          rest.Drive(copied);
          return rest.code;
        };
        if (assign) {
          target = original;
          return finish(target);
        }
        Codec copy(original);
        return finish(copy);
      });
      if (code == expected.code) {
        EXPECT_EQ(expected.out, rest.out);
      }
      return code;
    });
  }
}

TEST(LzwContract, CopiesUnderEveryAllocationLimit) {
  ExpectCopiesSwept<LZWControl>(
      Coded(), [](LZWControl& c) { c.StartDecompress(1); },
      [](LZWControl& c) { return ControlCodec(c, false); }, kErrNoMemory);
  ExpectCopiesSwept<LZWControl>(
      Text(), [](LZWControl& c) { c.StartCompress(); },
      [](LZWControl& c) { return ControlCodec(c, true); }, kErrNoMemory);
  ExpectCopiesSwept<LZW_Decoder>(
      Coded(), [](LZW_Decoder& d) { d.StartDecompress(1); }, DecoderCodec, kErrNotStarted);
  ExpectCopiesSwept<LZW_Encoder>(
      Text(), [](LZW_Encoder& e) { e.StartCompress(1); }, EncoderCodec, kErrNotStarted);
}

}  // namespace
