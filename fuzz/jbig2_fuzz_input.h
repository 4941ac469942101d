// The layout the JBIG2 fuzz targets share: a few set-up bytes, a globals length, the
// globals, then the stream.
#ifndef PDFC_FUZZ_JBIG2_FUZZ_INPUT_H
#define PDFC_FUZZ_JBIG2_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_segment.h"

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

// Regions and pages cost time by their size, whatever their data: a few bytes of
// arithmetic data can make a region of 2^32 pixels. Inputs whose regions and pages declare
// more than this in all are not decoded (the search would only wait on them).
constexpr uint64_t kMaxFuzzRegionPixels = uint64_t{1} << 24;

// The pixels the region and page information segments of a stream declare, walking
// the headers as the decoder reads them: sequential or embedded (`headersFirst` false),
// or all headers up to the end of file and then the data (random access).
inline uint64_t DeclaredRegionPixels(const uint8_t* data, size_t size, bool headersFirst) {
  pdfcodecs::Jbig2SegmentHeader headers[64];
  size_t count = 0, at = 0;
  uint64_t pixels = 0;
  auto regionPixels = [&](const pdfcodecs::Jbig2SegmentHeader& h, size_t dataAt) -> uint64_t {
    const uint8_t type = h.type();
    const bool region =
        (type >= 4 && type <= 7) || (type >= 20 && type <= 23) || (type >= 36 && type <= 43);
    const uint64_t w = pdfcodecs::Jbig2ReadBE(data, size, dataAt, 4);
    const uint64_t ht = pdfcodecs::Jbig2ReadBE(data, size, dataAt + 4, 4);
    if (region) return w * ht;
    // A page bitmap is made when it fits in 32 bits (a larger one fails at once).
    const bool page = type == 48 && ht != pdfcodecs::kJbig2UnknownLength;
    return page && w * ht <= UINT32_MAX ? w * ht : 0;
  };
  auto skipData = [&](const pdfcodecs::Jbig2SegmentHeader& h) {
    pixels += regionPixels(h, at);
    at = h.dataLength == pdfcodecs::kJbig2UnknownLength || h.dataLength > size - at
             ? size
             : at + h.dataLength;
  };
  while (at < size) {
    pdfcodecs::Jbig2SegmentHeader h;
    const int64_t n = pdfcodecs::ParseSegmentHeader(data + at, size - at, &h);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
    if (!headersFirst) {
      skipData(h);
      continue;
    }
    if (count < 64) headers[count++] = std::move(h);
    if (headers[count - 1].type() == 51 || count == 64) break;
  }
  for (size_t i = 0; headersFirst && i < count && at < size; ++i) skipData(headers[i]);
  return pixels;
}

// The same for an embedded stream, or a file behind its file header.
inline uint64_t StreamRegionPixels(const uint8_t* data, size_t size, bool embedded) {
  if (embedded) return DeclaredRegionPixels(data, size, false);
  if (size < 9) return 0;
  const size_t header = data[8] & 2 ? 9 : 13;
  if (size <= header) return 0;
  return DeclaredRegionPixels(data + header, size - header, !(data[8] & 1));
}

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
