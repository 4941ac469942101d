// A line of text that the ASCII encoders gather before writing it out.
#ifndef PDFC_FILTERS_TEXT_LINE_H
#define PDFC_FILTERS_TEXT_LINE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/stream_io.h"

namespace pdfcodecs {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndSize = 2;

// `Capacity` characters of text plus room for the line end.
template <size_t Capacity>
class TextLine {
 public:
  void Put(char c) { text_[size_++] = c; }
  void DropLast() { --size_; }
  size_t size() const { return size_; }

  // Writes the line and CR LF with one write, then starts a new line.
  int32_t WriteWithLineEnd(StreamSink& sink) {
    std::memcpy(text_ + size_, kLineEnd, kLineEndSize);
    const size_t n = size_ + kLineEndSize;
    size_ = 0;
    return sink.Write(text_, n);
  }

  // Writes what the line holds, if anything, without a line end.
  int32_t WriteAsIs(StreamSink& sink) {
    const size_t n = size_;
    size_ = 0;
    return n ? sink.Write(text_, n) : kOk;
  }

 private:
  char text_[Capacity + kLineEndSize];
  size_t size_ = 0;
};

// Writes an end-of-data marker followed by CR LF with one write.
template <size_t N>
int32_t WriteEndMarker(StreamSink& sink, const char (&marker)[N]) {
  char text[N - 1 + kLineEndSize];
  std::memcpy(text, marker, N - 1);
  std::memcpy(text + N - 1, kLineEnd, kLineEndSize);
  return sink.Write(text, sizeof text);
}

// The end of an encoded text: the last line as it stands, then the marker and CR LF.
template <size_t Capacity, size_t N>
int32_t FinishText(TextLine<Capacity>& line, StreamSink& sink, const char (&marker)[N]) {
  const int32_t r = line.WriteAsIs(sink);
  return Failed(r) ? r : WriteEndMarker(sink, marker);
}

}  // namespace pdfcodecs

#endif
