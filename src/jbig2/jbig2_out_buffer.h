// The growable byte buffer the encoders write into: segment data, segment headers and the
// whole output of the buffer-driven encoder. It never drops bytes: once a growth fails the
// buffer refuses every later byte and says so, and the operation that wrote fails.
#ifndef PDFC_JBIG2_JBIG2_OUT_BUFFER_H
#define PDFC_JBIG2_JBIG2_OUT_BUFFER_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/frame.h"

namespace pdfcodecs {

class Jbig2OutBuffer {
 public:
  Jbig2OutBuffer() = default;
  Jbig2OutBuffer(const Jbig2OutBuffer&) = delete;
  Jbig2OutBuffer& operator=(const Jbig2OutBuffer&) = delete;
  Jbig2OutBuffer(Jbig2OutBuffer&& other) noexcept;
  Jbig2OutBuffer& operator=(Jbig2OutBuffer&& other) noexcept;
  ~Jbig2OutBuffer();

  // Room for `n` bytes in all: 8192 first, then half as much again each time, or `n`
  // rounded up to 4096 when that is still short. False when the memory cannot be had; the
  // buffer then stays as it was and is failed.
  bool Reserve(size_t n);
  bool Append(const void* bytes, size_t n);
  bool Put(uint8_t byte) {
    if (size_ == capacity_ && !Reserve(size_ + 1)) return false;
    data_[size_++] = byte;
    return true;
  }
  // `value` as `n` bytes big-endian (n <= 4).
  bool PutBE(uint32_t value, size_t n);
  // Overwrites `n` bytes big-endian at `at` (which lies inside the buffer).
  void PatchBE(size_t at, uint32_t value, size_t n);
  // Removes the first `n` bytes.
  void DropFront(size_t n);
  void Clear();

  // False once a growth has failed; stays false until Clear.
  bool ok() const { return !failed_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return data_; }
  uint8_t* data() { return data_; }
  uint8_t back() const { return data_[size_ - 1]; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

}  // namespace pdfcodecs

#endif
