// A growable array of plain values in runtime memory. It grows only when a value is
// actually added, so no header field can make it reserve room for data that never comes.
#ifndef PDFC_JBIG2_JBIG2_ARRAY_H
#define PDFC_JBIG2_JBIG2_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/owned.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

template <class T>
class Jbig2Array {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");

 public:
  Jbig2Array() = default;
  Jbig2Array(const Jbig2Array&) = delete;
  Jbig2Array& operator=(const Jbig2Array&) = delete;
  Jbig2Array(Jbig2Array&& other) noexcept { Take(other); }
  Jbig2Array& operator=(Jbig2Array&& other) noexcept {
    if (this != &other) {
      MKfree(data_);
      Take(other);
    }
    return *this;
  }
  ~Jbig2Array() { MKfree(data_); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for `n` values in all; false (nothing changed) when memory runs out.
  bool Reserve(size_t n) {
    if (n <= capacity_) return true;
    size_t grown = capacity_ ? capacity_ : kFirstCapacity;
    while (grown < n) grown = grown > SIZE_MAX / 2 ? n : grown * 2;
    return ReserveExact(grown);
  }
  // Room for exactly `n` values when there is less; for a buffer whose final size is known.
  bool ReserveExact(size_t n) {
    if (n <= capacity_) return true;
    size_t bytes = 0;
    if (!CheckedSize(n, sizeof(T), &bytes)) return false;
    void* p = MKreallocI(data_, bytes, kMKReallocFlags);
    if (!p) return false;
    data_ = static_cast<T*>(p);
    capacity_ = n;
    return true;
  }
  size_t capacity() const { return capacity_; }
  bool Push(const T& value) { return Append(&value, 1); }
  bool Append(const T* values, size_t n) {
    if (n > SIZE_MAX - size_ || !Reserve(size_ + n)) return false;
    if (n) std::memcpy(data_ + size_, values, n * sizeof(T));
    size_ += n;
    return true;
  }
  // Adds `n` zero-filled values; false (nothing changed) when memory runs out.
  bool AppendZeros(size_t n) {
    if (n > SIZE_MAX - size_ || !Reserve(size_ + n)) return false;
    if (n) std::memset(data_ + size_, 0, n * sizeof(T));
    size_ += n;
    return true;
  }
  // Drops the first `n` values, moving the rest to the front.
  void DropFront(size_t n) {
    if (n >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(data_, data_ + n, (size_ - n) * sizeof(T));
    size_ -= n;
  }
  void Truncate(size_t n) {
    if (n < size_) size_ = n;
  }
  // Gives the memory back.
  void Clear() {
    MKfree(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  static constexpr size_t kFirstCapacity = sizeof(T) == 1 ? 2048 : 8;
  void Take(Jbig2Array& other) {
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace pdfcodecs

#endif
