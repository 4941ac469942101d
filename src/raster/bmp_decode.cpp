// BMPDecode: a bitmap's pixel array from memory to memory, in the stored row order.
#include <cstring>

#include "pdfcodecs/raster.h"
#include "raster/bit_fields.h"
#include "raster/rle_ops.h"

namespace pdfcodecs {
namespace {

// The bytes a bounded call may read: [base, base + size).
struct Bounds {
  const uint8_t* base;
  size_t size;
};

// Where the rows come from and go to. `bounds` is null when the caller vouches for the rows.
struct MemoryJob {
  uint32_t width;
  uint32_t height;
  const uint8_t* data;
  int64_t stride;
  const Bounds* bounds;
  uint8_t* out;
  size_t outRow;
};

// Offset of `p` inside the bounds, or false when it lies outside them (the end included).
bool OffsetInside(const Bounds& b, const uint8_t* p, uint64_t* offset) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t base = reinterpret_cast<uintptr_t>(b.base);
  if (at < base || at - base > b.size) return false;
  *offset = at - base;
  return true;
}

// Whether every stored row of `srcRow` bytes lies inside the bounds. Rows sit at
// data + k x stride, so the first and the last one decide; sizes are 64-bit so none wraps.
bool RowsInside(const MemoryJob& job, uint64_t srcRow) {
  uint64_t first = 0;
  if (!OffsetInside(*job.bounds, job.data, &first)) return false;
  const uint64_t size = job.bounds->size;
  if (srcRow > size - first) return false;
  if (job.height == 1) return true;
  const uint64_t rows = job.height - 1;
  if (job.stride >= 0) return static_cast<uint64_t>(job.stride) <= (size - first - srcRow) / rows;
  return static_cast<uint64_t>(-job.stride) <= first / rows;
}

// A row converter: `width` pixels from `src` to `dst`.
template <class Convert>
int32_t EachRow(const MemoryJob& job, uint64_t srcRow, Convert convert) {
  if (job.height == 0 || srcRow == 0) return 0;
  if (job.bounds && !RowsInside(job, srcRow)) return kBmpFailed;
  for (uint32_t k = 0; k < job.height; ++k)
    convert(job.data + static_cast<ptrdiff_t>(k) * static_cast<ptrdiff_t>(job.stride),
            job.out + static_cast<size_t>(k) * job.outRow);
  return 0;
}

int32_t CopyRows(const MemoryJob& job, uint64_t rowBytes) {
  return EachRow(job, rowBytes, [&](const uint8_t* src, uint8_t* dst) {
    std::memcpy(dst, src, static_cast<size_t>(rowBytes));
  });
}

int32_t SplitNibbles(const MemoryJob& job) {
  const uint32_t w = job.width;
  return EachRow(job, (w + UINT64_C(1)) / 2, [w](const uint8_t* src, uint8_t* dst) {
    for (uint32_t x = 0; x < w; ++x)
      dst[x] = static_cast<uint8_t>((x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4);
  });
}

int32_t DropFourthBytes(const MemoryJob& job) {
  const uint32_t w = job.width;
  return EachRow(job, UINT64_C(4) * w, [w](const uint8_t* src, uint8_t* dst) {
    for (uint32_t x = 0; x < w; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  });
}

template <uint32_t kPixelBytes>
int32_t UnpackFields(const MemoryJob& job, const uint32_t masks[3]) {
  const CountedFields fields(masks);
  const uint32_t w = job.width;
  return EachRow(job, uint64_t{kPixelBytes} * w, [&](const uint8_t* src, uint8_t* dst) {
    for (uint32_t x = 0; x < w; ++x, src += kPixelBytes, dst += 3) {
      uint32_t v = 0;
      for (uint32_t i = 0; i < kPixelBytes; ++i) v |= static_cast<uint32_t>(src[i]) << (8 * i);
      fields.Store(v, dst);
    }
  });
}

// Run-length data fills the output in memory order, one byte per pixel; what would pass the
// last row is dropped. Once the position is past the end nothing can land any more.
template <class Source>
int32_t DecodeRunsFrom(const MemoryJob& job, Source& bytes, bool nibbles) {
  const size_t total = job.outRow * job.height;
  RleReader<Source> reader(bytes, nibbles);
  RleStep step;
  size_t p = 0;
  while (p < total) {
    reader.Next(&step);
    switch (step.op) {
      case RleOp::kPixels: {
        const size_t n = step.count < total - p ? step.count : total - p;
        std::memcpy(job.out + p, step.pixels, n);
        p += step.count;
        break;
      }
      case RleOp::kEndOfLine:
        if (p % job.outRow) p += job.outRow - p % job.outRow;
        break;
      case RleOp::kDelta: {
        const uint64_t move = step.dx + uint64_t{step.dy} * job.outRow;
        p = move < total - p ? p + static_cast<size_t>(move) : total;
        break;
      }
      case RleOp::kEndOfBitmap:
        return 0;
    }
  }
  return 0;
}

int32_t DecodeRuns(const MemoryJob& job, bool nibbles) {
  if (job.outRow == 0 || job.height == 0) return 0;
  if (!job.bounds) {
    UnendingBytes bytes(job.data);
    return DecodeRunsFrom(job, bytes, nibbles);
  }
  uint64_t first = 0;
  if (!OffsetInside(*job.bounds, job.data, &first)) return kBmpFailed;
  MemoryBytes bytes(job.data, static_cast<size_t>(job.bounds->size - first));
  return DecodeRunsFrom(job, bytes, nibbles);
}

int32_t DecodeByDepth(uint32_t bitsPerPixel, const MemoryJob& job, uint32_t compression,
                      const uint32_t* masks) {
  const uint64_t w = job.width;
  switch (bitsPerPixel) {
    case 1:
      return CopyRows(job, (w + 7) / 8);
    case 4:
      if (compression == kBmpRle4) return DecodeRuns(job, true);
      return compression == kBmpRgb ? SplitNibbles(job) : kBmpFailed;
    case 8:
      if (compression == kBmpRle8) return DecodeRuns(job, false);
      return compression == kBmpRgb ? CopyRows(job, w) : kBmpFailed;
    case 16:
      return UnpackFields<2>(job, MasksFor16(compression, masks));
    case 24:
      return CopyRows(job, 3 * w);
    case 32:
      if (compression == kBmpBitFields && masks) return UnpackFields<4>(job, masks);
      return compression == kBmpRgb || compression == kBmpBitFields ? DropFourthBytes(job)
                                                                    : kBmpFailed;
    default:
      return kBmpFailed;
  }
}

int32_t Decode(uint32_t bitsPerPixel, uint32_t width, uint32_t height, const uint8_t* data,
               int32_t stride, uint8_t* out, uint32_t compression, const uint32_t* masks,
               const Bounds* bounds) {
  const size_t outRow = BMPOutputRowBytes(bitsPerPixel, width);
  if (outRow == 0 && width != 0) return kBmpFailed;
  if (outRow && height > SIZE_MAX / outRow) return kBmpFailed;
  if (height && outRow && !out) return kBmpFailed;
  const MemoryJob job{width, height, data, stride, bounds, out, outRow};
  return DecodeByDepth(bitsPerPixel, job, compression, masks);
}

}  // namespace

size_t BMPOutputRowBytes(uint32_t bitsPerPixel, uint32_t width) {
  const uint64_t w = width;
  switch (bitsPerPixel) {
    case 1:
      return static_cast<size_t>((w + 31) / 32 * 4);
    case 4:
    case 8:
      return static_cast<size_t>((w + 3) & ~UINT64_C(3));
    case 16:
    case 24:
    case 32:
      return static_cast<size_t>((3 * w + 3) & ~UINT64_C(3));
    default:
      return 0;
  }
}

int32_t BMPDecode(uint32_t bitsPerPixel, uint32_t width, uint32_t height, const unsigned char* data,
                  int32_t stride, unsigned char* out, uint32_t compression, const uint32_t* masks) {
  if (height && width && !data) return kBmpFailed;
  return Decode(bitsPerPixel, width, height, data, stride, out, compression, masks, nullptr);
}

int32_t BMPDecode(uint32_t bitsPerPixel, uint32_t width, uint32_t height, const unsigned char* data,
                  int32_t stride, unsigned char* out, uint32_t compression, const uint32_t* masks,
                  const unsigned char* base, size_t size) {
  if (size && (!base || !data)) return kBmpFailed;
  const Bounds bounds{base, size};
  return Decode(bitsPerPixel, width, height, data, stride, out, compression, masks, &bounds);
}

}  // namespace pdfcodecs
