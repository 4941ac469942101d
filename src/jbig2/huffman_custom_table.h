// The custom Huffman table of a tables segment (ITU-T T.88 7.4.13 and B.2): the line
// fields read from the segment's data and built into a table.
#ifndef PDFC_JBIG2_HUFFMAN_CUSTOM_TABLE_H
#define PDFC_JBIG2_HUFFMAN_CUSTOM_TABLE_H

#include <cstddef>
#include <cstdint>

#include "jbig2/huffman_table.h"

namespace pdfcodecs {

// kJbig2HuffmanBuilt with `*table` built; kJbig2HuffmanBadLines for data too short or lines
// that do not build; kJbig2HuffmanNoMemory.
int32_t BuildJbig2CustomTable(const uint8_t* data, size_t size, Jbig2HuffmanTable* table);

}  // namespace pdfcodecs

#endif
