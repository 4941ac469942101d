#include "lzw/lzw_pump_codec.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// A length of -1 stands for the rest of the stream.
constexpr int64_t kLzwDecodeWhole = -1;

int32_t LZWDecode(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t earlyChange) {
  const int32_t resolved = ResolveLzwLength(in, start, kLzwDecodeWhole, &length);
  if (Failed(resolved)) return resolved;
  LzwDecodeCodec codec(earlyChange);
  return RunChunkPump(codec, out, in, length, start, LzwPumpConfig());
}

}  // namespace pdfcodecs
