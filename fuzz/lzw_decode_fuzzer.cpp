// LZWDecode on hostile data in both bit orders, with start and length variants.
//
// Input: byte 0 picks the early change (bit 0) and whether the data is made to start like
// the old least-significant-bit-first form (bit 1); the rest is the LZW data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfcodecs/lzw.h"
#include "stream_decoder_fuzz.h"

namespace {

// A code can stand for about 3800 bytes: this keeps the output within 64 MB.
constexpr size_t kMaxData = 16 * 1024;

int32_t g_earlyChange = 1;

int32_t Decode(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start) {
  const int32_t r = pdfcodecs::LZWDecode(out, in, start, length, g_earlyChange);
  // Malformed LZW is never an error; only the stream's own failures are.
  if (r != pdfcodecs::kOk && r != pdfcodecs::kErrEndOfData && r != pdfcodecs::kErrArgument) abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > kMaxData) return 0;
  g_earlyChange = data[0] & 1;
  std::vector<uint8_t> lzw(data + 1, data + size);
  if ((data[0] & 2) && lzw.size() >= 2) {
    lzw[0] = 0;
    lzw[1] |= 1;
  }
  return pdfcodecs_fuzz::RunStreamDecoder(Decode, lzw.data(), lzw.size());
}
