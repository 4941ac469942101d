// The stream side of every filter function: the input positioned at its start and read in
// chunks never beyond the bytes owed, output written with stream results turned into
// result codes (a negative 64-bit result gives its upper 32 bits).
#ifndef PDFC_FRAME_STREAM_IO_H
#define PDFC_FRAME_STREAM_IO_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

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
  // Reads one owed byte; 0 or a result code (kErrEndOfData when nothing is owed).
  int32_t ReadByte(uint8_t* byte);

 private:
  DSIO* in_;
  int64_t owed_;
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
