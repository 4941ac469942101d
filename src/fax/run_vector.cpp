/*
 * Memory handling for a growable array of runs that owns its buffer; when growth fails, the
 * methods return false with the members unchanged.
 */
#include <cstring>

#include "frame/owned.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

DRunVector::~DRunVector() {
  MKfree(data);
}

bool DRunVector::Reserve(uint32_t wanted) {
  if (wanted <= capacity) return true;
  size_t bytes = 0;
  if (!CheckedSize(wanted, sizeof(uint32_t), &bytes)) return false;
  void* grown = MKreallocI(data, bytes, kMKReallocFlags);
  if (!grown) return false;
  data = static_cast<uint32_t*>(grown);
  // Only the new tail is cleared: going from 128 to 256 entries zeroes 128..255 and keeps the runs
  // before them.
  std::memset(data + capacity, 0, (wanted - capacity) * sizeof(uint32_t));
  capacity = wanted;
  return true;
}

bool DRunVector::Grow(uint32_t run) {
  // Capacity goes 0, 128, 256 and so on; past half the range it is capped, since doubling would
  // wrap.
  const uint32_t wanted = capacity < 64               ? 128
                          : capacity > UINT32_MAX / 2 ? UINT32_MAX
                                                      : capacity * 2;
  if (count == UINT32_MAX || !Reserve(wanted)) return false;
  data[count++] = run;
  return true;
}

bool DRunVector::CopyFrom(const DRunVector& other) {
  if (!Reserve(other.count)) return false;
  if (other.count) std::memcpy(data, other.data, other.count * sizeof(uint32_t));
  count = other.count;
  return true;
}

void DRunVector::Swap(DRunVector& other) {
  std::swap(data, other.data);
  std::swap(count, other.count);
  std::swap(capacity, other.capacity);
}

}  // namespace pdfcodecs
