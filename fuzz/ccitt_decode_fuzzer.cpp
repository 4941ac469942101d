// Decompress_CCITT_2 on hostile data with parameters from the first bytes, over the start
// and length variants of the stream decoders (a length past the end among them).
//
// Input: three parameter bytes (see ccitt_fuzz_params.h), byte 3 EndOfBlock (bit 0) and
// Rows (the rest), then the coded data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ccitt_fuzz_params.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"
#include "stream_decoder_fuzz.h"

namespace {

constexpr size_t kHeader = pdfcodecs_fuzz::kFaxParamBytes + 1;
// Rows may take one coded bit each: this keeps a call's output within a few megabytes.
constexpr size_t kMaxData = 8 * 1024;

pdfcodecs_fuzz::FaxParams params;
int32_t endOfBlock = 0;
int32_t rows = 0;

int32_t Decode(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start) {
  const int32_t r = pdfcodecs::Decompress_CCITT_2(
      out, in, start, length, params.k, params.endOfLine, params.codedAlign != 0,
      static_cast<int32_t>(params.width), rows, endOfBlock, params.blackIs1);
  if (r != pdfcodecs::kOk && r != pdfcodecs::kErrEndOfData) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size - kHeader > kMaxData) return 0;
  params = pdfcodecs_fuzz::ReadFaxParams(data);
  endOfBlock = data[3] & 1;
  rows = data[3] >> 1;
  return pdfcodecs_fuzz::RunStreamDecoder(Decode, data + kHeader, size - kHeader);
}
