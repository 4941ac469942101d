// Changing elements of the reference and coding rows, found through run vectors with
// cursors: change k of a row is where its run k starts (k >= 1); odd k turn black. Inline:
// the decoder and the encoder call them for nearly every code.
#ifndef PDFC_FAX_CHANGING_ELEMENTS_H
#define PDFC_FAX_CHANGING_ELEMENTS_H

#include "pdfcodecs/fax.h"

namespace pdfcodecs {

// The cursors are walked in locals: stores to the members could alias the run data.
inline uint32_t DSCCITTCodec::FindB1(int64_t a0pos, uint32_t a0colour) {
  const uint32_t* const ref = referenceRuns->data;
  const uint32_t n = referenceRuns->Size();
  const uint32_t end = width;
  uint32_t index = referenceIndex, position = referencePosition;
  if (index == 0) {
    index = 1;
    position = n ? ref[0] : end;
  }
  // After a vertical-left code the change before the cursor may lie right of a0 again.
  while (index > 1 && static_cast<int64_t>(position) - ref[index - 1] > a0pos) {
    --index;
    position -= ref[index];
  }
  const uint32_t parity = a0colour;  // 1 white
  while (index < n && position < end &&
         (static_cast<int64_t>(position) <= a0pos || (index & 1) != parity)) {
    position += ref[index];
    ++index;
  }
  referenceIndex = index;
  referencePosition = position;
  return index < n && position < end ? position : end;
}

inline uint32_t DSCCITTCodec::B2() const {
  const DRunVector& ref = *referenceRuns;
  if (referenceIndex >= ref.Size() || referencePosition >= width) return width;
  const uint64_t next = static_cast<uint64_t>(referencePosition) + ref[referenceIndex];
  return next < width ? static_cast<uint32_t>(next) : width;
}

// The coding row's cursor: flushIndex is k, rowPosition change k.
inline uint32_t DSCCITTCodec::NextCodingChange(int64_t after) {
  const uint32_t* const runs = currentRuns->data;
  const uint32_t n = currentRuns->Size();
  const uint32_t end = width;
  uint32_t index = flushIndex, position = rowPosition;
  if (index == 0) {
    index = 1;
    position = n ? runs[0] : end;
  }
  while (index < n && position < end && static_cast<int64_t>(position) <= after) {
    position += runs[index];
    ++index;
  }
  flushIndex = index;
  rowPosition = position;
  return index < n && position < end ? position : end;
}

inline uint32_t DSCCITTCodec::CodingChangeAfterA1() const {
  const DRunVector& runs = *currentRuns;
  if (flushIndex >= runs.Size() || rowPosition >= width) return width;
  const uint64_t next = static_cast<uint64_t>(rowPosition) + runs[flushIndex];
  return next < width ? static_cast<uint32_t>(next) : width;
}

}  // namespace pdfcodecs

#endif
