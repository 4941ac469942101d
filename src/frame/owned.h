// Owners of runtime memory, so every path frees what it allocated.
#ifndef PDFC_FRAME_OWNED_H
#define PDFC_FRAME_OWNED_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {

struct MKDeleter {
  void operator()(void* p) const { MKfree(p); }
};

// A block of bytes from MKallocI; empty when the allocation failed.
class MKBlock {
 public:
  explicit MKBlock(size_t size)
      : data_(static_cast<uint8_t*>(MKallocI(size, kMKDefaultPool))), size_(data_ ? size : 0) {}
  explicit operator bool() const { return data_ != nullptr; }
  uint8_t* get() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t, MKDeleter> data_;
  size_t size_;
};

// Multiplies sizes for an allocation; false on overflow.
inline bool CheckedSize(size_t count, size_t each, size_t* total) {
  if (each && count > SIZE_MAX / each) return false;
  *total = count * each;
  return true;
}

}  // namespace pdfcodecs

#endif
