// The symbol dictionary segment: symbols decoded by height classes, directly, by refinement
// or by aggregation of earlier symbols, and the run of them it exports to the text regions
// and dictionaries that refer to it.
#ifndef PDFC_JBIG2_SYMBOL_DICT_SEGMENT_H
#define PDFC_JBIG2_SYMBOL_DICT_SEGMENT_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2SymbolDictSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;
  ~Jbig2SymbolDictSegment() override;

  // The exported symbols once processed; none before, or when decoding the symbols failed.
  uint32_t ExportedCount() const;
  // Exported symbol `index` (below ExportedCount()).
  const DJBig2Image* Exported(uint32_t index) const;

 protected:
  int32_t Decode(Jbig2Page* page) override;
};

}  // namespace pdfcodecs

#endif
