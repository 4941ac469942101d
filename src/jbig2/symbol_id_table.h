// The symbol ID code table a Huffman-coded text region carries (ITU-T T.88 7.4.3.1.7): the
// lengths of 35 run codes, then every symbol's code length in those run codes, built into
// a canonical table whose value is the symbol's number.
#ifndef PDFC_JBIG2_SYMBOL_ID_TABLE_H
#define PDFC_JBIG2_SYMBOL_ID_TABLE_H

#include <cstdint>

#include "jbig2/huffman_bit_reader.h"
#include "jbig2/huffman_table.h"

namespace pdfcodecs {

// Reads the table for `symbolCount` symbols and moves the reader on to the next byte
// boundary: 0 with `*table` built, or -1 when the data runs short, a run repeats no length
// or goes past the last symbol, the lengths make no code the table decodes (codes longer
// than 16 bits among them), or memory runs out.
int32_t ReadJbig2SymbolIdTable(Jbig2HuffmanBitReader* reader, uint32_t symbolCount,
                               Jbig2HuffmanTable* table);

}  // namespace pdfcodecs

#endif
