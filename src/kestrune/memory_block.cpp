/*
 * Keeps a stream in one heap block whose capacity, size and position are separate. Writes enlarge
 * the block through Grow, which doubles it, while Create, SetSize and assignment reserve just what
 * they are asked for. The position may lie past the end; the gap is zeroed once a Write lands
 * beyond it, since bytes between size_ and capacity_ hold no defined content.
 */
#include <cstring>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
constexpr int64_t kMaxBlock = INT64_C(1) << 40;  // keeps size arithmetic far from overflow
}

DSizedMemoryBlock::DSizedMemoryBlock() = default;

DSizedMemoryBlock::DSizedMemoryBlock(const DSizedMemoryBlock& other) : DSIO() {
  *this = other;
}

DSizedMemoryBlock& DSizedMemoryBlock::operator=(const DSizedMemoryBlock& other) {
  if (this == &other) return *this;
  // Set before Reserve, so a failed allocation leaves an empty block and not the old bytes.
  size_ = 0;
  position_ = other.position_;  // may lie past the end, even of an empty block
  if (other.size_ > 0 && Reserve(other.size_) >= 0) {
    std::memcpy(data_, other.data_, static_cast<size_t>(other.size_));
    size_ = other.size_;
  }
  return *this;
}

DSizedMemoryBlock::~DSizedMemoryBlock() {
  MKfree(data_);
}

// Memory from earlier use is kept, so a new allocation happens only when `initialSize` exceeds the
// capacity.
int64_t DSizedMemoryBlock::Create(uint32_t /*flags*/, uint32_t initialSize) {
  size_ = 0;
  position_ = 0;
  return initialSize ? Reserve(initialSize) : 0;
}

unsigned char* DSizedMemoryBlock::GetDataPtr() {
  return data_;
}

int64_t DSizedMemoryBlock::GetPosition() {
  return position_;
}

int64_t DSizedMemoryBlock::GetSize() {
  return size_;
}

int64_t DSizedMemoryBlock::Seek(int32_t origin, int64_t offset) {
  int64_t base;
  switch (origin) {
    case kSeekSet:
      base = 0;
      break;
    case kSeekCur:
      base = position_;
      break;
    case kSeekEnd:
      base = size_;
      break;
    default:
      return StreamFailure(kErrArgument);
  }
  // The upper bound is tested by subtraction, so that a huge offset cannot overflow the sum.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > kMaxBlock - base))
    return StreamFailure(kErrArgument);
  position_ = base + offset;
  return position_;
}

int64_t DSizedMemoryBlock::Read(void* buf, int32_t len) {
  if (len < 0 || (len > 0 && !buf)) return StreamFailure(kErrArgument);
  const int64_t left = position_ < size_ ? size_ - position_ : 0;
  // A short read copies nothing and leaves the position: at 8 of 10 bytes, a read of 4 fails with
  // 2 reported.
  if (len > left) return StreamFailure(kErrEndOfData, static_cast<uint32_t>(left));
  if (len) std::memcpy(buf, data_ + position_, static_cast<size_t>(len));
  position_ += len;
  return len;
}

int64_t DSizedMemoryBlock::Write(const void* buf, int32_t len) {
  // Fast path: a small write that fits the block with no gap before it. The decoders
  // write one unit per call, so this is their whole cost.
  if (len > 0 && len <= 8 && buf && position_ <= size_ && len <= capacity_ - position_) {
    const unsigned char* src = static_cast<const unsigned char*>(buf);
    unsigned char* dst = data_ + position_;
    for (int32_t i = 0; i < len; ++i) dst[i] = src[i];
    position_ += len;
    if (position_ > size_) size_ = position_;
    return len;
  }
  if (len < 0 || (len > 0 && !buf)) return StreamFailure(kErrArgument);
  if (len == 0) return 0;  // writes nothing, so neither grows the block nor fills a gap
  const int64_t end = position_ + len;
  if (end > capacity_) {
    const int64_t r = Grow(end);
    if (r < 0) return r;
  }
  // With size 4 and position 10, a write of 2 bytes zeroes bytes 4 to 9 and the size becomes 12.
  if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
  // Data built in place through GetWriteSpace is already where it belongs, and memcpy must not be
  // given overlapping ranges.
  if (buf != data_ + position_) std::memcpy(data_ + position_, buf, static_cast<size_t>(len));
  position_ = end;
  if (end > size_) size_ = end;
  return len;
}

// Returns room at the position without moving the position or the size; a Write of the same
// pointer and no more than `len` bytes takes the data in. The pointer is good only until the block
// is reallocated.
unsigned char* DSizedMemoryBlock::GetWriteSpace(int32_t len) {
  // Only past the end: room over the stream's own bytes would change them before the Write.
  if (len < 0 || position_ < size_) return nullptr;
  const int64_t end = position_ + len;
  if (end > capacity_ && Grow(end) < 0) return nullptr;
  return data_ + position_;
}

int64_t DSizedMemoryBlock::SetSize(int64_t size) {
  if (size < 0 || size > kMaxBlock) return StreamFailure(kErrArgument);
  if (size > capacity_) {
    const int64_t r = Reserve(size);
    if (r < 0) return r;
  }
  // The reserve can still hold bytes from before a shrink, so they are cleared as they come back
  // into the stream.
  if (size > size_) std::memset(data_ + size_, 0, static_cast<size_t>(size - size_));
  size_ = size;
  return size_;
}

int64_t DSizedMemoryBlock::Collapse() {
  if (capacity_ > size_ && size_ > 0) {
    void* p = MKreallocI(data_, static_cast<size_t>(size_), kMKReallocFlags);
    // Failing to shrink is no error: the larger block is still valid and stays in use.
    if (p) {
      data_ = static_cast<unsigned char*>(p);
      capacity_ = size_;
    }
  }
  return 0;
}

int64_t DSizedMemoryBlock::Reserve(int64_t capacity) {
  if (capacity <= capacity_) return 0;
  if (capacity > kMaxBlock) return StreamFailure(kErrNoMemory);
  void* p = MKreallocI(data_, static_cast<size_t>(capacity), kMKReallocFlags);
  if (!p) return StreamFailure(kErrNoMemory);
  data_ = static_cast<unsigned char*>(p);
  capacity_ = capacity;
  return 0;
}

// Doubling keeps the number of copies low over many small writes: from an empty block, a need of
// 10000 goes 4096, 8192, 16384. The loop ends because `needed` is at most kMaxBlock, where the
// doubling stops.
int64_t DSizedMemoryBlock::Grow(int64_t needed) {
  if (needed > kMaxBlock) return StreamFailure(kErrNoMemory);
  int64_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity < needed) capacity = capacity < kMaxBlock / 2 ? capacity * 2 : kMaxBlock;
  return Reserve(capacity);
}

}  // namespace pdfcodecs
