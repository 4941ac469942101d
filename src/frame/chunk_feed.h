// The chunk loop of the decoders that read their input but keep their own window (the
// ASCII decoders): the bytes owed are read chunk by chunk into one work block and handed
// to the decoder, which writes its output itself.
#ifndef PDFC_FRAME_CHUNK_FEED_H
#define PDFC_FRAME_CHUNK_FEED_H

#include <cstddef>
#include <cstdint>

#include "frame/owned.h"
#include "frame/stream_io.h"

namespace pdfcodecs {

// Why FeedChunks stopped.
enum class FeedStop {
  kEnded,        // the decoder found the end of its data
  kInputDone,    // every owed byte was fed
  kFeedFailed,   // the decoder failed; `code` is its code
  kInputFailed,  // the seek, the work block or a read failed; `code` is its code
};

struct FeedResult {
  FeedStop stop;
  int32_t code;  // the failure's code, else what the last feed returned (0)
};

// Positions `in` at `start`, then feeds the `length` bytes owed (none when negative) in
// chunks of at most `chunkLimit` (> 0) bytes to `feed(const uint8_t* data, size_t len,
// bool* ended)`, which returns 0 or a failure and sets *ended at the end of its data. The
// work block of min(length, chunkLimit) bytes is taken only when something is owed, and
// freed on every path.
template <class Feed>
FeedResult FeedChunks(DSIO* in, int64_t length, int64_t start, size_t chunkLimit, Feed&& feed) {
  if (chunkLimit == 0) return {FeedStop::kInputFailed, kErrArgument};
  StreamSource source(in, length);
  int32_t r = source.Begin(start);
  if (Failed(r)) return {FeedStop::kInputFailed, r};
  if (source.exhausted()) return {FeedStop::kInputDone, kOk};

  MKBlock chunk(source.owed() < static_cast<int64_t>(chunkLimit)
                    ? static_cast<size_t>(source.owed())
                    : chunkLimit);
  if (!chunk) return {FeedStop::kInputFailed, kErrNoMemory};

  while (!source.exhausted()) {
    const int64_t n = source.ReadChunk(chunk.get(), chunk.size());
    if (n < 0) return {FeedStop::kInputFailed, static_cast<int32_t>(n)};
    bool ended = false;
    r = feed(static_cast<const uint8_t*>(chunk.get()), static_cast<size_t>(n), &ended);
    if (Failed(r)) return {FeedStop::kFeedFailed, r};
    if (ended) return {FeedStop::kEnded, r};
  }
  return {FeedStop::kInputDone, kOk};
}

}  // namespace pdfcodecs

#endif
