// The symbol dictionary segment: symbols decoded by height classes, directly, by refinement
// or by aggregation of earlier symbols, and the run of them it exports to the text regions
// and dictionaries that refer to it.
#ifndef PDFC_JBIG2_SYMBOL_DICT_SEGMENT_H
#define PDFC_JBIG2_SYMBOL_DICT_SEGMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/owned.h"
#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2/symbol_set.h"

namespace pdfcodecs {

// An arithmetic context array a dictionary may keep for the next one.
struct Jbig2ContextArray {
  std::unique_ptr<uint8_t, MKDeleter> bytes;
  size_t size = 0;

  // `count` zero contexts: false when memory runs out.
  bool Allocate(size_t count);
  // The first contexts of `donor` (as many as both hold), the rest stay.
  void CopyFrom(const Jbig2ContextArray& donor);
  void Release() {
    bytes.reset();
    size = 0;
  }
};

class Jbig2SymbolDictSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;
  ~Jbig2SymbolDictSegment() override;

  // The exported symbols once processed; none before, or when decoding the symbols failed.
  uint32_t ExportedCount() const;
  // Exported symbol `index` (below ExportedCount()).
  const DJBig2Image* Exported(uint32_t index) const;

  // The generic and refinement contexts it ended with, when it kept them for a later
  // dictionary; empty arrays otherwise.
  const Jbig2ContextArray& genericContexts() const { return generic_; }
  const Jbig2ContextArray& refinementContexts() const { return refinement_; }

  // Coding and symbol counts.
  void Describe(DJbig2SegmentFields* fields) const override;

 protected:
  // -1 for a header that is too short, a count at or above 0xFFFFFF, a reserved or missing
  // Huffman table, or no memory for the tables or contexts. Symbols that fail to decode are
  // no failure: the dictionary then exports none.
  int32_t Decode(Jbig2Page* page) override;

 private:
  Jbig2SymbolSet newSymbols_;                // the exported ones of its own
  Jbig2Array<const DJBig2Image*> exported_;  // into newSymbols_ and referred dictionaries
  Jbig2ContextArray generic_;
  Jbig2ContextArray refinement_;
};

}  // namespace pdfcodecs

#endif
