#include "filters/base85.h"
#include "filters/text_line.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

// A line is written once a group brings it to this many characters, so it holds 45 to 49.
constexpr size_t kA85LineTarget = 45;
constexpr size_t kA85LineChars = kA85LineTarget + kBase85GroupChars - 1;
constexpr char kA85EndMarker[] = "~>";

using A85Line = TextLine<kA85LineChars>;

// Reads up to four owed bytes, one read each, into a big-endian value padded with zeros.
int32_t ReadGroup(StreamSource& source, uint32_t* value, size_t* count) {
  *value = 0;
  *count = 0;
  for (size_t i = 0; i < kBase85GroupBytes; ++i) {
    uint8_t byte = 0;
    if (!source.exhausted()) {
      const int32_t r = source.ReadByte(&byte);
      if (Failed(r)) return r;
      ++*count;
    }
    *value = *value << 8 | byte;
  }
  return kOk;
}

// A whole zero group is "z"; otherwise the base-85 digits, of which a short final group
// of n bytes keeps n + 1.
void PutGroup(A85Line& line, uint32_t value, size_t count) {
  if (count == kBase85GroupBytes && value == 0) {
    line.Put('z');
    return;
  }
  char digits[kBase85GroupChars];
  for (size_t i = kBase85GroupChars; i-- > 0; value /= kBase85Radix)
    digits[i] = static_cast<char>(value % kBase85Radix + kBase85Offset);
  for (size_t i = 0; i < count + 1; ++i) line.Put(digits[i]);
}

}  // namespace

int32_t ascii85_encode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  StreamSource source(in, length);
  StreamSink sink(out);
  int32_t r = source.Begin(start);
  if (Failed(r)) return r;

  A85Line line;
  while (!source.exhausted()) {
    uint32_t value;
    size_t count;
    r = ReadGroup(source, &value, &count);
    if (Failed(r)) return r;
    PutGroup(line, value, count);
    if (line.size() >= kA85LineTarget) {
      r = line.WriteWithLineEnd(sink);
      if (Failed(r)) return r;
    }
  }
  return FinishText(line, sink, kA85EndMarker);
}

}  // namespace pdfcodecs
