#include "textbuf/ansi_code_page.h"

#include <cstdint>

namespace pdfcodecs {
namespace {

constexpr char kSubstitute = '?';

// The characters of bytes 0x80..0x9F; the five unassigned bytes stand for the C1
// controls of the same number, as Windows converts them.
constexpr DWideChar kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char ToAnsi(DWideChar c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (uint32_t i = 0; i < sizeof kHighBlock / sizeof kHighBlock[0]; ++i)
    if (kHighBlock[i] == c) return static_cast<char>(0x80 + i);
  return kSubstitute;
}

}  // namespace pdfcodecs
