// The LZW stream functions, thin drivers of the LZW codecs over the chunk pump.
#include "lzw/lzw_pump_codec.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {
namespace {

// The lengths that stand for the rest of the stream.
constexpr int64_t kLzwDecodeWhole = -1;
constexpr int64_t kLzwEncodeWhole = 0;

}  // namespace

int32_t LZWDecode(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t earlyChange) {
  const int32_t resolved = ResolveLzwLength(in, start, kLzwDecodeWhole, &length);
  if (Failed(resolved)) return resolved;
  LzwDecodeCodec codec(earlyChange);
  return RunChunkPump(codec, out, in, length, start, LzwPumpConfig());
}

int32_t LZWEncode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  int64_t owed = length;
  const int32_t resolved = ResolveLzwLength(in, start, kLzwEncodeWhole, &owed);
  if (Failed(resolved)) return resolved;
  LzwEncodeCodec codec;
  return RunChunkPump(codec, out, in, owed, start, LzwPumpConfig());
}

}  // namespace pdfcodecs
