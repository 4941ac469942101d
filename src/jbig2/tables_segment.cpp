/*
 * Builds the Huffman table from the segment's received bytes and records whether that worked.
 */
#include "jbig2/tables_segment.h"

#include "jbig2/huffman_custom_table.h"

namespace pdfcodecs {

int32_t Jbig2TablesSegment::Decode(Jbig2Page*) {
  built_ = BuildJbig2CustomTable(data(), received(), &table_) == kJbig2HuffmanBuilt;
  return built_ ? 0 : -1;
}

}  // namespace pdfcodecs
