/*
 * Reverses the bit order within each byte of a buffer through a 256-entry table built at compile
 * time.
 */
#include <array>

#include "pdfcodecs/fax.h"

namespace pdfcodecs {
namespace {

constexpr std::array<uint8_t, 256> MakeReversed() {
  std::array<uint8_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = 0;
    // Bit b moves to bit 7 - b: for i = 6, bits 1 and 2 become 0x40 and 0x20, giving 0x60.
    for (uint32_t b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}

// Entry i is i with its bit order reversed.
constexpr std::array<uint8_t, 256> kReversed = MakeReversed();

}  // namespace

void ReverseBuffer(unsigned char* destination, const unsigned char* source, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) destination[i] = kReversed[source[i]];
}

void ReverseBuffer(unsigned char* buffer, uint32_t length) {
  ReverseBuffer(buffer, buffer, length);
}

}  // namespace pdfcodecs
