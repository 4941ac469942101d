#include "lzw/lzw_pump_codec.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// A length of 0 stands for the rest of the stream.
constexpr int64_t kLzwEncodeWhole = 0;

int32_t LZWEncode(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  int64_t owed = length;
  const int32_t resolved = ResolveLzwLength(in, start, kLzwEncodeWhole, &owed);
  if (Failed(resolved)) return resolved;
  LzwEncodeCodec codec;
  return RunChunkPump(codec, out, in, owed, start, LzwPumpConfig());
}

}  // namespace pdfcodecs
