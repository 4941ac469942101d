// Character classes shared by the ASCII filters and the text writer.
#ifndef PDFC_BASE_TEXT_CHARS_H
#define PDFC_BASE_TEXT_CHARS_H

#include <array>
#include <cstdint>

namespace pdfcodecs {

// The white space the ASCII decoders skip: HT, LF, FF, CR and SP (NUL is data).
constexpr bool IsFilterWhiteSpace(uint8_t c) {
  return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// A hex digit's value; every other byte counts as 0.
constexpr uint8_t HexDigitValue(uint8_t c) {
  return c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
         : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                                : 0;
}

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// One lookup per byte for the hex decoder: the digit value, or one of the marks below.
constexpr uint8_t kHexSkip = 0x10;  // white space
constexpr uint8_t kHexStop = 0x20;  // '>'
constexpr std::array<uint8_t, 256> MakeHexClasses() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    table[c] = IsFilterWhiteSpace(b) ? kHexSkip : b == '>' ? kHexStop : HexDigitValue(b);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kHexClasses = MakeHexClasses();

}  // namespace pdfcodecs

#endif
