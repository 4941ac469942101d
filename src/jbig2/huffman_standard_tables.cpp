/*
 * Builds a standard table from its line data when it is first asked for and keeps it in the
 * decoder state, where later requests find it.
 */
#include "jbig2/huffman_standard_tables.h"

#include <memory>

#include "jbig2/jbig2_decoder.h"

namespace pdfcodecs {

static_assert(sizeof(Jbig2DecoderState::standardTables) / sizeof(Jbig2HuffmanTable*) ==
                  kJbig2StandardTableCount,
              "one slot per standard table");

const Jbig2HuffmanTable* Jbig2DecoderState::StandardTable(uint32_t index) {
  if (index >= kJbig2StandardTableCount) return nullptr;
  if (standardTables[index]) return standardTables[index];
  std::unique_ptr<Jbig2HuffmanTable> table(new Jbig2HuffmanTable);
  if (!table) return nullptr;
  const Jbig2StandardTableLines& source = kJbig2StandardTables[index];
  // On failure the unique_ptr frees the table and the slot stays null, so a later call tries
  // again.
  if (table->Build(source.lines, source.count, source.htoob) != kJbig2HuffmanBuilt) return nullptr;
  standardTables[index] = table.release();
  return standardTables[index];
}

}  // namespace pdfcodecs
