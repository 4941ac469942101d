// The chunk loop of the decoders that keep their own window, driven by a toy decoder.
#include "frame/chunk_feed.h"

#include <gtest/gtest.h>

#include <string>

#include "support/alloc_limit.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Runs FeedChunks over in-memory streams with a toy decoder as its callback, then checks why the
// loop stopped, the code it gave, what the decoder saw and where the input was left. The Feed
// helpers gather all of this into one FeedRun. Later tests inject seek, read and allocation
// failures and check that no work block stays allocated.
constexpr uint8_t kEndMark = '!';  // the toy's data ends here
constexpr uint8_t kBadMark = '#';  // the toy fails here

// Collects the bytes before its end mark and the size of every chunk it was handed.
struct Toy {
  Bytes seen;
  std::vector<size_t> chunks;

  // Logs the chunk size before scanning, so a chunk cut short by a mark still counts in full.
  // Bytes after a mark in the same chunk are dropped, and `ended` is written at the end mark
  // alone.
  int32_t Take(const uint8_t* data, size_t len, bool* ended) {
    chunks.push_back(len);
    for (size_t i = 0; i < len; ++i) {
      if (data[i] == kBadMark) return kErrDamaged;
      if (data[i] == kEndMark) {
        *ended = true;
        return kOk;
      }
      seen.push_back(data[i]);
    }
    return kOk;
  }
};

struct FeedRun {
  FeedResult result;
  Toy toy;
  int64_t reads;
  int64_t endPosition;
};

// Copies the read count and final position out of the stream, because the overload below destroys
// its stream on return.
FeedRun Feed(FailingStream& in, int64_t length, int64_t start, size_t limit) {
  FeedRun run;
  run.result = FeedChunks(&in, length, start, limit, [&](const uint8_t* d, size_t n, bool* ended) {
    return run.toy.Take(d, n, ended);
  });
  run.reads = in.reads;
  run.endPosition = in.GetPosition();
  return run;
}

FeedRun Feed(const std::string& data, int64_t length, int64_t start, size_t limit) {
  FailingStream in(ToBytes(data));
  return Feed(in, length, start, limit);
}

TEST(FeedChunks, StopsAndChunks) {
  struct Case {
    const char* what;
    std::string data;
    int64_t length, start;
    size_t limit;
    FeedStop stop;
    int32_t code;
    std::string seen;
    std::vector<size_t> chunks;
    int64_t endPosition;
  };
  // clang-format off
  const Case cases[] = {
      {"owed bytes in chunks", "xxabcdefgyy", 7, 2, 3, FeedStop::kInputDone, kOk, "abcdefg", {3, 3, 1}, 9},
      {"chunk of all that is owed", "abcdefg", 7, 0, 8192, FeedStop::kInputDone, kOk, "abcdefg", {7}, 7},
      {"chunks of one", "abc", 3, 0, 1, FeedStop::kInputDone, kOk, "abc", {1, 1, 1}, 3},
      {"end mark: no more reads", "ab!cdefgh", 9, 0, 3, FeedStop::kEnded, kOk, "ab", {3}, 3},
      {"end mark last in a chunk", "abc!defgh", 9, 0, 4, FeedStop::kEnded, kOk, "abc", {4}, 4},
      {"decoder failure", "abcd#fgh", 8, 0, 4, FeedStop::kFeedFailed, kErrDamaged, "abcd", {4, 4}, 8},
      {"nothing owed", "abc", 0, 1, 4, FeedStop::kInputDone, kOk, "", {}, 1},
      {"negative length", "abc", -5, 2, 4, FeedStop::kInputDone, kOk, "", {}, 2},
      {"more owed than there", "abcde", 7, 0, 3, FeedStop::kInputFailed, kErrEndOfData, "abc", {3}, 3},
      {"no chunk size", "abc", 3, 0, 0, FeedStop::kInputFailed, kErrArgument, "", {}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // In the first case 7 bytes are owed from offset 2 in chunks of at most 3, which gives 3, 3, 1
    // and position 9. An end mark leaves the input after the whole chunk, not after the mark. With
    // 7 owed but 5 present, the second read finds 2 bytes instead of 3, so the toy never sees "de"
    // and the position stays 3.
    const FeedRun run = Feed(c.data, c.length, c.start, c.limit);
    EXPECT_EQ(c.stop, run.result.stop) << c.what;
    EXPECT_EQ(c.code, run.result.code) << c.what;
    EXPECT_EQ(c.seen, ToString(run.toy.seen)) << c.what;
    EXPECT_EQ(c.chunks, run.toy.chunks) << c.what;
    EXPECT_EQ(c.endPosition, run.endPosition) << c.what;
  }
}

TEST(FeedChunks, StreamFailureAtEveryCall) {
  const std::string data(40, 'a');
  FailingStream seekFails(ToBytes(data));
  seekFails.failSeek = 0;
  FeedRun run = Feed(seekFails, 40, 0, 7);
  EXPECT_EQ(FeedStop::kInputFailed, run.result.stop);
  EXPECT_EQ(kErrStreamIO, run.result.code);
  // A failed seek must end the run before any data is read from the wrong place.
  EXPECT_EQ(0, run.reads);

  for (int64_t k = 0; k < 6; ++k) {  // reads of 7 7 7 7 7 5
    FailingStream in(ToBytes(data));
    in.failReadAt = k;
    run = Feed(in, 40, 0, 7);
    EXPECT_EQ(FeedStop::kInputFailed, run.result.stop) << "read " << k;
    EXPECT_EQ(kErrStreamIO, run.result.code) << "read " << k;
    // Each read before the failing one delivered a full chunk: for k = 2, reads 0 and 1 gave 14
    // bytes.
    EXPECT_EQ(static_cast<size_t>(7 * k), run.toy.seen.size()) << "read " << k;
    EXPECT_EQ(k + 1, run.reads) << "read " << k << ": no read after the failure";
  }
}

TEST(FeedChunks, WorkBlockFailureAndRelease) {
  const int64_t live = MKLiveAllocations();
  {
    ScopedAllocLimit limit(0);
    const FeedRun refused = Feed("abc", 3, 0, 8);
    EXPECT_EQ(FeedStop::kInputFailed, refused.result.stop);
    EXPECT_EQ(kErrNoMemory, refused.result.code);
    // The work block is obtained before the first read, so a refusal leaves the input unread.
    EXPECT_EQ(0, refused.reads);
    // Nothing owed needs no block.
    EXPECT_EQ(FeedStop::kInputDone, Feed("abc", 0, 0, 8).result.stop);
  }
  // Three exits with the block already held: decoder failure, end mark and input one byte short.
  // The live count must return to its starting value after all of them.
  EXPECT_EQ(FeedStop::kFeedFailed, Feed("a#c", 3, 0, 8).result.stop);
  EXPECT_EQ(FeedStop::kEnded, Feed("a!c", 3, 0, 8).result.stop);
  EXPECT_EQ(FeedStop::kInputFailed, Feed("abc", 4, 0, 8).result.stop);
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
