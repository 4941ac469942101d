// Changing elements of the reference and coding rows, found through run vectors with
// cursors: change k of a row is where its run k starts (k >= 1); odd k turn black. Inline:
// the decoder and the encoder call them for nearly every code.
#ifndef PDFC_FAX_CHANGING_ELEMENTS_H
#define PDFC_FAX_CHANGING_ELEMENTS_H

#include "fax/ccitt_internals.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

// A cursor on a run vector: run `index` starts at `position`.
struct RunCursor {
  uint32_t index;
  uint32_t position;
};

// b1 for a0 of the given colour (1 white) over the reference runs, the cursor left at b1.
// The row decoder's fast path and FindB1 share it, each with the cursor in locals.
inline uint32_t WalkToB1(const uint32_t* ref, uint32_t n, uint32_t end, RunCursor& cursor,
                         int64_t a0pos, uint32_t parity) {
  uint32_t index = cursor.index, position = cursor.position;
  if (index == 0) {
    index = 1;
    position = n ? ref[0] : end;
  }
  // After a vertical-left code the change before the cursor may lie right of a0 again.
  while (index > 1 && static_cast<int64_t>(position) - ref[index - 1] > a0pos) {
    --index;
    position -= ref[index];
  }
  while (index < n && position < end &&
         (static_cast<int64_t>(position) <= a0pos || (index & 1) != parity)) {
    position += ref[index];
    ++index;
  }
  cursor.index = index;
  cursor.position = position;
  return index < n && position < end ? position : end;
}

// b2: the change after the cursor's, or the row's end.
inline uint32_t ChangeAfterCursor(const uint32_t* ref, uint32_t n, uint32_t end, RunCursor cursor) {
  if (cursor.index >= n || cursor.position >= end) return end;
  const uint64_t next = static_cast<uint64_t>(cursor.position) + ref[cursor.index];
  return next < end ? static_cast<uint32_t>(next) : end;
}

// The cursors are walked in locals: stores to the members could alias the run data.
inline uint32_t CCITTInternals::FindB1(Codec& c, int64_t a0pos, uint32_t a0colour) {
  RunCursor cursor{c.referenceIndex, c.referencePosition};
  const uint32_t b1 =
      WalkToB1(c.referenceRuns->data, c.referenceRuns->Size(), c.width, cursor, a0pos, a0colour);
  c.referenceIndex = cursor.index;
  c.referencePosition = cursor.position;
  return b1;
}

inline uint32_t CCITTInternals::B2(const Codec& c) {
  return ChangeAfterCursor(c.referenceRuns->data, c.referenceRuns->Size(), c.width,
                           RunCursor{c.referenceIndex, c.referencePosition});
}

// The first change right of `after`, the cursor left at it.
inline uint32_t WalkPast(const uint32_t* runs, uint32_t n, uint32_t end, RunCursor& cursor,
                         int64_t after) {
  uint32_t index = cursor.index, position = cursor.position;
  if (index == 0) {
    index = 1;
    position = n ? runs[0] : end;
  }
  while (index < n && position < end && static_cast<int64_t>(position) <= after) {
    position += runs[index];
    ++index;
  }
  cursor.index = index;
  cursor.position = position;
  return index < n && position < end ? position : end;
}

// The coding row's cursor: flushIndex is k, rowPosition change k.
inline uint32_t CCITTInternals::NextCodingChange(Codec& c, int64_t after) {
  RunCursor cursor{c.flushIndex, c.rowPosition};
  const uint32_t a1 = WalkPast(c.currentRuns->data, c.currentRuns->Size(), c.width, cursor, after);
  c.flushIndex = cursor.index;
  c.rowPosition = cursor.position;
  return a1;
}

inline uint32_t CCITTInternals::CodingChangeAfterA1(const Codec& c) {
  return ChangeAfterCursor(c.currentRuns->data, c.currentRuns->Size(), c.width,
                           RunCursor{c.flushIndex, c.rowPosition});
}

}  // namespace pdfcodecs

#endif
