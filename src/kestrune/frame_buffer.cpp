/*
 * Holds one image in a zeroed block that Create sizes, and hands out its rows as pointers straight
 * into that block. Locking copies nothing and keeps no count: a write through the pointer changes
 * the image at once, and unlocking only clears the pointer in the caller's record.
 */
#include <cstring>

#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

DFrameBuffer::DFrameBuffer() = default;

DFrameBuffer::~DFrameBuffer() {
  MKfree(pixels);
}

int32_t DFrameBuffer::Create(uint32_t w, uint32_t h, uint32_t bpp) {
  if (bpp == 0 || bpp > 64) return kErrArgument;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, so 32 bytes.
  const uint64_t rowBytes = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  const uint64_t total = rowBytes * h;
  if (rowBytes > UINT32_MAX || total > (UINT64_C(1) << 36)) return kErrLimits;
  void* p = MKallocI(static_cast<size_t>(total), kMKDefaultPool);
  if (!p) return kErrNoMemory;
  std::memset(p, 0, static_cast<size_t>(total));
  // Freed only once the new block exists, so a failed Create leaves the old image whole. Row
  // pointers handed out earlier end here.
  MKfree(pixels);
  pixels = static_cast<unsigned char*>(p);
  width = w;
  height = h;
  bitsPerPixel = bpp;
  stride = static_cast<uint32_t>(rowBytes);
  return kOk;
}

int32_t DFrameBuffer::SetDirectAccess(int32_t on) {
  directAccess = on;
  return kOk;
}

int32_t DFrameBuffer::ReleaseRow(DBitsData* bits) {
  return UnlockRow(bits);
}

unsigned char* DFrameBuffer::LockRow(int32_t row, int32_t mode, DBitsData* bits, int32_t* status) {
  if (!pixels || row < 0 || static_cast<uint32_t>(row) >= height || !bits) {
    if (status) *status = kErrArgument;
    return nullptr;
  }
  unsigned char* p = pixels + static_cast<size_t>(row) * stride;
  bits->row = row;
  bits->mode = mode;
  bits->byteCount = stride;
  bits->bits = p;
  if (status) *status = kOk;
  return p;
}

int32_t DFrameBuffer::UnlockRow(DBitsData* bits) {
  if (bits) bits->bits = nullptr;
  return kOk;
}

}  // namespace pdfcodecs
