/*
 * Converts between bytes and hexadecimal text, pairing digits with the high half of a byte first.
 */
#include "hex_text.h"

namespace pdfcodecs_tool {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseHexBytes(std::string text, std::vector<unsigned char>* out) {
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
    text = text.substr(1, text.size() - 2);
  out->clear();
  // Holds the first digit of a pair, or -1 between pairs; white space may even fall inside a pair.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int d = HexValue(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      out->push_back(static_cast<unsigned char>(high << 4 | d));
      high = -1;
    }
  }
  // A digit left without a partner makes the text invalid. On failure the output keeps the bytes
  // read so far.
  return high < 0;
}

std::string HexOf(const unsigned char* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * len);
  for (size_t n = 0; n < len; ++n) {
    s += kDigits[data[n] >> 4];
    s += kDigits[data[n] & 15];
  }
  return s;
}

}  // namespace pdfcodecs_tool
