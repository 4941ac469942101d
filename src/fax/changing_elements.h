// Changing elements of the reference and coding rows, found through run vectors with
// cursors: change k of a row is where its run k starts (k >= 1); odd k turn black. Inline:
// the decoder and the encoder call them for nearly every code.
#ifndef PDFC_FAX_CHANGING_ELEMENTS_H
#define PDFC_FAX_CHANGING_ELEMENTS_H

#include "pdfcodecs/fax.h"

namespace pdfcodecs {

inline uint32_t DSCCITTCodec::FindB1(int64_t a0pos, uint32_t a0colour) {
  const DRunVector& ref = *referenceRuns;
  const uint32_t n = ref.Size();
  if (referenceIndex == 0) {
    referenceIndex = 1;
    referencePosition = n ? ref[0] : width;
  }
  // After a vertical-left code the change before the cursor may lie right of a0 again.
  while (referenceIndex > 1 &&
         static_cast<int64_t>(referencePosition) - ref[referenceIndex - 1] > a0pos) {
    --referenceIndex;
    referencePosition -= ref[referenceIndex];
  }
  const uint32_t parity = a0colour;  // 1 white
  while (referenceIndex < n && referencePosition < width &&
         (static_cast<int64_t>(referencePosition) <= a0pos || (referenceIndex & 1) != parity)) {
    referencePosition += ref[referenceIndex];
    ++referenceIndex;
  }
  return referenceIndex < n && referencePosition < width ? referencePosition : width;
}

inline uint32_t DSCCITTCodec::B2() const {
  const DRunVector& ref = *referenceRuns;
  if (referenceIndex >= ref.Size() || referencePosition >= width) return width;
  const uint64_t next = static_cast<uint64_t>(referencePosition) + ref[referenceIndex];
  return next < width ? static_cast<uint32_t>(next) : width;
}

// The coding row's cursor: flushIndex is k, rowPosition change k.
inline uint32_t DSCCITTCodec::NextCodingChange(int64_t after) {
  const DRunVector& runs = *currentRuns;
  const uint32_t n = runs.Size();
  if (flushIndex == 0) {
    flushIndex = 1;
    rowPosition = n ? runs[0] : width;
  }
  while (flushIndex < n && rowPosition < width && static_cast<int64_t>(rowPosition) <= after) {
    rowPosition += runs[flushIndex];
    ++flushIndex;
  }
  return flushIndex < n && rowPosition < width ? rowPosition : width;
}

inline uint32_t DSCCITTCodec::CodingChangeAfterA1() const {
  const DRunVector& runs = *currentRuns;
  if (flushIndex >= runs.Size() || rowPosition >= width) return width;
  const uint64_t next = static_cast<uint64_t>(rowPosition) + runs[flushIndex];
  return next < width ? static_cast<uint32_t>(next) : width;
}

}  // namespace pdfcodecs

#endif
