#include "jbig2/symbol_dict_segment.h"

namespace pdfcodecs {

// Stands in until symbol dictionaries decode: they export nothing.
Jbig2SymbolDictSegment::~Jbig2SymbolDictSegment() = default;
uint32_t Jbig2SymbolDictSegment::ExportedCount() const {
  return 0;
}
const DJBig2Image* Jbig2SymbolDictSegment::Exported(uint32_t) const {
  return nullptr;
}
int32_t Jbig2SymbolDictSegment::Decode(Jbig2Page*) {
  return 0;
}

}  // namespace pdfcodecs
