// Code readers and width rules shared by the LZW codecs.
#ifndef PDFC_LZW_LZW_BITS_H
#define PDFC_LZW_LZW_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

// The code past the last one a table may hold before it is cleared.
constexpr uint32_t kLzwCodeLimit = 1u << kLzwMaxWidth;

// The most input bytes one code can need.
constexpr uint32_t kLzwMaxCodeBytes = 2;

// Short strings by bytes, long ones with memcpy.
inline void CopySmall(unsigned char* to, const unsigned char* from, uint32_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

// Reads one code most significant bit first. `next()` gives a pointer to the next byte or
// null; bits already taken stay in the accumulator when it runs dry.
template <class NextByte>
inline bool ReadCodeMsb(uint32_t& buffer, uint32_t& count, uint32_t width, NextByte next,
                        uint32_t* code) {
  while (count < width) {
    const unsigned char* p = next();
    if (!p) return false;
    buffer = buffer << 8 | *p;
    count += 8;
  }
  count -= width;
  *code = buffer >> count;
  buffer &= (1u << count) - 1;
  return true;
}

// The same, least significant bit first: new bytes go above the bits held.
template <class NextByte>
inline bool ReadCodeLsb(uint32_t& buffer, uint32_t& count, uint32_t width, NextByte next,
                        uint32_t* code) {
  while (count < width) {
    const unsigned char* p = next();
    if (!p) return false;
    buffer |= static_cast<uint32_t>(*p) << count;
    count += 8;
  }
  *code = buffer & ((1u << width) - 1);
  buffer >>= width;
  count -= width;
  return true;
}

// Places a code below the bits pending in a left-aligned 32-bit buffer (fewer than 8 held)
// and writes the whole bytes out. Both bytes a code can complete are stored: the caller
// has room for them, and a byte not yet complete is written again later.
inline void PutLzwCodeOut(uint32_t code, uint32_t width, uint32_t& buffer, uint32_t& count,
                          unsigned char* out, uint32_t& at) {
  buffer |= code << (32 - count - width);
  count += width;
  out[at] = static_cast<unsigned char>(buffer >> 24);
  out[at + 1] = static_cast<unsigned char>(buffer >> 16);
  const uint32_t whole = count >> 3;
  at += whole;
  buffer <<= 8 * whole;
  count &= 7;
}

// The most code bytes one input byte can complete: three 12-bit codes below 7 pending bits.
constexpr uint32_t kLzwStepBytes = 8;

// LZW_base's width steps: the width a table reaching `point` codes needs.
inline uint32_t WidthAtPoint(int64_t point, uint32_t width) {
  switch (point) {
    case 512:
      return 10;
    case 1024:
      return 11;
    case 2048:
      return 12;
    default:
      return width;
  }
}

// The first two bytes of the old TIFF form: code 256 least significant bit first puts a 0
// byte and then a byte with its low bit set.
inline bool LooksLikeOldStyle(unsigned char first, unsigned char second) {
  return first == 0 && (second & 1) != 0;
}

// Gives a copy its own table block: `mine` (allocated when absent) takes the `bytes` of
// `theirs`. Null, with `mine` freed, when `theirs` is null or the allocation fails.
inline void* CopyTableBlock(void* mine, const void* theirs, size_t bytes) {
  if (theirs && !mine) mine = MKallocI(bytes, kMKDefaultPool);
  if (!theirs || !mine) {
    MKfree(mine);
    return nullptr;
  }
  std::memcpy(mine, theirs, bytes);
  return mine;
}

}  // namespace pdfcodecs

#endif
