#include "filters/base85.h"
#include "base/text_chars.h"
#include "frame/chunk_feed.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

constexpr size_t kA85Chunk = 8192;
constexpr uint8_t kA85Zero = 'z';
constexpr uint8_t kA85EndMark = '~';
// The digit of a NUL byte; it also stands in for the end mark when a group is completed.
constexpr uint8_t kA85FillDigit = static_cast<uint8_t>(0 - kBase85Offset);

// Characters are not validated: every byte is a digit modulo 256.
constexpr uint8_t Base85Digit(uint8_t c) {
  return static_cast<uint8_t>(c - kBase85Offset);
}

// The group's value modulo 2^32, most significant digit first.
uint32_t GroupValue(const uint8_t (&digits)[kBase85GroupChars]) {
  uint32_t value = 0;
  for (uint8_t d : digits) value = value * kBase85Radix + d;
  return value;
}

// Collects five-character groups across chunks and white space; each group, or "z", is
// written with one write of its own.
class Base85Grouper {
 public:
  // Decodes until the end mark (sets *ended) or the end of the data. 0 or the write's code.
  int32_t Feed(const uint8_t* data, size_t len, StreamSink& sink, bool* ended) {
    for (size_t i = 0; i < len; ++i) {
      const uint8_t c = data[i];
      if (IsFilterWhiteSpace(c)) continue;
      switch (state_) {
        case State::kBetweenGroups:  // "z" or the first character of a group
          if (c == kA85Zero) {
            const uint8_t zeros[kBase85GroupBytes] = {};
            const int32_t r = sink.WriteSmall(zeros, sizeof zeros);
            if (Failed(r)) return r;
            break;
          }
          chars_[0] = c;
          count_ = 1;
          state_ = State::kInGroup;
          break;
        case State::kInGroup:  // the second to fifth character
          chars_[count_++] = c;
          if (count_ == kBase85GroupChars) {
            state_ = State::kBetweenGroups;
            const int32_t r = WriteGroup(sink, ended);
            if (Failed(r) || *ended) return r;
          }
          break;
      }
    }
    return kOk;
  }

  bool InGroup() const { return state_ == State::kInGroup; }

  // The input stopped inside a group: its missing characters are NUL bytes.
  int32_t FinishCutGroup(StreamSink& sink, bool* ended) {
    while (count_ < kBase85GroupChars) chars_[count_++] = 0;
    state_ = State::kBetweenGroups;
    return WriteGroup(sink, ended);
  }

 private:
  enum class State { kBetweenGroups, kInGroup };

  // A group holding the end mark at position i yields its first i - 1 bytes and ends
  // decoding; the characters from the mark on become the fill digit and zeros.
  int32_t WriteGroup(StreamSink& sink, bool* ended) {
    size_t mark = 0;
    while (mark < kBase85GroupChars && chars_[mark] != kA85EndMark) ++mark;
    uint8_t digits[kBase85GroupChars];
    for (size_t i = 0; i < kBase85GroupChars; ++i)
      digits[i] = i < mark ? Base85Digit(chars_[i]) : i == mark ? kA85FillDigit : 0;
    const uint32_t value = GroupValue(digits);
    const uint8_t bytes[kBase85GroupBytes] = {
        static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    *ended = mark < kBase85GroupChars;
    const size_t n = !*ended ? kBase85GroupBytes : mark >= 2 ? mark - 1 : 0;
    return n ? sink.WriteSmall(bytes, static_cast<int32_t>(n)) : kOk;
  }

  State state_ = State::kBetweenGroups;
  uint8_t chars_[kBase85GroupChars] = {};
  size_t count_ = 0;
};

}  // namespace

int32_t ASCII85Decode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  StreamSink sink(out);
  Base85Grouper grouper;
  const FeedResult fed =
      FeedChunks(in, length, start, kA85Chunk, [&](const uint8_t* data, size_t len, bool* ended) {
        return grouper.Feed(data, len, sink, ended);
      });
  if (fed.stop == FeedStop::kEnded || fed.stop == FeedStop::kFeedFailed) return fed.code;
  // Why the input stopped before the end mark. A cut group still counts; the stop is
  // reported where the next group would start.
  const int32_t stopped = fed.stop == FeedStop::kInputFailed ? fed.code : kErrEndOfData;
  if (grouper.InGroup()) {
    bool ended = false;
    const int32_t r = grouper.FinishCutGroup(sink, &ended);
    if (Failed(r) || ended) return r;
  }
  return stopped;
}

}  // namespace pdfcodecs
