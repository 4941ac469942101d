/*
 * Keeps encoder output in one heap block that data_ owns, with size_ bytes used out of capacity_.
 * Append and PutBE go through Reserve, which alone enlarges the block. failed_ latches the first
 * refusal, so a caller can write a whole sequence and test ok() once at the end; Clear resets it.
 */
#include "jbig2/jbig2_out_buffer.h"

#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {

namespace {

constexpr size_t kFirstCapacity = 8192;
constexpr size_t kRounding = 4096;

size_t GrownCapacity(size_t capacity, size_t n) {
  // Capacity 8192 grows to 12288; if n is 20000 that is still short, so 20480, the next multiple
  // of 4096, is taken.
  size_t grown = capacity < kFirstCapacity ? kFirstCapacity : capacity + capacity / 2;
  if (grown < capacity) grown = SIZE_MAX;  // overflow
  if (grown < n)
    grown = n > SIZE_MAX - (kRounding - 1) ? n : (n + kRounding - 1) & ~(kRounding - 1);
  return grown;
}

}  // namespace

Jbig2OutBuffer::Jbig2OutBuffer(Jbig2OutBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_), failed_(other.failed_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
  other.failed_ = false;
}

Jbig2OutBuffer& Jbig2OutBuffer::operator=(Jbig2OutBuffer&& other) noexcept {
  if (this != &other) {
    MKfree(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    failed_ = other.failed_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
    other.failed_ = false;
  }
  return *this;
}

Jbig2OutBuffer::~Jbig2OutBuffer() {
  MKfree(data_);
}

bool Jbig2OutBuffer::Reserve(size_t n) {
  if (failed_) return false;
  if (n <= capacity_) return true;
  const size_t grown = GrownCapacity(capacity_, n);
  void* p = MKreallocI(data_, grown, kMKReallocFlags);
  if (!p) {
    // Some allocators cannot move a block that realloc refuses; a fresh one may still come.
    p = MKallocI(grown, kMKDefaultPool);
    if (!p) {
      failed_ = true;
      return false;
    }
    // data_ is still the old block here, so its used bytes must be copied before it is freed.
    if (size_) std::memcpy(p, data_, size_);
    MKfree(data_);
  }
  data_ = static_cast<uint8_t*>(p);
  capacity_ = grown;
  return true;
}

bool Jbig2OutBuffer::Append(const void* bytes, size_t n) {
  // Tested by subtraction, so that size_ + n cannot wrap to a small number that Reserve would
  // accept.
  if (n > SIZE_MAX - size_ || !Reserve(size_ + n)) {
    failed_ = true;
    return false;
  }
  if (n) std::memcpy(data_ + size_, bytes, n);
  size_ += n;
  return true;
}

bool Jbig2OutBuffer::PutBE(uint32_t value, size_t n) {
  uint8_t bytes[4];
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
  return Append(bytes, n);
}

void Jbig2OutBuffer::PatchBE(size_t at, uint32_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) data_[at + i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
}

void Jbig2OutBuffer::DropFront(size_t n) {
  if (n >= size_) {
    size_ = 0;
    return;
  }
  // The two ranges overlap when n is less than half of size_, hence memmove; the capacity stays.
  std::memmove(data_, data_ + n, size_ - n);
  size_ -= n;
}

void Jbig2OutBuffer::Clear() {
  MKfree(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  failed_ = false;
}

}  // namespace pdfcodecs
