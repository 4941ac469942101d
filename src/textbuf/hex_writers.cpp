// Hexadecimal output: byte strings, words, and text as UTF-16BE.
#include <cstdint>

#include "base/text_chars.h"
#include "frame/owned.h"
#include "pdfcodecs/textbuf.h"
#include "textbuf/text_sink.h"

namespace pdfcodecs {
namespace {

constexpr char kByteOrderMark[] = "FEFF";
constexpr size_t kUnicodeChunk = 64;  // characters per write of WriteAsUnicode

void PutHexByte(uint8_t b, char* out) {
  out[0] = kUpperHexDigits[b >> 4];
  out[1] = kUpperHexDigits[b & 15];
}

// The digits of `len` bytes, first to last or last to first, in one work area with the
// brackets if asked for, so that nothing is written when the area cannot be had.
int32_t PutHexBytes(DSIO* stream, const unsigned char* data, uint32_t len, bool reversed,
                    bool brackets) {
  if (!data) len = 0;
  if (len == 0 && !brackets) return kOk;
  const size_t bracketLen = brackets ? 1 : 0;
  MKBlock area(2 * static_cast<size_t>(len) + 2 * bracketLen);
  if (!area) return kErrNoMemory;
  char* const begin = reinterpret_cast<char*>(area.get());
  char* out = begin;
  if (brackets) *out++ = '<';
  for (uint32_t i = 0; i < len; ++i, out += 2) PutHexByte(data[reversed ? len - 1 - i : i], out);
  if (brackets) *out++ = '>';
  return TextSink(stream).Put(begin, area.size());
}

}  // namespace

int32_t DBuffer::WriteHex(const unsigned char* data, uint32_t len) {
  return PutHexBytes(stream, data, len, false, false);
}

int32_t DBuffer::WriteHexR(const unsigned char* data, uint32_t len) {
  return PutHexBytes(stream, data, len, true, false);
}

// The value's bytes least significant first, written last to first.
int32_t DBuffer::WriteHexWord(uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                  static_cast<unsigned char>(value >> 8)};
  return WriteHexR(bytes, sizeof bytes);
}

int32_t DBuffer::WriteHexDWord(uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return WriteHexR(bytes, sizeof bytes);
}

int32_t DBuffer::QuoteHexString(unsigned char* data, uint32_t len, int32_t withBrackets) {
  return PutHexBytes(stream, data, len, false, withBrackets != 0);
}

int32_t DBuffer::WriteAsUnicode(const char* text) {
  TextSink sink(stream);
  int32_t r = sink.Put(kByteOrderMark, sizeof kByteOrderMark - 1);
  if (Failed(r) || !text) return r;
  char chunk[4 * kUnicodeChunk];
  size_t filled = 0;
  for (const char* p = text; *p && !Failed(r); ++p) {
    chunk[filled++] = '0';
    chunk[filled++] = '0';
    PutHexByte(static_cast<uint8_t>(*p), chunk + filled);
    filled += 2;
    if (filled == sizeof chunk) {
      r = sink.Put(chunk, filled);
      filled = 0;
    }
  }
  return Failed(r) ? r : sink.Put(chunk, filled);
}

}  // namespace pdfcodecs
