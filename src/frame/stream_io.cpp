#include "frame/stream_io.h"

#include <climits>

namespace pdfcodecs {

int32_t StreamSource::Begin(int64_t start) {
  return CodeOf(in_->Seek(kSeekSet, start));
}

int64_t StreamSource::ReadChunk(void* buf, size_t max) {
  int64_t n = owed_ < static_cast<int64_t>(max) ? owed_ : static_cast<int64_t>(max);
  if (n > INT32_MAX) n = INT32_MAX;
  if (n == 0) return 0;
  const int64_t r = in_->Read(buf, static_cast<int32_t>(n));
  if (r < 0) return CodeOf(r);
  owed_ -= n;
  return n;
}

int32_t StreamSource::ReadByte(uint8_t* byte) {
  if (owed_ == 0) return kErrEndOfData;
  const int64_t r = in_->Read(byte, 1);
  if (r < 0) return CodeOf(r);
  --owed_;
  return kOk;
}

int32_t StreamSink::Write(const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    const int32_t n = len > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(len);
    const int64_t r = out_->Write(p, n);
    if (r < 0) return CodeOf(r);
    written_ += n;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return kOk;
}

}  // namespace pdfcodecs
