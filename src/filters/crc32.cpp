/*
 * Extends a running CRC-32 through zlib; null data returns 0, discarding `crc`.
 */
#include <zlib.h>

#include "pdfcodecs/filters.h"

namespace pdfcodecs {

uint32_t DS_crc32(uint32_t crc, const unsigned char* data, uint32_t len) {
  if (!data) return 0;
  return static_cast<uint32_t>(crc32(crc, data, len));
}

}  // namespace pdfcodecs
