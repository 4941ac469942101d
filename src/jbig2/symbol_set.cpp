/*
 * Keeps the images in one array and releases their bits by hand.
 */
#include "jbig2/symbol_set.h"

#include <utility>

namespace pdfcodecs {

Jbig2SymbolSet& Jbig2SymbolSet::operator=(Jbig2SymbolSet&& other) noexcept {
  if (this != &other) {
    Clear();
    images_ = std::move(other.images_);
  }
  return *this;
}

bool Jbig2SymbolSet::Add(Jbig2Bitmap* symbol) {
  // Room comes first, so Push cannot fail once the bitmap has given up its bits.
  if (!images_.Reserve(images_.size() + 1)) return false;
  images_.Push(symbol->Release());
  return true;
}

void Jbig2SymbolSet::KeepOnly(const uint8_t* keep) {
  size_t kept = 0;
  for (size_t i = 0; i < images_.size(); ++i) {
    // `kept` never passes i: flags 1, 0, 1 release image 1, then move image 2 into slot 1.
    if (keep[i])
      images_[kept++] = images_[i];
    else
      Jbig2ImageRelease(&images_[i]);
  }
  images_.Truncate(kept);
}

void Jbig2SymbolSet::Clear() {
  for (DJBig2Image& image : images_) Jbig2ImageRelease(&image);
  images_.Clear();
}

}  // namespace pdfcodecs
