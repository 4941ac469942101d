#include "base/text_chars.h"
#include "filters/text_line.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

constexpr size_t kHexBytesPerLine = 16;
constexpr size_t kHexLineChars = 3 * kHexBytesPerLine;  // "XX " per byte
constexpr char kHexEndMarker[] = ">";

using HexLine = TextLine<kHexLineChars>;

void PutHexByte(HexLine& line, uint8_t byte) {
  line.Put(kUpperHexDigits[byte >> 4]);
  line.Put(kUpperHexDigits[byte & 0xF]);
  line.Put(' ');
}

}  // namespace

int32_t asciihex_encode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  StreamSource source(in, length);
  StreamSink sink(out);
  int32_t r = source.Begin(start);
  if (Failed(r)) return r;

  HexLine line;
  size_t bytesInLine = 0;
  while (!source.exhausted()) {
    uint8_t byte;
    r = source.ReadByte(&byte);
    if (Failed(r)) return r;
    PutHexByte(line, byte);
    // A full line loses its trailing space to the line end; the last line keeps it.
    if (++bytesInLine == kHexBytesPerLine && !source.exhausted()) {
      line.DropLast();
      r = line.WriteWithLineEnd(sink);
      if (Failed(r)) return r;
      bytesInLine = 0;
    }
  }
  return FinishText(line, sink, kHexEndMarker);
}

}  // namespace pdfcodecs
