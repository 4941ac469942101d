// The stream layer: the short-read rule.
#include "frame/stream_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

constexpr int64_t kPass = INT64_MAX;  // a scripted answer meaning: behave as a memory stream

// A memory stream that logs its calls ("s<offset>", "r<position>+<len>") and can answer
// chosen reads or seeks (by index) with a fixed result instead.
class ScriptedStream : public DSIO {
 public:
  explicit ScriptedStream(Bytes data) : data_(std::move(data)) {}

  std::vector<int64_t> readAnswers;  // by read index; kPass or absent: a real read
  int64_t failSeekAt = -1;
  std::vector<std::string> log;

  int64_t GetPosition() override { return pos_; }
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }
  int64_t Seek(int32_t, int64_t offset) override {
    log.push_back("s" + std::to_string(offset));
    if (seeks_++ == failSeekAt) return StreamFailure(kErrStreamIO);
    pos_ = offset;
    return pos_;
  }
  int64_t Read(void* buf, int32_t len) override {
    log.push_back("r" + std::to_string(pos_) + "+" + std::to_string(len));
    const size_t index = reads_++;
    if (index < readAnswers.size() && readAnswers[index] != kPass) return readAnswers[index];
    const int64_t left = static_cast<int64_t>(data_.size()) - pos_;
    if (len > left) return StreamFailure(kErrEndOfData, static_cast<uint32_t>(left));
    std::copy(data_.begin() + pos_, data_.begin() + pos_ + len, static_cast<uint8_t*>(buf));
    pos_ += len;
    return len;
  }
  int64_t Write(const void*, int32_t) override { return StreamFailure(kErrUnsupported); }

 private:
  Bytes data_;
  int64_t pos_ = 0;
  int64_t seeks_ = 0;
  size_t reads_ = 0;
};

Bytes Numbered(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}

Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<ptrdiff_t>(from),
               b.begin() + static_cast<ptrdiff_t>(from + n));
}

TEST(ReadWhatIsLeft, Table) {
  const Bytes data = Numbered(10, 1);
  const int64_t other = StreamFailure(kErrStreamIO, 3);
  struct Case {
    const char* what;
    int64_t position;
    int32_t len;
    std::vector<int64_t> answers;
    int64_t want;  // the result
    Bytes bytes;   // what lands in the buffer
    int64_t endPosition;
  };
  const Case cases[] = {
      {"all there", 2, 5, {}, 5, Slice(data, 2, 5), 7},
      {"exactly what is left", 4, 6, {}, 6, Slice(data, 4, 6), 10},
      {"fewer left: those are read", 7, 5, {}, 3, Slice(data, 7, 3), 10},
      {"nothing left", 10, 4, {}, StreamFailure(kErrEndOfData, 0), {}, 10},
      {"another failure passes unchanged", 0, 4, {other}, other, {}, 0},
      {"the second read fails too", 7, 5, {kPass, other}, StreamFailure(kErrEndOfData, 3), {}, 7},
      {"a count left that is not below the ask",
       0,
       4,
       {StreamFailure(kErrEndOfData, 4)},
       StreamFailure(kErrEndOfData, 4),
       {},
       0},
      {"a count handed over short", 0, 4, {2}, 2, {}, 0},
      {"a count above the ask", 0, 4, {9}, 4, {}, 0},
  };
  for (const Case& c : cases) {
    ScriptedStream in(data);
    in.readAnswers = c.answers;
    in.Seek(kSeekSet, c.position);
    Bytes buf(static_cast<size_t>(c.len), 0xEE);
    const int64_t got = ReadWhatIsLeft(&in, buf.data(), c.len);
    EXPECT_EQ(c.want, got) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(c.bytes, Slice(buf, 0, c.bytes.size())) << c.what;
    }
    EXPECT_EQ(c.endPosition, in.GetPosition()) << c.what;
  }
}

TEST(StreamSource, ReadChunkOrRestGivesTheBytesThereThenEndOfData) {
  const Bytes data = Numbered(20, 3);
  for (size_t max : {1, 4, 6, 100}) {
    ScriptedStream in(data);
    StreamSource source(&in, 30);  // 25 owed from 5, 15 there
    ASSERT_EQ(kOk, source.Begin(5));
    Bytes got;
    int64_t n;
    Bytes buf(max);
    while ((n = source.ReadChunkOrRest(buf.data(), max)) > 0) {
      ASSERT_LE(static_cast<size_t>(n), max);
      got.insert(got.end(), buf.begin(), buf.begin() + n);
    }
    EXPECT_EQ(kErrEndOfData, n) << "max " << max;
    EXPECT_EQ(Slice(data, 5, 15), got) << "max " << max;
    EXPECT_EQ(15, source.owed()) << "max " << max;
  }
  // The strict read takes nothing from a short stream.
  ScriptedStream in(data);
  StreamSource source(&in, 30);
  Bytes buf(100);
  EXPECT_EQ(kErrEndOfData, source.ReadChunk(buf.data(), buf.size()));
  EXPECT_EQ(30, source.owed());
  EXPECT_EQ(0, in.GetPosition());
}

}  // namespace
