/*
 * Runs ASCIIHEXDecode on each libFuzzer input through RunStreamDecoder, whose result it returns.
 */
#include <cstddef>
#include <cstdint>

#include "pdfcodecs/filters.h"
#include "stream_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pdfcodecs_fuzz::RunStreamDecoder(pdfcodecs::ASCIIHEXDecode, data, size);
}
