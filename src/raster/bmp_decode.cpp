// BMPDecode: a bitmap's pixel array from memory to memory, in the stored row order.
#include <cstring>

#include "pdfcodecs/raster.h"
#include "raster/bit_fields.h"
#include "raster/rle_ops.h"

namespace pdfcodecs {
namespace {

// Where the rows come from and go to. Sizes are 64-bit so no geometry wraps.
struct MemoryJob {
  uint32_t width;
  uint32_t height;
  const uint8_t* data;
  int64_t stride;
  size_t dataSize;
  uint8_t* out;
  size_t outRow;
};

// A row converter: `width` pixels from `src` to `dst`.
template <class Convert>
int32_t EachRow(const MemoryJob& job, uint64_t srcRow, Convert convert) {
  if (job.height == 0 || srcRow == 0) return 0;
  // Every stored row must lie inside the data; a negative stride leaves it from row 1 on.
  if (srcRow > job.dataSize) return kBmpFailed;
  if (job.height > 1) {
    if (job.stride < 0) return kBmpFailed;
    const uint64_t room = job.dataSize - srcRow;
    if (static_cast<uint64_t>(job.stride) > room / (job.height - 1)) return kBmpFailed;
  }
  for (uint32_t k = 0; k < job.height; ++k)
    convert(job.data + static_cast<size_t>(k) * static_cast<size_t>(job.stride),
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
int32_t DecodeRuns(const MemoryJob& job, bool nibbles) {
  const size_t total = job.outRow * job.height;
  MemoryBytes bytes(job.data, job.dataSize);
  RleReader<MemoryBytes> reader(bytes, nibbles);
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
                  int32_t stride, unsigned char* out, uint32_t compression, const uint32_t* masks,
                  size_t dataSize) {
  const size_t outRow = BMPOutputRowBytes(bitsPerPixel, width);
  if (outRow == 0 && width != 0) return kBmpFailed;
  if (outRow && height > SIZE_MAX / outRow) return kBmpFailed;
  if (height && (!out || (!data && dataSize))) return kBmpFailed;
  const MemoryJob job{width, height, data, stride, dataSize, out, outRow};
  const uint64_t w = width;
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

}  // namespace pdfcodecs
