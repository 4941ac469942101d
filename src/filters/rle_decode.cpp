#include <cstring>

#include "filters/run_length.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

// Decodes one run per call: a length byte, then its literal bytes or its repeated byte,
// written with one write. The run buffer lives on the stack.
class RunLengthDecoder {
 public:
  RunLengthDecoder(StreamSource& source, StreamSink& sink) : source_(source), sink_(sink) {}

  // 0 after the end-of-data code or the last owed byte, else a failure.
  int32_t Run() {
    while (!source_.exhausted()) {
      uint8_t code;
      int32_t r = source_.ReadByte(&code);
      if (Failed(r)) return r;
      if (code == kRleEndOfData) return kOk;
      if (source_.exhausted()) return kErrDamaged;  // a length byte with nothing after it
      r = code <= kRleMaxLiteralCode ? CopyLiteral(code + 1u) : Repeat(kRleRepeatBase - code);
      if (Failed(r)) return r;
    }
    return kOk;
  }

 private:
  int32_t CopyLiteral(size_t n) {
    if (static_cast<int64_t>(n) > source_.owed()) return kErrDamaged;
    const int64_t got = source_.ReadChunk(run_, n);
    if (got < 0) return static_cast<int32_t>(got);
    return sink_.Write(run_, n);
  }

  int32_t Repeat(size_t n) {
    uint8_t byte;
    const int32_t r = source_.ReadByte(&byte);
    if (Failed(r)) return r;
    std::memset(run_, byte, n);
    return sink_.Write(run_, n);
  }

  StreamSource& source_;
  StreamSink& sink_;
  uint8_t run_[kRleMaxRun];
};

}  // namespace

int32_t rle_decode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  return RunRleCoder<RunLengthDecoder>(out, in, length, start);
}

}  // namespace pdfcodecs
