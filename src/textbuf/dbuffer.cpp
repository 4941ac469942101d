#include <cstring>

#include "pdfcodecs/textbuf.h"
#include "textbuf/format_arguments.h"
#include "textbuf/formatter.h"
#include "textbuf/text_sink.h"

namespace pdfcodecs {
namespace {

constexpr char kLineFeed = '\n';
constexpr size_t kRepeatPiece = 64;

int32_t PutLineFeed(DSIO* stream) {
  return TextSink(stream).PutChar(kLineFeed);
}

}  // namespace

DBuffer::DBuffer(DSIO* stream_, int32_t ownsStream_) : stream(stream_), ownsStream(ownsStream_) {}

DBuffer::DBuffer(const DBuffer& other)
    : MKAllocated(), stream(other.stream), ownsStream(0), label(other.label) {}

DBuffer& DBuffer::operator=(const DBuffer& other) {
  if (this == &other) return *this;
  if (stream != other.stream) ReleaseStream();
  stream = other.stream;
  ownsStream = 0;
  label = other.label;
  return *this;
}

DBuffer::~DBuffer() {
  ReleaseStream();
}

void DBuffer::ReleaseStream() {
  if (ownsStream && stream) delete stream;
  stream = nullptr;
  ownsStream = 0;
}

int32_t DBuffer::Write(const unsigned char* data, uint32_t len) {
  return data ? TextSink(stream).Put(data, len) : kOk;
}

int32_t DBuffer::Write(const char* text, int32_t len) {
  if (!text) return kOk;
  const size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
  return TextSink(stream).Put(text, n);
}

int32_t DBuffer::Write(char c, uint32_t count) {
  return TextSink(stream).PutRepeated(c, count, kRepeatPiece);
}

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

int32_t DBuffer::WritefLnV(const char* fmt, va_list args) {
  const int32_t r = WritefV(fmt, args);
  return Failed(r) ? r : PutLineFeed(stream);
}

}  // namespace pdfcodecs
