/*
 * Compresses `in` to zlib format at `level`, chunk by chunk, through one codec.
 */
#include "filters/flate_codec.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {

int32_t DeflateBuff(DSIO* out, DSIO* in, int32_t level, int32_t length, int64_t start) {
  DeflateCodec codec(level);
  return RunChunkPump(codec, out, in, length, start);
}

}  // namespace pdfcodecs
