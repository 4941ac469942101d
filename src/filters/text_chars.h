// Character classes shared by the ASCII filters.
#ifndef PDFC_FILTERS_TEXT_CHARS_H
#define PDFC_FILTERS_TEXT_CHARS_H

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

}  // namespace pdfcodecs

#endif
