// Run-length bitmap data read from a stream in 64 KB blocks, as a byte source of RleReader.
#ifndef PDFC_RASTER_RLE_STREAM_BYTES_H
#define PDFC_RASTER_RLE_STREAM_BYTES_H

#include <cstdint>

#include "frame/stream_io.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

constexpr int32_t kRleBlock = 65536;

// The stream in blocks of kRleBlock bytes; a short final block is read again at its true
// length. A failed read ends the bytes like the end of the stream.
class StreamBytes {
 public:
  // `block` holds kRleBlock bytes.
  StreamBytes(DSIO* in, uint8_t* block) : in_(in), block_(block) {}
  bool Next(uint8_t* byte) {
    if (pos_ == size_ && !Refill()) return false;
    *byte = block_[pos_++];
    return true;
  }

 private:
  bool Refill() {
    if (ended_) return false;
    pos_ = 0;
    const int64_t n = ReadWhatIsLeft(in_, block_, kRleBlock);
    size_ = n > 0 ? static_cast<int32_t>(n) : 0;
    ended_ = n < kRleBlock;
    return size_ > 0;
  }

  DSIO* in_;
  uint8_t* block_;
  int32_t pos_ = 0;
  int32_t size_ = 0;
  bool ended_ = false;
};

}  // namespace pdfcodecs

#endif
