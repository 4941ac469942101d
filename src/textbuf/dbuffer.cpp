// DBuffer: construction, plain and formatted writes, position and whole-stream operations;
// DMemBuffer over its own memory block.
#include <cstring>

#include "pdfcodecs/textbuf.h"
#include "textbuf/format_arguments.h"
#include "textbuf/formatter.h"
#include "textbuf/text_sink.h"

namespace pdfcodecs {
namespace {

constexpr char kLineFeed = '\n';
constexpr size_t kRepeatPiece = 64;

constexpr uint32_t kLargestReported = 0xFFFFFFFFu;

// Squeezes a 64-bit stream result into 32 bits: an error code becomes 0, so it looks like an empty
// stream, and 5 GiB becomes 0xFFFFFFFF.
uint32_t Reported(int64_t r) {
  if (r < 0) return 0;
  return r > kLargestReported ? kLargestReported : static_cast<uint32_t>(r);
}

int32_t PutLineFeed(DSIO* stream) {
  return TextSink(stream).PutChar(kLineFeed);
}

}  // namespace

DBuffer::DBuffer(DSIO* stream_, int32_t ownsStream_) : stream(stream_), ownsStream(ownsStream_) {}

// The copy borrows the stream without owning it, so it must not be used once the owner has deleted
// it.
DBuffer::DBuffer(const DBuffer& other)
    : MKAllocated(), stream(other.stream), ownsStream(0), label(other.label) {}

DBuffer& DBuffer::operator=(const DBuffer& other) {
  if (this == &other) return *this;
  // When both already share one stream it must survive, because it is kept on the next line.
  if (stream != other.stream) ReleaseStream();
  stream = other.stream;
  ownsStream = 0;
  label = other.label;
  return *this;
}

DBuffer::~DBuffer() {
  ReleaseStream();
}

// Both fields are cleared, so a second call finds nothing to delete.
void DBuffer::ReleaseStream() {
  if (ownsStream && stream) delete stream;
  stream = nullptr;
  ownsStream = 0;
}

int32_t DBuffer::Write(const unsigned char* data, uint32_t len) {
  return data ? TextSink(stream).Put(data, len) : kOk;
}

// A negative `len` means zero-terminated text; otherwise exactly `len` bytes go out, zeros
// included.
int32_t DBuffer::Write(const char* text, int32_t len) {
  if (!text) return kOk;
  const size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
  return TextSink(stream).Put(text, n);
}

int32_t DBuffer::Write(char c, uint32_t count) {
  return TextSink(stream).PutRepeated(c, count, kRepeatPiece);
}

// Null text counts as a successful empty write, so the line feed still follows.
int32_t DBuffer::WriteLn(const char* text, int32_t len) {
  const int32_t r = Write(text, len);
  return Failed(r) ? r : PutLineFeed(stream);
}

int32_t DBuffer::WriteLn(const unsigned char* data, uint32_t len) {
  const int32_t r = Write(data, len);
  return Failed(r) ? r : PutLineFeed(stream);
}

int32_t DBuffer::WR_newline() {
  return PutLineFeed(stream);
}

int32_t DBuffer::Writef(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int32_t r = WritefV(fmt, args);
  va_end(args);
  return r;
}

// On success the result is the number of bytes written. The caller still ends `args` itself.
int32_t DBuffer::WritefV(const char* fmt, va_list args) {
  TextSink sink(stream);
  VaListArguments list(args);
  return FormatText(sink, fmt, list);
}

int32_t DBuffer::WritefLn(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int32_t r = WritefLnV(fmt, args);
  va_end(args);
  return r;
}

// Unlike WritefV, success returns the result of the line feed write, not the length of the
// formatted text.
int32_t DBuffer::WritefLnV(const char* fmt, va_list args) {
  const int32_t r = WritefV(fmt, args);
  return Failed(r) ? r : PutLineFeed(stream);
}

// Position, size and whole-stream operations.

uint32_t DBuffer::GetPos() {
  return stream ? Reported(stream->GetPosition()) : 0;
}

uint32_t DBuffer::GetTotalSize() {
  return stream ? Reported(stream->GetSize()) : 0;
}

// A position past the end is pulled back to the end: 250 in a stream of 100 bytes seeks to 100. If
// the size can't be read, the target is 0.
int32_t DBuffer::SetPos(uint32_t pos) {
  if (!stream) return kErrArgument;
  const int64_t size = stream->GetSize();
  const int64_t target = size < 0 ? 0 : (pos < size ? static_cast<int64_t>(pos) : size);
  return CodeOf(stream->Seek(kSeekSet, target));
}

// `n` counts from the current position, not from the start: at position 100 of 120 bytes, 50 asks
// for 150. The stream is never shrunk here.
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
    // A failed copy may have stopped partway, so the position is restored; the caller gets the
    // copy's error, not that of this seek.
    stream->Seek(kSeekSet, count);
    return CodeOf(r);
  }
  return kOk;
}

int32_t DBuffer::Free() {
  return kErrUnsupported;
}

// DMemBuffer: a buffer over its own memory block.

DMemBuffer::DMemBuffer(uint32_t initialSize) : DBuffer(&block, 0) {
  // The base was given the address of `block` before the member was constructed, so creating the
  // memory has to wait until here.
  block.Create(0, initialSize);
}

// The base points at this object's own block, not at that of `other`.
DMemBuffer::DMemBuffer(const DMemBuffer& other) : DBuffer(&block, 0), block(other.block) {
  label = other.label;
}

// The base assignment is not called, because it would point `stream` at the other object's block.
DMemBuffer& DMemBuffer::operator=(const DMemBuffer& other) {
  if (this == &other) return *this;
  block = other.block;
  label = other.label;
  return *this;
}

// The block goes first, as members do; the base then finds nothing it owns.
DMemBuffer::~DMemBuffer() = default;

unsigned char* DMemBuffer::GetBuffer() {
  return block.GetDataPtr();
}

}  // namespace pdfcodecs
