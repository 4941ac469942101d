// The layout the JBIG2 fuzz targets share: a few set-up bytes, a globals length, the
// globals, then the stream.
#ifndef PDFC_FUZZ_JBIG2_FUZZ_INPUT_H
#define PDFC_FUZZ_JBIG2_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs_fuzz {

// Pages are decoded only up to this many pixels, so that a hostile page size costs little
// time; larger ones are still prepared, and their bitmaps still refused when they do not
// fit in 32 bits.
constexpr uint64_t kMaxFuzzPagePixels = uint64_t{1} << 26;
constexpr size_t kMaxJbig2FuzzInput = 64 * 1024;

struct Jbig2FuzzInput {
  const uint8_t* setup = nullptr;  // `setupBytes` bytes
  const uint8_t* globals = nullptr;
  size_t globalsSize = 0;
  const uint8_t* stream = nullptr;
  size_t streamSize = 0;
};

// `setupBytes` bytes, then a 2-byte big-endian globals length (cut to what follows), the
// globals and the stream. False when the input is too short or too long.
inline bool SplitJbig2FuzzInput(const uint8_t* data, size_t size, size_t setupBytes,
                                Jbig2FuzzInput* in) {
  if (size < setupBytes + 2 || size > kMaxJbig2FuzzInput) return false;
  in->setup = data;
  const size_t rest = size - setupBytes - 2;
  size_t globals = size_t{data[setupBytes]} << 8 | data[setupBytes + 1];
  if (globals > rest) globals = rest;
  in->globals = data + setupBytes + 2;
  in->globalsSize = globals;
  in->stream = in->globals + globals;
  in->streamSize = rest - globals;
  return true;
}

}  // namespace pdfcodecs_fuzz

#endif
