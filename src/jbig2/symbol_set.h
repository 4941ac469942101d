// Symbol bitmaps a dictionary owns: moved in one by one as they are decoded and released
// together when the set goes.
#ifndef PDFC_JBIG2_SYMBOL_SET_H
#define PDFC_JBIG2_SYMBOL_SET_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_image.h"

namespace pdfcodecs {

class Jbig2SymbolSet {
 public:
  Jbig2SymbolSet() = default;
  Jbig2SymbolSet(Jbig2SymbolSet&&) noexcept = default;
  Jbig2SymbolSet& operator=(Jbig2SymbolSet&& other) noexcept;
  ~Jbig2SymbolSet() { Clear(); }

  // Takes the bitmap's bits: false, with `symbol` kept by the caller, when memory runs out.
  bool Add(Jbig2Bitmap* symbol);
  // Releases every symbol.
  void Clear();
  // Keeps symbol i only where keep[i] is non-zero (one flag per symbol), in order.
  void KeepOnly(const uint8_t* keep);

  size_t size() const { return images_.size(); }
  // Moves when a symbol is added.
  const DJBig2Image* data() const { return images_.data(); }
  const DJBig2Image& operator[](size_t i) const { return images_[i]; }

 private:
  Jbig2Array<DJBig2Image> images_;
};

}  // namespace pdfcodecs

#endif
