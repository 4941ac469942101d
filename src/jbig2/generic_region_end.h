// The end of an immediate generic region whose data length is not given: its coded data
// ends with 0xFF 0xAC (arithmetic) or 0x00 0x00 (MMR), followed by the 4-byte row count.
#ifndef PDFC_JBIG2_GENERIC_REGION_END_H
#define PDFC_JBIG2_GENERIC_REGION_END_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

// The flags byte of a generic region: bit 0 MMR, bits 1-2 the template.
constexpr size_t kJbig2GenericFlagsAt = 17;

// Where the coded data of a generic region starts, after the flags and its AT bytes.
constexpr size_t GenericCodedDataStart(uint8_t flags) {
  return kJbig2GenericFlagsAt + 1 + (flags & 1 ? 0 : ((flags >> 1) & 3) == 0 ? 8 : 2);
}

// Looks for the end sequence in `data` from `*scanned` on (the caller keeps `*scanned`
// between calls, so data arriving a byte at a time is looked at once). The segment's whole
// length (the row count included) once the end is there and complete, else 0.
size_t FindGenericRegionEnd(const uint8_t* data, size_t size, size_t* scanned);

}  // namespace pdfcodecs

#endif
