// Runs a stream decoder over fuzz input with a few start and length variants, and stops
// the run when a call leaves runtime memory allocated.
#ifndef PDFC_FUZZ_STREAM_DECODER_FUZZ_H
#define PDFC_FUZZ_STREAM_DECODER_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs_fuzz {

using StreamDecoder = int32_t (*)(pdfcodecs::DSIO*, pdfcodecs::DSIO*, int32_t, int64_t);

constexpr size_t kMaxFuzzInput = 1 << 20;

inline void DecodeOnce(StreamDecoder decode, pdfcodecs::DSizedMemoryBlock& in, int32_t length,
                       int64_t start) {
  const int64_t live = pdfcodecs::MKLiveAllocations();
  {
    pdfcodecs::DSizedMemoryBlock out;
    decode(&out, &in, length, start);
  }
  if (pdfcodecs::MKLiveAllocations() != live) std::abort();
}

// The whole input; then the first byte picks a start offset, the second trims the length,
// and a length past the end makes the reads fall short.
inline int RunStreamDecoder(StreamDecoder decode, const uint8_t* data, size_t size) {
  if (size > kMaxFuzzInput) return 0;
  pdfcodecs::DSizedMemoryBlock in;
  in.Create(0, 0);
  if (size && in.Write(data, static_cast<int32_t>(size)) < 0) return 0;
  const int32_t whole = static_cast<int32_t>(size);
  DecodeOnce(decode, in, whole, 0);
  if (size < 2) return 0;
  const int32_t start = data[0] % whole;
  const int32_t trim = data[1] % (whole - start + 1);
  DecodeOnce(decode, in, whole - start, start);
  DecodeOnce(decode, in, whole - start - trim, start);
  DecodeOnce(decode, in, whole - start + 1 + data[1] % 16, start);
  DecodeOnce(decode, in, -1 - data[1], start);
  return 0;
}

}  // namespace pdfcodecs_fuzz

#endif
