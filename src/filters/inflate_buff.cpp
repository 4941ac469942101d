/*
 * Decompresses zlib-format data; each call builds its own codec, which starts only once.
 */
#include "filters/flate_codec.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {

int32_t InflateBuff(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  InflateCodec codec;
  return RunChunkPump(codec, out, in, length, start);
}

}  // namespace pdfcodecs
