// DBlockData: rectangles and linear buffers of the JFIF decoder's output.
#include "jpeg/block_data.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// The new object is a view of the same bytes, as with assignment.
DBlockData::DBlockData(const DBlockData& other) {
  *this = other;
}

// Makes this block a view: it takes over the pointer, geometry and progress counters but not the
// ownership, so `other`'s buffer must outlive it. Code that needs its own bytes has to Create a
// block and copy them.
DBlockData& DBlockData::operator=(const DBlockData& other) {
  // Without this test an owning block would free its buffer and go on pointing to it.
  if (this == &other) {
    return *this;
  }
  if (ownsData) {
    MKfree(data);
  }
  data = other.data;
  stride = other.stride;
  bytesPerPixel = other.bytesPerPixel;
  rect = other.rect;
  // Were the flag copied, both destructors would free the same buffer.
  ownsData = 0;
  activeRow = other.activeRow;
  activeOffset = other.activeOffset;
  linearSize = other.linearSize;
  linearWritten = other.linearWritten;
  return *this;
}

DBlockData::~DBlockData() {
  if (ownsData) {
    MKfree(data);
  }
}

void DBlockData::Reset() {
  if (ownsData) {
    MKfree(data);
  }
  data = nullptr;
  stride = 0;
  bytesPerPixel = 1;
  rect = {0, 0, 0, 0};
  ownsData = 0;
  activeRow = 0;
  activeOffset = 0;
  linearSize = 0;
  linearWritten = 0;
}

// Reports failure by leaving the block as Reset made it, so callers test IsEmpty afterwards. The
// old buffer is gone either way.
void DBlockData::Create(uint32_t width, uint32_t height, uint32_t bpp) {
  Reset();
  const uint64_t rowBytes = uint64_t{width} * bpp;
  const uint64_t size = rowBytes * height;
  // The product with height can wrap in 64 bits only when rowBytes exceeds 32 bits, and that case
  // is refused here by its own test. The INT32_MAX limits keep the casts into rect in range.
  if (size == 0 || rowBytes > UINT32_MAX || size > UINT32_MAX || width > INT32_MAX ||
      height > INT32_MAX) {
    return;
  }
  data = static_cast<unsigned char*>(MKallocI(size, kMKDefaultPool));
  if (data == nullptr) {
    return;
  }
  rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  bytesPerPixel = bpp;
  stride = static_cast<uint32_t>(rowBytes);
  ownsData = 1;
}

// `newData` is the address of pixel (left, top), not of the image origin, since the address
// methods subtract rect.left and rect.top. The caller keeps ownership of the memory.
void DBlockData::Attach(unsigned char* newData, uint32_t newStride, uint32_t left, uint32_t top,
                        uint32_t right, uint32_t bottom, uint32_t bpp) {
  if (ownsData) {
    MKfree(data);
  }
  data = newData;
  stride = newStride;
  rect = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
          static_cast<int32_t>(bottom)};
  bytesPerPixel = bpp;
  ownsData = 0;
  linearSize = 0;
  linearWritten = 0;
}

// rect, stride and bytesPerPixel stay as they were. JfifProgressiveOutput::Run relies on this, as
// it reads the image rectangle from a linear block too.
void DBlockData::Attach(unsigned char* newData, uint32_t size) {
  if (ownsData) {
    MKfree(data);
  }
  data = newData;
  linearSize = size;
  linearWritten = 0;
  ownsData = 0;
}

// Takes what fits and returns that count; a short count tells the caller that the buffer is full.
// With linearSize 100 and linearWritten 90, a request for 30 bytes copies 10.
uint32_t DBlockData::AddData(const unsigned char* src, uint32_t n) {
  const uint32_t room = linearSize > linearWritten ? linearSize - linearWritten : 0;
  const uint32_t count = data == nullptr ? 0 : std::min(n, room);
  if (count != 0) {
    std::memcpy(data + linearWritten, src, count);
    linearWritten += count;
  }
  return count;
}

int32_t DBlockData::ContainRect(const RECT& r) const {
  return r.top >= rect.top && r.bottom <= rect.bottom && r.left >= rect.left &&
         r.right <= rect.right;
}

