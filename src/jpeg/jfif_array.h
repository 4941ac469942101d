// The growable arrays of the JFIF decoder: segment list, tables of a table segment,
// components. Values are trivially copyable. Growth: a capacity above 15 grows by half of
// itself, a smaller one starts from 0; when that is still short the request rounded up to a
// multiple of 4 is taken. A failed growth leaves the array as it was.
#ifndef PDFC_JPEG_JFIF_ARRAY_H
#define PDFC_JPEG_JFIF_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/owned.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

template <class T>
class JfifArray {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");

 public:
  JfifArray() = default;
  JfifArray(const JfifArray&) = delete;
  JfifArray& operator=(const JfifArray&) = delete;
  ~JfifArray() { MKfree(data_); }

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](uint32_t i) { return data_[i]; }
  const T& operator[](uint32_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }

  // Room for `n` values in all; false (nothing changed) when memory runs out.
  bool Reserve(uint32_t n) {
    if (n <= capacity_) return true;
    uint64_t grown = capacity_ > 15 ? capacity_ + capacity_ / 2 : 0;
    if (grown < n) grown = (static_cast<uint64_t>(n) + 3) & ~uint64_t{3};
    size_t bytes = 0;
    if (grown > UINT32_MAX || !CheckedSize(static_cast<size_t>(grown), sizeof(T), &bytes))
      return false;
    void* p = MKreallocI(data_, bytes, kMKReallocFlags);
    if (!p) {
      // The runtime's realloc may refuse where a fresh block can still be had.
      p = MKallocI(bytes, kMKDefaultPool);
      if (!p) return false;
      if (size_) std::memcpy(p, data_, size_ * sizeof(T));
      MKfree(data_);
    }
    data_ = static_cast<T*>(p);
    capacity_ = static_cast<uint32_t>(grown);
    return true;
  }
  bool Push(const T& value) {
    if (size_ == UINT32_MAX || !Reserve(size_ + 1)) return false;
    data_[size_++] = value;
    return true;
  }
  // Resizes to `n`; new values are zero bytes. False (nothing changed) when memory runs out.
  bool Resize(uint32_t n) {
    if (!Reserve(n)) return false;
    if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
    return true;
  }
  void Clear() { size_ = 0; }
  // Copies `other`'s values; false (this array unchanged) when memory runs out.
  bool CopyFrom(const JfifArray& other) {
    if (this == &other) return true;
    if (!Reserve(other.size_)) return false;
    if (other.size_) std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
    return true;
  }

 private:
  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace pdfcodecs

#endif
