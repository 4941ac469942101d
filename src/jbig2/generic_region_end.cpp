/*
 * Looks for the two end bytes of a generic region of unknown length, resuming at the position the
 * caller keeps between calls on the growing buffer.
 */
#include "jbig2/generic_region_end.h"

namespace pdfcodecs {

size_t FindGenericRegionEnd(const uint8_t* data, size_t size, size_t* scanned) {
  constexpr size_t kRowCount = 4;
  if (size <= kJbig2GenericFlagsAt) return 0;
  const uint8_t flags = data[kJbig2GenericFlagsAt];
  const bool mmr = flags & 1;
  const uint8_t first = mmr ? 0x00 : 0xFF;
  const uint8_t second = mmr ? 0x00 : 0xAC;
  size_t at = *scanned < GenericCodedDataStart(flags) ? GenericCodedDataStart(flags) : *scanned;
  // Stops one byte short, so a pair split between two calls is still found.
  for (; at + 1 < size; ++at) {
    if (data[at] == first && data[at + 1] == second) {
      *scanned = at;  // found: stays here until the row count arrives
      const size_t end = at + 2 + kRowCount;
      return end <= size ? end : 0;
    }
  }
  *scanned = at;
  return 0;
}

}  // namespace pdfcodecs
