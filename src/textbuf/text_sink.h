// Where the writers put their text: straight to the buffer's stream, counting what went
// out. Every writer of the buffer goes through here, so a missing stream and the 32-bit
// limit of one stream write are handled once.
#ifndef PDFC_TEXTBUF_TEXT_SINK_H
#define PDFC_TEXTBUF_TEXT_SINK_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/stream_io.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

class TextSink {
 public:
  explicit TextSink(DSIO* stream) : stream_(stream), sink_(stream) {}

  // 0, or the code of the failed write (kErrArgument without a stream).
  int32_t Put(const void* data, size_t len) {
    if (len == 0) return kOk;
    if (!stream_) return kErrArgument;
    return len <= kSmallWrite ? sink_.WriteSmall(data, static_cast<int32_t>(len))
                              : sink_.Write(data, len);
  }
  int32_t PutChar(char c) { return Put(&c, 1); }
  // `count` copies of `c`, at most `piece` (1..kMaxPiece) bytes per write.
  int32_t PutRepeated(char c, uint64_t count, size_t piece) {
    if (piece == 0 || piece > kMaxPiece) piece = kMaxPiece;
    char area[kMaxPiece];
    std::memset(area, c, piece);
    while (count > 0) {
      const size_t n = count < piece ? static_cast<size_t>(count) : piece;
      const int32_t r = Put(area, n);
      if (Failed(r)) return r;
      count -= n;
    }
    return kOk;
  }

  int64_t written() const { return sink_.written(); }

  static constexpr size_t kMaxPiece = 256;

 private:
  static constexpr size_t kSmallWrite = INT32_MAX;

  DSIO* stream_;
  StreamSink sink_;
};

}  // namespace pdfcodecs

#endif
