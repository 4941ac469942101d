// Reading the big-endian fields of marker segments.
#ifndef PDFC_JPEG_JFIF_FIELDS_H
#define PDFC_JPEG_JFIF_FIELDS_H

#include <cstdint>

namespace pdfcodecs {

inline uint16_t JfifBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace pdfcodecs

#endif
