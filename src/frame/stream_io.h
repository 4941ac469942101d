// The stream contract every filter function follows, and the pieces that keep it.
//
// - Start: before reading, the input is positioned with an absolute seek to the caller's
//   start; a failed seek is returned at once and nothing is written.
// - Owed bytes: the caller's length is the number of bytes owed from the start (a negative
//   length owes nothing). Reads come in chunks of at most a fixed size and never ask for
//   more than is still owed.
// - Negative results: a stream operation that returns a negative 64-bit value has failed;
//   its upper 32 bits are the result code, which the function returns unchanged after
//   freeing its memory. Nothing more is written after a failure; output already written
//   stays written.
// - Short reads: a Read asking for more than the stream holds reads nothing and returns
//   kErrEndOfData in the upper half and the bytes left in the lower half. A filter
//   function passes that on like any failure (ReadChunk). Readers that take whatever is
//   there (the bitmap decoder; the JBIG2 and JPEG readers) read the bytes left
//   instead, once (ReadWhatIsLeft, ReadChunkOrRest, PieceSource).
//
// chunk_pump.h and chunk_feed.h hold the loops built on these pieces.
#ifndef PDFC_FRAME_STREAM_IO_H
#define PDFC_FRAME_STREAM_IO_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Reads `len` bytes, or the k < len bytes left when the stream holds fewer. The count read
// (below len only at the stream's end), or the negative result of the first Read when it
// failed otherwise, reported nothing left, or its second Read failed too.
int64_t ReadWhatIsLeft(DSIO* in, void* buf, int32_t len);

class StreamSource {
 public:
  // `length` bytes are owed from the start position (a negative length owes nothing).
  StreamSource(DSIO* in, int64_t length) : in_(in), owed_(length > 0 ? length : 0) {}

  // Positions the input with an absolute seek; 0 or the seek's code.
  int32_t Begin(int64_t start);
  int64_t owed() const { return owed_; }
  bool exhausted() const { return owed_ == 0; }

  // Reads min(max, owed) bytes into `buf`; the count read, or a negative result code.
  int64_t ReadChunk(void* buf, size_t max);
  // As ReadChunk, but a stream holding fewer bytes gives those (ReadWhatIsLeft): the count
  // is then below what was asked and the next call fails with kErrEndOfData.
  int64_t ReadChunkOrRest(void* buf, size_t max);
  // Reads one owed byte; 0 or a result code (kErrEndOfData when nothing is owed).
  int32_t ReadByte(uint8_t* byte);

 private:
  int32_t NextChunkSize(size_t max) const;

  DSIO* in_;
  int64_t owed_;
};

// One piece of a PieceSource: bytes in memory, or `length` bytes of a stream from `start`.
struct SourcePiece {
  static SourcePiece Memory(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size, nullptr, 0, 0};
  }
  static SourcePiece Stream(DSIO* in, int64_t start, int64_t length) {
    return {nullptr, 0, in, start, length};
  }

  const uint8_t* data;  // a memory piece when `in` is null
  size_t size;
  DSIO* in;
  int64_t start;
  int64_t length;  // negative: nothing
};

// Several pieces read in turn as one sequence of chunks (a made-up header, then the data
// of one stream, then of another). No chunk spans two pieces. A stream piece is positioned
// at its start when it is reached, even when it is empty, and read with ReadChunkOrRest:
// the bytes it has arrive, then its kErrEndOfData ends the sequence. The pieces are not
// copied and must outlive the source.
class PieceSource {
 public:
  PieceSource(const SourcePiece* pieces, size_t count) : pieces_(pieces), count_(count) {}
  template <size_t N>
  explicit PieceSource(const SourcePiece (&pieces)[N]) : PieceSource(pieces, N) {}

  // The next chunk of at most `max` bytes (max > 0): its size, 0 once every piece is read,
  // or a negative result code of a failed seek or read, which every later call repeats.
  int64_t ReadChunk(void* buf, size_t max);
  // The piece the last chunk (or failure) came from.
  size_t piece() const { return index_; }
  // Leaves the rest of that piece unread (before the first chunk: all of the first piece);
  // the next chunk comes from a later piece.
  void SkipRestOfPiece() {
    entered_ = true;
    rest_ = 0;
  }

 private:
  int32_t Enter();
  int64_t ReadFromPiece(void* buf, size_t max);

  const SourcePiece* pieces_;
  size_t count_;
  size_t index_ = 0;
  bool entered_ = false;  // positioned at the current piece's start
  int64_t rest_ = 0;      // bytes of the current piece not read yet
  size_t at_ = 0;         // offset of the next byte of a memory piece
  int32_t failure_ = kOk;
};

class StreamSink {
 public:
  explicit StreamSink(DSIO* out) : out_(out) {}

  // Writes `len` bytes (split into 32-bit pieces as needed); 0 or a result code.
  int32_t Write(const void* data, size_t len);
  // One small unit straight to the stream (the decoders' per-unit writes).
  int32_t WriteSmall(const void* data, int32_t len) {
    const int64_t r = out_->Write(data, len);
    if (r < 0) return CodeOf(r);
    written_ += len;
    return kOk;
  }
  int32_t WriteByte(uint8_t byte) { return WriteSmall(&byte, 1); }
  int64_t written() const { return written_; }

 private:
  DSIO* out_;
  int64_t written_ = 0;
};

}  // namespace pdfcodecs

#endif
