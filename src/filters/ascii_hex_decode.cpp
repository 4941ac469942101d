#include "base/text_chars.h"
#include "frame/chunk_feed.h"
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
  StreamSink sink(out);
  HexPairer pairer;
  const FeedResult fed =
      FeedChunks(in, length, start, kHexChunk, [&](const uint8_t* data, size_t len, bool* ended) {
        return pairer.Feed(data, len, sink, ended);
      });
  if (Failed(fed.code)) return fed.code;
  return pairer.Finish(sink);
}

}  // namespace pdfcodecs