int32_t DBlockData::ContainPoint(POINT p) const {
  return rect.top <= p.y && p.y <= rect.bottom && rect.left <= p.x && p.x <= rect.right;
}

// Right and bottom are exclusive, so rectangles that merely touch do not intersect: columns 0 to 8
// and 8 to 16 give 0.
int32_t DBlockData::IsIntersect(const RECT& r) const {
  return rect.top < r.bottom && r.top < rect.bottom && rect.left < r.right && r.left < rect.right;
}

unsigned char* DBlockData::GetAddressForRect(const RECT& r) const {
  if (data == nullptr || !ContainRect(r)) {
    return nullptr;
  }
  // With rect starting at (16, 8), 3 bytes per pixel and stride 96, a rectangle at (24, 10) lies 8
  // * 3 + 2 * 96 = 216 bytes in. The 64-bit differences avoid overflow.
  return data + (int64_t{r.left} - rect.left) * bytesPerPixel +
         (int64_t{r.top} - rect.top) * stride;
}

unsigned char* DBlockData::GetAddressForPoint(POINT p) const {
  if (data == nullptr || !ContainPoint(p)) {
    return nullptr;
  }
  return data + (int64_t{p.x} - rect.left) * bytesPerPixel + (int64_t{p.y} - rect.top) * stride;
}

int32_t DBlockData::CopyDataTo(DBlockData& dst) {
  if (IsLinear()) {
    return kErrUnsupported;
  }
  if (dst.IsEmpty()) {
    return kNeedOutput;
  }
  if (data == nullptr) {
    return kDone;
  }
  if (dst.IsLinear()) {
    // activeRow counts from rect.top while JfifAppendRows uses image rows, hence the conversion
    // there and back. With activeOffset it lets the next call resume in a fresh chunk.
    int32_t row = rect.top + activeRow;
    const int32_t result =
        JfifAppendRows(*this, rect.left, rect.right, rect.bottom, &row, &activeOffset, dst);
    activeRow = row - rect.top;
    return result;
  }
  // Two rectangles of different pixel sizes have no common rows to copy: a copy of the
  // source's pixel bytes would run past the destination's rows.
  if (dst.bytesPerPixel != bytesPerPixel) {
    return kErrUnsupported;
  }
  if (!IsIntersect(dst.rect)) {
    return kDone;
  }
  const RECT common = {std::max(rect.left, dst.rect.left), std::max(rect.top, dst.rect.top),
                       std::min(rect.right, dst.rect.right),
                       std::min(rect.bottom, dst.rect.bottom)};
  // The common rectangle lies inside both blocks, so ContainRect holds in both calls.
  const unsigned char* from = GetAddressForRect(common);
  unsigned char* to = dst.GetAddressForRect(common);
  const size_t rowBytes = size_t(int64_t{common.right} - common.left) * bytesPerPixel;
  for (int32_t y = common.top; y < common.bottom; ++y) {
    std::memcpy(to, from, rowBytes);
    from += stride;
    to += dst.stride;
  }
  return kDone;
}

int32_t JfifAppendRows(const DBlockData& src, int32_t left, int32_t right, int32_t endRow,
                       int32_t* row, uint32_t* offset, DBlockData& chunk) {
  if (chunk.IsEmpty()) {
    return kNeedOutput;
  }
  const uint32_t rowBytes = uint32_t(int64_t{right} - left) * src.bytesPerPixel;
  // The offset returns to 0 only when a row is complete. With 30-byte rows and room for 20, the
  // first call stops at offset 20 and the next one asks for the remaining 10. A chunk that fills
  // exactly at the end of the last row still gives kDone.
  for (; *row < endRow; ++*row, *offset = 0) {
    const unsigned char* from = src.data + (int64_t{left} - src.rect.left) * src.bytesPerPixel +
                                (int64_t{*row} - src.rect.top) * src.stride;
    const uint32_t want = rowBytes - *offset;
    const uint32_t taken = chunk.AddData(from + *offset, want);
    *offset += taken;
    if (taken < want) {
      return kNeedOutput;
    }
  }
  return kDone;
}

}  // namespace pdfcodecs
