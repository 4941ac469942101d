// What the page encoder builds before anything is written: its segments in creation order,
// numbered from 1, each with its data; then written out as a JBIG2 file (sequential or
// random-access) or as the bare segments of an embedded stream.
#ifndef PDFC_JBIG2_JBIG2_ENCODING_H
#define PDFC_JBIG2_JBIG2_ENCODING_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/jbig2_segment.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// One segment to write: its header and its data (the header's data length is taken from
// the data when the segment is written).
struct Jbig2OutSegment : MKAllocated {
  Jbig2SegmentHeader header;
  Jbig2OutBuffer data;
};

// How the segments are laid out.
struct Jbig2Layout {
  bool fileHeader = false;  // without it the segments are written as an embedded stream
  bool sequential = true;   // each header followed by its data; else every header first
  uint32_t pages = 0;       // the page count of the file header
};

struct Jbig2Encoding {
  Jbig2Encoding() = default;
  Jbig2Encoding(const Jbig2Encoding&) = delete;
  Jbig2Encoding& operator=(const Jbig2Encoding&) = delete;
  ~Jbig2Encoding() { Truncate(0); }

  // A new segment of `type` for `page`, numbered one after the last, referring to the
  // `count` numbers at `referred`: null when memory runs out.
  Jbig2OutSegment* Add(uint8_t type, uint32_t page, const uint32_t* referred = nullptr,
                       size_t count = 0);
  // A new segment whose data is `data` (taken over): null when memory runs out (the data
  // is then released).
  Jbig2OutSegment* Add(uint8_t type, uint32_t page, Jbig2OutBuffer&& data,
                       const uint32_t* referred = nullptr, size_t count = 0);
  // Keeps the first `n` segments and releases the others.
  void Truncate(size_t n);
  size_t count() const { return segments.size(); }
  // The number the next segment gets.
  uint32_t NextNumber() const { return static_cast<uint32_t>(segments.size() + 1); }
  Jbig2OutSegment& at(size_t i) { return *segments[i]; }

  // Writes every segment with `layout`: each header (and the file header) with one Write,
  // each segment's data with one Write. The headers are built before the first Write, so a
  // failed allocation (kErrNoMemory) writes nothing. 0, kErrNoMemory, or the code of the
  // first failing Write.
  int32_t Write(DSIO* stream, const Jbig2Layout& layout);

  Jbig2Array<Jbig2OutSegment*> segments;
};

}  // namespace pdfcodecs

#endif
