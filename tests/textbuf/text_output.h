// Formatting into a memory buffer and reading back what was written.
#ifndef PDFC_TESTS_TEXTBUF_TEXT_OUTPUT_H
#define PDFC_TESTS_TEXTBUF_TEXT_OUTPUT_H

#include <cstdio>
#include <string>

#include "pdfcodecs/textbuf.h"

namespace pdfcodecs_test {

inline std::string Written(pdfcodecs::DMemBuffer& buffer) {
  const unsigned char* p = buffer.GetBuffer();
  return p ? std::string(reinterpret_cast<const char*>(p), buffer.GetTotalSize()) : std::string();
}

// What Writef wrote, and what it returned.
struct Formatted {
  std::string text;
  int32_t result;
};

template <class... Args>
Formatted Ours(const char* fmt, Args... args) {
  pdfcodecs::DMemBuffer buffer(0);
  const int32_t result = buffer.Writef(fmt, args...);
  return {Written(buffer), result};
}

template <class... Args>
std::string Glibc(const char* fmt, Args... args) {
  char text[4096];
  const int n = std::snprintf(text, sizeof text, fmt, args...);
  return n < 0 ? std::string("<snprintf failed>") : std::string(text, static_cast<size_t>(n));
}

}  // namespace pdfcodecs_test

#endif
