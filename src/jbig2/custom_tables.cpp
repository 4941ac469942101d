/*
 * Walks a segment's referred-to list once, handing out tables.
 */
#include "jbig2/custom_tables.h"

#include "jbig2/tables_segment.h"

namespace pdfcodecs {

const Jbig2HuffmanTable* Jbig2CustomTables::Next() {
  while (next_ < segment_.referred().size()) {
    // Advances before the checks, so no entry is visited twice.
    const Jbig2Segment* s = segment_.Referred(next_++);
    if (s && s->type() == kJbig2Tables) return static_cast<const Jbig2TablesSegment*>(s)->table();
  }
  return nullptr;
}

}  // namespace pdfcodecs
