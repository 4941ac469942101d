// PDF literal strings: the bytes that need it escaped, runs of the rest written as they are.
#include <array>
#include <cstdint>

#include "pdfcodecs/textbuf.h"
#include "textbuf/text_sink.h"

namespace pdfcodecs {
namespace {

// How a byte is written inside a literal string.
enum class Escape : uint8_t {
  kNone,     // as it is
  kLetter,   // backslash and a letter: \n \f \r
  kSelf,     // backslash and the byte: \( \) \\ (fixed)
  kControl,  // backslash and three octal digits, when octal escapes are asked for
};

constexpr std::array<Escape, 256> MakeEscapes() {
  std::array<Escape, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c > 0x7F ? Escape::kControl : Escape::kNone;
  table['\n'] = table['\f'] = table['\r'] = Escape::kLetter;
  table['('] = table[')'] = table['\\'] = Escape::kSelf;
  return table;
}
constexpr std::array<Escape, 256> kEscapes = MakeEscapes();

constexpr char LetterOf(uint8_t c) {
  return c == '\n' ? 'n' : c == '\f' ? 'f' : 'r';
}

// Where the next run of bytes written unchanged ends.
size_t PlainRun(const uint8_t* p, size_t len, bool octal) {
  size_t n = 0;
  for (; n < len; ++n) {
    const Escape e = kEscapes[p[n]];
    if (e != Escape::kNone && (e != Escape::kControl || octal)) break;
  }
  return n;
}

// The escape of `c`; its length.
size_t EscapeOf(uint8_t c, char* out) {
  out[0] = '\\';
  switch (kEscapes[c]) {
    case Escape::kLetter:
      out[1] = LetterOf(c);
      return 2;
    case Escape::kSelf:
      out[1] = static_cast<char>(c);
      return 2;
    case Escape::kControl:
      out[1] = static_cast<char>('0' + (c >> 6));
      out[2] = static_cast<char>('0' + ((c >> 3) & 7));
      out[3] = static_cast<char>('0' + (c & 7));
      return 4;
    case Escape::kNone:
      break;
  }
  out[0] = static_cast<char>(c);
  return 1;
}

int32_t PutEscaped(TextSink& sink, const uint8_t* p, size_t len, bool octal) {
  while (len > 0) {
    const size_t run = PlainRun(p, len, octal);
    int32_t r = sink.Put(p, run);
    if (Failed(r)) return r;
    p += run;
    len -= run;
    if (len == 0) break;
    char escape[4];
    r = sink.Put(escape, EscapeOf(*p, escape));
    if (Failed(r)) return r;
    ++p;
    --len;
  }
  return kOk;
}

}  // namespace

int32_t DBuffer::QuoteString(const char* text, int32_t len, int32_t withParens,
                             int32_t octalEscapes) {
  TextSink sink(stream);
  int32_t r = withParens ? sink.PutChar('(') : kOk;
  if (!Failed(r) && text && len > 0)
    r = PutEscaped(sink, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(len),
                   octalEscapes != 0);
  if (!Failed(r) && withParens) r = sink.PutChar(')');
  return r;
}

}  // namespace pdfcodecs
