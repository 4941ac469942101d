#include "filters/text_chars.h"
#include "frame/owned.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

constexpr size_t kHexChunk = 8192;

// Pairs hex digits into bytes; a digit is held across chunks and white space.
class HexPairer {
 public:
  // Decodes bytes until '>' (sets *ended) or the end of the data; each byte is written
  // at once. Returns 0 or the write's code.
  int32_t Feed(const uint8_t* data, size_t len, StreamSink& sink, bool* ended) {
    for (size_t i = 0; i < len; ++i) {
      const uint8_t digit = kHexClasses[data[i]];
      if (digit == kHexSkip) continue;
      if (digit == kHexStop) {
        *ended = true;
        return kOk;
      }
      if (!holding_) {
        held_ = digit;
        holding_ = true;
        continue;
      }
      holding_ = false;
      const int32_t r = sink.WriteByte(static_cast<uint8_t>(held_ << 4 | digit));
      if (Failed(r)) return r;
    }
    return kOk;
  }

  // A lone last digit is the high half of a byte.
  int32_t Finish(StreamSink& sink) {
    if (!holding_) return kOk;
    holding_ = false;
    return sink.WriteByte(static_cast<uint8_t>(held_ << 4));
  }

 private:
  uint8_t held_ = 0;
  bool holding_ = false;
};

}  // namespace

int32_t ASCIIHEXDecode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  StreamSource source(in, length);
  StreamSink sink(out);
  int32_t r = source.Begin(start);
  if (Failed(r) || length <= 0) return r;

  MKBlock chunk(static_cast<size_t>(length) < kHexChunk ? static_cast<size_t>(length) : kHexChunk);
  if (!chunk) return kErrNoMemory;

  HexPairer pairer;
  bool ended = false;
  while (!ended && !source.exhausted()) {
    const int64_t n = source.ReadChunk(chunk.get(), chunk.size());
    if (n < 0) return static_cast<int32_t>(n);
    r = pairer.Feed(chunk.get(), static_cast<size_t>(n), sink, &ended);
    if (Failed(r)) return r;
  }
  return pairer.Finish(sink);
}

}  // namespace pdfcodecs
