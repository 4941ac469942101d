// The Flate stream functions, thin drivers of the Flate codecs over the chunk pump, and the
// CRC-32 of zlib.
#include <zlib.h>

#include "filters/flate_codec.h"
#include "pdfcodecs/filters.h"

namespace pdfcodecs {

int32_t InflateBuff(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  InflateCodec codec;
  return RunChunkPump(codec, out, in, length, start);
}

int32_t DeflateBuff(DSIO* out, DSIO* in, int32_t level, int32_t length, int64_t start) {
  DeflateCodec codec(level);
  return RunChunkPump(codec, out, in, length, start);
}

uint32_t DS_crc32(uint32_t crc, const unsigned char* data, uint32_t len) {
  if (!data) return 0;
  return static_cast<uint32_t>(crc32(crc, data, len));
}

}  // namespace pdfcodecs
