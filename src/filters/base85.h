// The base-85 alphabet of the ASCII85 filters.
#ifndef PDFC_FILTERS_BASE85_H
#define PDFC_FILTERS_BASE85_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

constexpr size_t kBase85GroupBytes = 4;
constexpr size_t kBase85GroupChars = 5;
constexpr uint32_t kBase85Radix = 85;
constexpr uint8_t kBase85Offset = '!';  // digit 0

}  // namespace pdfcodecs

#endif
