// The tables segment: one custom Huffman table for the symbol dictionaries and text regions
// that refer to it.
#ifndef PDFC_JBIG2_TABLES_SEGMENT_H
#define PDFC_JBIG2_TABLES_SEGMENT_H

#include "jbig2/huffman_table.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2TablesSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

  // The table once processed; null before, or when it did not build.
  const Jbig2HuffmanTable* table() const { return built_ ? &table_ : nullptr; }

 protected:
  // Data too short, lines that do not build, or no memory: -1.
  int32_t Decode(Jbig2Page* page) override;

 private:
  Jbig2HuffmanTable table_;
  bool built_ = false;
};

}  // namespace pdfcodecs

#endif
