// Position, size and whole-stream operations of DBuffer.
#include <cstdint>

#include "pdfcodecs/textbuf.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kLargestReported = 0xFFFFFFFFu;

uint32_t Reported(int64_t r) {
  if (r < 0) return 0;
  return r > kLargestReported ? kLargestReported : static_cast<uint32_t>(r);
}

}  // namespace

uint32_t DBuffer::GetPos() {
  return stream ? Reported(stream->GetPosition()) : 0;
}

uint32_t DBuffer::GetTotalSize() {
  return stream ? Reported(stream->GetSize()) : 0;
}

int32_t DBuffer::SetPos(uint32_t pos) {
  if (!stream) return kErrArgument;
  const int64_t size = stream->GetSize();
  const int64_t target = size < 0 ? 0 : (pos < size ? static_cast<int64_t>(pos) : size);
  return CodeOf(stream->Seek(kSeekSet, target));
}

int32_t DBuffer::EnsureSize(uint32_t n) {
  if (!stream) return kErrArgument;
  const int64_t position = stream->GetPosition();
  if (position < 0) return CodeOf(position);
  const int64_t size = stream->GetSize();
  if (size < 0) return CodeOf(size);
  const int64_t needed = position + n;
  return needed > size ? CodeOf(stream->SetSize(needed)) : kOk;
}

int32_t DBuffer::Collapse() {
  return stream ? CodeOf(stream->Collapse()) : kErrArgument;
}

// The bytes before the position are the ones written so far: they are copied from the
// start, and the position ends where it was.
int32_t DBuffer::CopyTo(DBuffer* other) {
  if (!stream || !other || !other->stream) return kErrArgument;
  const int64_t count = stream->GetPosition();
  if (count < 0) return CodeOf(count);
  const int64_t rewound = stream->Seek(kSeekSet, 0);
  if (rewound < 0) return CodeOf(rewound);
  const int64_t r = other->stream->CopyFrom(stream, 0, 0, 0, count);
  if (r < 0) {
    stream->Seek(kSeekSet, count);
    return CodeOf(r);
  }
  return kOk;
}

int32_t DBuffer::Free() {
  return kErrUnsupported;
}

}  // namespace pdfcodecs
