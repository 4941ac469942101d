// The custom Huffman tables a symbol dictionary or text region selects: those of the tables
// segments among its referred-to segments, each taken once, in order.
#ifndef PDFC_JBIG2_CUSTOM_TABLES_H
#define PDFC_JBIG2_CUSTOM_TABLES_H

#include <cstddef>

#include "jbig2/huffman_table.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

class Jbig2CustomTables {
 public:
  // The segment's referred-to segments must have been processed.
  explicit Jbig2CustomTables(const Jbig2Segment& segment) : segment_(segment) {}

  // The next tables segment's table; null when none is left or it did not build.
  const Jbig2HuffmanTable* Next();

 private:
  const Jbig2Segment& segment_;
  size_t next_ = 0;  // the referred-to index to look at next
};

}  // namespace pdfcodecs

#endif
