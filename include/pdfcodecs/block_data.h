// A rectangle of pixels in memory, or a linear byte buffer: the output areas of the JFIF
// decoder. RECT and POINT keep the Windows layout.
#ifndef PDFCODECS_BLOCK_DATA_H
#define PDFCODECS_BLOCK_DATA_H

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive for copying
  int32_t bottom;  // exclusive for copying
};

struct POINT {
  int32_t x;
  int32_t y;
};

// `data` is the pixel at (rect.left, rect.top), rows `stride` bytes apart, `bytesPerPixel`
// bytes a pixel; or, when `linearSize` is not 0, a buffer of that many bytes of which
// `linearWritten` are filled. `activeRow` and `activeOffset` record how far CopyDataTo has
// copied this rectangle into a linear block, so a full buffer can be continued in the next.
struct PDFC_API DBlockData : MKAllocated {
  unsigned char* data = nullptr;
  uint32_t stride = 0;
  uint32_t bytesPerPixel = 1;
  RECT rect = {0, 0, 0, 0};
  int32_t ownsData = 0;
  int32_t activeRow = 0;
  uint32_t activeOffset = 0;
  uint32_t linearSize = 0;
  uint32_t linearWritten = 0;

  DBlockData() = default;
  // A copy is a view of the same memory: it never owns it.
  DBlockData(const DBlockData& other);
  DBlockData& operator=(const DBlockData& other);
  ~DBlockData();

  // Frees owned data; back to the constructed state with an empty rect.
  void Reset();
  // Reset, then an owned width x height x bpp area with rect (0, 0, width, height). When the
  // memory cannot be had (or the size does not fit 32 bits) the block stays empty: check
  // IsEmpty().
  void Create(uint32_t width, uint32_t height, uint32_t bpp);
  // A view of the caller's rectangle. Memory owned before is freed first.
  void Attach(unsigned char* data, uint32_t stride, uint32_t left, uint32_t top, uint32_t right,
              uint32_t bottom, uint32_t bpp);
  // A view of the caller's linear buffer of `size` bytes, nothing written yet; the rect and
  // bytes per pixel stay. Memory owned before is freed first.
  void Attach(unsigned char* data, uint32_t size);
  // Appends as much of `src` as the linear buffer still holds; the bytes taken.
  uint32_t AddData(const unsigned char* src, uint32_t n);

  int32_t IsEmpty() const { return data == nullptr; }
  int32_t IsLinear() const { return linearSize != 0; }
  // `r` lies within the rect.
  int32_t ContainRect(const RECT& r) const;
  // Both ends included: a point on the right or bottom edge is contained.
  int32_t ContainPoint(POINT p) const;
  // The two share a pixel (rects that only touch do not).
  int32_t IsIntersect(const RECT& r) const;
  // The first byte of `r` (of `p`), or null when there is no data or it lies outside.
  unsigned char* GetAddressForRect(const RECT& r) const;
  unsigned char* GetAddressForPoint(POINT p) const;

  void ResetPosActive() {
    activeRow = 0;
    activeOffset = 0;
  }
  int32_t IsPosActiveFinished() const { return int64_t{activeRow} + rect.top >= rect.bottom; }

  // Copies this rectangle into `dst`: into a rectangle, the pixels they share (kDone, also
  // when they share none); into a linear block, the rows from the active position on, kDone
  // when all are copied, kNeedOutput when `dst` fills first (call again with a new buffer).
  // kErrUnsupported when this block is linear, or when both are rectangles of different
  // bytes per pixel; kNeedOutput when `dst` has no data.
  int32_t CopyDataTo(DBlockData& dst);
};

}  // namespace pdfcodecs

#endif
