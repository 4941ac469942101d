#include "filters/run_length.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

constexpr size_t kRleWindow = 512;  // a power of two: positions wrap with a mask
constexpr size_t kRleWindowMask = kRleWindow - 1;

// Input passes through a circular window on the stack; the bytes of the one pending
// sequence stay there until they are written, so no allocation is needed.
class RunLengthEncoder {
 public:
  RunLengthEncoder(StreamSource& source, StreamSink& sink) : source_(source), sink_(sink) {}

  int32_t Run() {
    while (!source_.exhausted()) {
      size_t at = readPos_;
      size_t got = 0;
      const int32_t r = Refill(&got);
      if (Failed(r)) return r;
      for (; got > 0; --got, at = (at + 1) & kRleWindowMask) {
        const int32_t e = Examine(at);
        if (Failed(e)) return e;
      }
    }
    const int32_t r = WritePending();
    return Failed(r) ? r : sink_.WriteByte(kRleEndOfData);
  }

 private:
  enum class Kind { kNone, kRepeat, kLiteral };

  // Fills the window after the last byte read, up to the pending sequence's first byte.
  int32_t Refill(size_t* got) {
    const int64_t owed = source_.owed();
    size_t want = kRleWindow - count_;
    if (owed < static_cast<int64_t>(want)) want = static_cast<size_t>(owed);
    const size_t toEnd = kRleWindow - readPos_;
    const size_t head = want < toEnd ? want : toEnd;
    int64_t n = source_.ReadChunk(window_ + readPos_, head);
    if (n >= 0 && want > head) n = source_.ReadChunk(window_, want - head);
    if (n < 0) return static_cast<int32_t>(n);
    readPos_ = (readPos_ + want) & kRleWindowMask;
    *got = want;
    return kOk;
  }

  int32_t Examine(size_t at) {
    const uint8_t byte = window_[at];
    if (count_ == kRleMaxRun) {
      const int32_t r = WritePending();
      return Failed(r) ? r : StartRepeat(at, byte);
    }
    switch (kind_) {
      case Kind::kNone:  // the first input byte
        return StartRepeat(at, byte);
      case Kind::kRepeat:
        if (byte == last_) {
          ++count_;
        } else if (count_ == 1) {
          kind_ = Kind::kLiteral;
          count_ = 2;
          last_ = byte;
        } else {
          const int32_t r = WritePending();
          return Failed(r) ? r : StartRepeat(at, byte);
        }
        return kOk;
      case Kind::kLiteral:
        if (byte != last_) {
          ++count_;
          last_ = byte;
          return kOk;
        }
        return SplitLiteral(at);
    }
    return kOk;
  }

  int32_t StartRepeat(size_t at, uint8_t byte) {
    kind_ = Kind::kRepeat;
    first_ = at;
    count_ = 1;
    last_ = byte;
    return kOk;
  }

  // A literal whose last byte comes again: the literal ends before it, and that byte
  // with the current one begins a repeat.
  int32_t SplitLiteral(size_t at) {
    --count_;
    const int32_t r = WritePending();
    if (Failed(r)) return r;
    StartRepeat((at - 1) & kRleWindowMask, last_);
    count_ = 2;
    return kOk;
  }

  int32_t WritePending() {
    switch (kind_) {
      case Kind::kNone:
        return kOk;
      case Kind::kRepeat: {
        const uint8_t run[2] = {static_cast<uint8_t>(count_ == 1 ? 0 : kRleRepeatBase - count_),
                                last_};
        return sink_.Write(run, sizeof run);
      }
      case Kind::kLiteral:
        return WriteLiteral();
    }
    return kOk;
  }

  // The literal's bytes as they stand in the window, in two writes when they wrap.
  int32_t WriteLiteral() {
    int32_t r = sink_.WriteByte(static_cast<uint8_t>(count_ - 1));
    if (Failed(r)) return r;
    const size_t toEnd = kRleWindow - first_;
    const size_t head = count_ < toEnd ? count_ : toEnd;
    r = sink_.Write(window_ + first_, head);
    if (Failed(r) || head == count_) return r;
    return sink_.Write(window_, count_ - head);
  }

  StreamSource& source_;
  StreamSink& sink_;
  uint8_t window_[kRleWindow];
  size_t readPos_ = 0;  // window position after the last byte read
  Kind kind_ = Kind::kNone;
  size_t first_ = 0;  // window position of the pending sequence's first byte
  size_t count_ = 0;
  uint8_t last_ = 0;
};

}  // namespace

int32_t rle_encode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  if (length < 1) return kErrArgument;
  return RunRleCoder<RunLengthEncoder>(out, in, length, start);
}

}  // namespace pdfcodecs
