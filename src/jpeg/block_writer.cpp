// Block writers with replication, and the MCU, MCU-row and progressive output buffers.
#include "jpeg/block_writer.h"

#include <algorithm>
#include <cstring>

#include "base/cpu_features.h"
#include "jpeg/jfif_idct.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

// Spreads one component's 8x8 samples over 8 * kH by 8 * kV pixels, each sample repeated kH times
// across and kV times down. Only every pixelBytes-th byte is written, so the other components of
// the pixels stay untouched; `dest` must already include the component's offset.
template <uint32_t kH, uint32_t kV>
void WriteReplicated(const uint8_t samples[64], uint8_t* dest, uint32_t stride,
                     uint32_t pixelBytes) {
  for (uint32_t y = 0; y < 8; ++y) {
    const uint8_t* in = samples + 8 * y;
    for (uint32_t copy = 0; copy < kV; ++copy) {
      uint8_t* out = dest + size_t{stride} * (y * kV + copy);
      for (uint32_t x = 0; x < 8; ++x) {
        for (uint32_t i = 0; i < kH; ++i) {
          out[size_t{pixelBytes} * (x * kH + i)] = in[x];
        }
      }
    }
  }
}

template <uint32_t kH>
constexpr JfifWriteFunction kWritesOfRatio[kJfifMaxRatio] = {
    WriteReplicated<kH, 1>, WriteReplicated<kH, 2>, WriteReplicated<kH, 3>, WriteReplicated<kH, 4>};

// Indexed by horizontal ratio first, then vertical, each less 1.
constexpr const JfifWriteFunction* kWrites[kJfifMaxRatio] = {kWritesOfRatio<1>, kWritesOfRatio<2>,
                                                             kWritesOfRatio<3>, kWritesOfRatio<4>};

// Copies an owned block's bytes, or leaves a view as it is.
bool CopyBlock(DBlockData& to, const DBlockData& from) {
  to.Reset();
  if (!from.ownsData) {
    to = from;
    return true;
  }
  const RECT rect = from.rect;
  to.Create(static_cast<uint32_t>(rect.right - rect.left),
            static_cast<uint32_t>(rect.bottom - rect.top), from.bytesPerPixel);
  if (to.IsEmpty()) {
    return false;
  }
  // One copy covers all rows because Create lays them out without gaps, giving both blocks the
  // same stride.
  std::memcpy(to.data, from.data, size_t{from.stride} * (rect.bottom - rect.top));
  // Create starts the rectangle at (0, 0); the source's may have moved down the image, and the
  // position must survive the copy.
  to.rect = rect;
  to.activeRow = from.activeRow;
  to.activeOffset = from.activeOffset;
  return true;
}

// The rows of an MCU-row buffer that belong to the image, appended to a linear chunk from
// *row on: image rows only, each from the image's left edge to its right.
int32_t AppendImageRows(const DBlockData& rows, const RECT& image, int32_t* row, uint32_t* offset,
                        DBlockData& chunk) {
  // Cuts off the padding that fills up the last MCUs. An image 20 pixels wide in 8-pixel MCUs has
  // 24-pixel buffer rows, of which 20 pixels are copied.
  const int32_t left = std::max(image.left, rows.rect.left);
  const int32_t right = std::min(image.right, rows.rect.right);
  const int32_t end = std::min(image.bottom, rows.rect.bottom);
  // A row position already at the end is finished, not an error: the caller may then move on to
  // the next MCU row.
  if (left >= right || *row >= end) {
    return kDone;
  }
  return JfifAppendRows(rows, left, right, end, row, offset, chunk);
}

uint32_t CeilDiv(uint32_t a, uint32_t b) {
  // The sum is formed in 64 bits, since a + b - 1 can exceed 32 bits for a large `a`.
  return static_cast<uint32_t>((uint64_t{a} + b - 1) / b);
}

}  // namespace

JfifWriteFunction JfifSelectWrite(uint32_t h, uint32_t v, uint32_t pixelBytes, bool portable) {
  if (h < 1 || h > kJfifMaxRatio || v < 1 || v > kJfifMaxRatio) {
    return nullptr;
  }
#if defined(__x86_64__) || defined(__i386__)
  // The processor is queried once, on the first call, and the answer is kept.
  static const bool vector = CpuHasAvx2Bmi2();
  if (vector && !portable && pixelBytes == 3) {
    // A null result means no vector version for this ratio, and the choice falls through to the
    // templates.
    if (const JfifWriteFunction f = JfifThreeByteWriteAvx2(h, v)) return f;
  }
#endif
  return kWrites[h - 1][v - 1];
}

int32_t JfifSamplingRatio(uint32_t maxFactor, uint32_t factor, uint32_t* ratio) {
  // Only whole ratios can be replicated: factors 2 and 1 give 2, while 3 and 2 are refused.
  // Testing for zero first protects the division.
  if (factor == 0 || maxFactor % factor != 0 || maxFactor / factor > kJfifMaxRatio) {
    return kErrJpegUnsupported;
  }
  *ratio = maxFactor / factor;
  return kDone;
}

int32_t JfifBlockWriter::Init(uint32_t c, uint32_t j, uint32_t H, uint32_t V, uint32_t Hmax,
                              uint32_t Vmax, uint32_t nf, const int32_t* componentMultipliers) {
  int32_t result = JfifSamplingRatio(Hmax, H, &h);
  if (result == kDone) {
    result = JfifSamplingRatio(Vmax, V, &v);
  }
  if (result != kDone) {
    return result;
  }
  state = 0;
  component = c;
  multipliers = componentMultipliers;
  pixelBytes = nf;
  // Block j of a component lies in column j % H and row j / H of its MCU. With H = V = 2, ratios
  // of 1 and three components, block 3 begins 24 bytes right of the component's first byte and 8
  // rows down. A component with ratio 2 moves twice as far per block.
  byteOffset = c + nf * 8 * (j % H) * h;
  rowOffset = (j / H) * 8 * v;
  write = JfifSelectWrite(h, v, nf);
  return kDone;
}

void JfifBlockWriter::Emit(const JfifCoefficient* coefficients, bool dcOnly, uint8_t* mcuOrigin,
                           uint32_t stride) const {
  uint8_t* dest = mcuOrigin + byteOffset + size_t{rowOffset} * stride;
  // With one component and no replication the samples already have the layout of the output, so
  // the transform writes straight into it and the copy is saved.
  const bool direct = h == 1 && v == 1 && pixelBytes == 1;
  uint8_t samples[64];
  uint8_t* out = direct ? dest : samples;
  const uint32_t outStride = direct ? stride : 8;
  // The caller vouches that the other 63 coefficients are zero; they are not looked at here.
  if (dcOnly)
    JfifIdctDcOnly(coefficients[0], multipliers[0], out, outStride);
  else
    JfifIdct(coefficients, multipliers, out, outStride);
  if (!direct) write(samples, dest, stride, pixelBytes);
}

bool JfifMcuOutput::CopyFrom(const JfifMcuOutput& other) {
  // Both buffers are copied before any other state, so a failure can release everything and leave
  // no target.
  if (!CopyBlock(rowBuffer, other.rowBuffer) || !CopyBlock(mcuBlock, other.mcuBlock)) {
    Release();
    return false;
  }
  scanRect = other.scanRect;
  copyRow = other.copyRow;
  copyOffset = other.copyOffset;
  // target_ points into its own object. Copying the pointer itself would make this output write
  // into `other`'s buffer, so it is set to the matching member here.
  target_ = other.target_ == &other.scanRect    ? &scanRect
            : other.target_ == &other.rowBuffer ? &rowBuffer
                                                : nullptr;
  linear_ = other.linear_;
  copyPending_ = other.copyPending_;
  mcuWidth_ = other.mcuWidth_;
  bytesPerPixel_ = other.bytesPerPixel_;
  mcuHeight_ = other.mcuHeight_;
  mcusPerRow_ = other.mcusPerRow_;
  mcuColumn_ = other.mcuColumn_;
  throughBlock_ = other.throughBlock_;
  return true;
}

void JfifMcuOutput::Release() {
  rowBuffer.Reset();
  mcuBlock.Reset();
  target_ = nullptr;
  copyPending_ = false;
}

int32_t JfifMcuOutput::Begin(const DBlockData& working, bool linear, uint32_t mcuWidth,
                             uint32_t mcuHeight, uint32_t mcusPerRow, uint32_t mcuRows,
                             uint32_t components) {
  (void)mcuRows;
  // Assignment makes scanRect a view, so the caller's buffer must live as long as output goes on.
  scanRect = working;
  linear_ = linear;
  mcuWidth_ = mcuWidth;
  mcuHeight_ = mcuHeight;
  bytesPerPixel_ = components;
  mcusPerRow_ = mcusPerRow;
  mcuColumn_ = 0;
  copyRow = 0;
  copyOffset = 0;
  copyPending_ = false;
  throughBlock_ = false;
  mcuBlock.Reset();
  target_ = &scanRect;
  if (linear) {
    const uint64_t rowWidth = uint64_t{mcusPerRow} * mcuWidth;
    if (rowWidth > INT32_MAX) {
      return kErrNoMemory;
    }
    const RECT rect = {0, 0, static_cast<int32_t>(rowWidth), static_cast<int32_t>(mcuHeight)};
    // A buffer of the same shape is kept from an earlier scan. Only its size is compared, because
    // its rectangle may have moved down the image; it is set back to the top below.
    const bool reusable = !rowBuffer.IsEmpty() && rowBuffer.bytesPerPixel == components &&
                          rowBuffer.rect.right - rowBuffer.rect.left == rect.right &&
                          rowBuffer.rect.bottom - rowBuffer.rect.top == rect.bottom;
    if (!reusable) {
      rowBuffer.Create(static_cast<uint32_t>(rowWidth), mcuHeight, components);
      if (rowBuffer.IsEmpty()) {
        return kErrNoMemory;
      }
    }
    rowBuffer.rect = rect;
    target_ = &rowBuffer;
  }
  if (HasTarget()) {
    // The block's rectangle also records where the current MCU lies, so it is created even if
    // every MCU fits the target. It starts at (0, 0), and EndMcu moves it.
    mcuBlock.Create(mcuWidth, mcuHeight, components);
    if (mcuBlock.IsEmpty()) {
      return kErrNoMemory;
    }
  }
  return kDone;
}

// Chooses where the next MCU is decoded: straight into the target if it fits wholly, into mcuBlock
// if it only overlaps the edge, or null when nothing of it shows. EndMcu must follow in each case,
// since it advances the position.
uint8_t* JfifMcuOutput::Destination(uint32_t* stride) {
  throughBlock_ = false;
  if (!HasTarget()) {
    return nullptr;
  }
  if (target_->ContainRect(mcuBlock.rect)) {
    *stride = target_->stride;
    return target_->GetAddressForRect(mcuBlock.rect);
  }
  if (target_->IsIntersect(mcuBlock.rect)) {
    throughBlock_ = true;
    *stride = mcuBlock.stride;
    return mcuBlock.data;
  }
  return nullptr;
}

int32_t JfifMcuOutput::EndMcu(DBlockData& working) {
  // An MCU across the edge was decoded aside; CopyDataTo brings over only the part inside the
  // target.
  if (throughBlock_) {
    mcuBlock.CopyDataTo(*target_);
    throughBlock_ = false;
  }
  const int32_t width = static_cast<int32_t>(mcuWidth_);
  const int32_t height = static_cast<int32_t>(mcuHeight_);
  mcuBlock.rect.left += width;
  mcuBlock.rect.right += width;
  if (++mcuColumn_ < mcusPerRow_) {
    return kDone;
  }
  // The row is complete: back to the left edge and one MCU height down.
  mcuColumn_ = 0;
  mcuBlock.rect.left = 0;
  mcuBlock.rect.right = width;
  mcuBlock.rect.top += height;
  mcuBlock.rect.bottom += height;
  if (!linear_ || !HasTarget()) {
    return kDone;
  }
  // Set before the copy, so that a chunk that fills midway leaves the flag up and CopyOut can be
  // called again with a fresh one.
  copyPending_ = true;
  return CopyOut(working);
}

// Must return kDone before the next MCU is decoded. Until then rowBuffer still covers the old row
// while mcuBlock has moved below it, and Destination would find no overlap.
int32_t JfifMcuOutput::CopyOut(DBlockData& working) {
  if (!copyPending_) {
    return kDone;
  }
  const int32_t result = AppendImageRows(rowBuffer, scanRect.rect, &copyRow, &copyOffset, working);
  if (result != kDone) {
    return result;
  }
  copyPending_ = false;
  // Moving the rectangle makes the same memory stand for the next MCU row; copyRow has already
  // reached its first row.
  rowBuffer.rect.top += static_cast<int32_t>(mcuHeight_);
  rowBuffer.rect.bottom += static_cast<int32_t>(mcuHeight_);
  return kDone;
}

bool JfifProgressiveOutput::CopyFrom(const JfifProgressiveOutput& other) {
  if (!CopyBlock(rowBuffer, other.rowBuffer)) {
    return false;
  }
  copyRow = other.copyRow;
  copyOffset = other.copyOffset;
  count_ = other.count_;
  Hmax_ = other.Hmax_;
  Vmax_ = other.Vmax_;
  width_ = other.width_;
  height_ = other.height_;
  mcuRow_ = other.mcuRow_;
  mcuRows_ = other.mcuRows_;
  begun_ = other.begun_;
  rowReady_ = other.rowReady_;
  return true;
}

int32_t JfifProgressiveOutput::Begin(const DBlockData& working, const JfifPlane* planes,
                                     uint32_t count, uint32_t Hmax, uint32_t Vmax, uint32_t width,
                                     uint32_t height) {
  begun_ = false;
  rowReady_ = false;
  rowBuffer.Reset();
  // All planes are checked before anything is set up, because TransformRow divides by their H and
  // V without testing them.
  for (uint32_t c = 0; c < count; ++c) {
    uint32_t ratio = 0;
    if (JfifSamplingRatio(Hmax, planes[c].H, &ratio) != kDone ||
        JfifSamplingRatio(Vmax, planes[c].V, &ratio) != kDone) {
      return kErrJpegUnsupported;
    }
  }
  count_ = count;
  Hmax_ = Hmax;
  Vmax_ = Vmax;
  width_ = width;
  height_ = height;
  const uint32_t e = 8 * Vmax;
  mcuRows_ = CeilDiv(height, e);
  // Output begins at the MCU row that holds the rectangle's top. With Vmax 2 a row is 16 pixels
  // high, so a top of 40 gives row 2, and copyRow starts at 32.
  mcuRow_ = static_cast<uint32_t>(std::max(working.rect.top, 0)) / e;
  copyRow = static_cast<int32_t>(uint64_t{mcuRow_} * e);
  copyOffset = 0;
  // Set before the empty case returns, so that Run answers kDone there and not kErrArgument.
  begun_ = true;
  if (working.IsEmpty() || count == 0 || width == 0 || height == 0) {
    mcuRow_ = mcuRows_;  // nothing to write
    return kDone;
  }
  // The width is rounded up to whole MCUs, so blocks over the right edge fit: 20 pixels with Hmax
  // 2 make 32.
  const uint64_t rowWidth = uint64_t{CeilDiv(width, 8 * Hmax)} * 8 * Hmax;
  if (rowWidth > INT32_MAX) {
    return kErrNoMemory;
  }
  rowBuffer.Create(static_cast<uint32_t>(rowWidth), e, count);
  if (rowBuffer.IsEmpty()) {
    begun_ = false;
    return kErrNoMemory;
  }
  rowBuffer.rect = {0, copyRow, static_cast<int32_t>(rowWidth), copyRow + static_cast<int32_t>(e)};
  return kDone;
}

// Transforms the blocks of one MCU row into rowBuffer, component by component, skipping block
// columns left and right of the working rectangle.
void JfifProgressiveOutput::TransformRow(const DBlockData& working, const JfifPlane* planes) {
  const int32_t e = static_cast<int32_t>(8 * Vmax_);
  const uint32_t left = static_cast<uint32_t>(std::max(working.rect.left, 0));
  const uint32_t right = static_cast<uint32_t>(std::max(working.rect.right, 0));
  uint8_t samples[64];
  for (uint32_t c = 0; c < count_; ++c) {
    const JfifPlane& plane = planes[c];
    const uint32_t h = Hmax_ / plane.H;
    const uint32_t v = Vmax_ / plane.V;
    const uint32_t g = 8 * h;
    const JfifWriteFunction write = JfifSelectWrite(h, v, count_);
    // Block columns that reach into the rectangle, and that the plane and the row buffer hold.
    const uint32_t rowBlocks = static_cast<uint32_t>(rowBuffer.rect.right) / g;
    // With g = 16, a rectangle from 17 to 40 covers block columns 1 and 2: 17 / 16 is 1, and 40
    // rounds up to 3, which is exclusive.
    const uint32_t last = std::min({CeilDiv(right, g), plane.blocksPerRow, rowBlocks});
    for (uint32_t r = 0; r < plane.V; ++r) {
      const uint64_t blockRow = uint64_t{mcuRow_} * plane.V + r;
      for (uint32_t t = left / g; t < last; ++t) {
        const uint64_t index = blockRow * plane.blocksPerRow + t;
        const POINT at = {static_cast<int32_t>(t * g),
                          static_cast<int32_t>(mcuRow_ * e + r * 8 * v)};
        uint8_t* dest = rowBuffer.GetAddressForPoint(at);
        // Checked before the coefficient pointer is formed, since a plane may hold fewer blocks
        // than the MCU rows call for.
        if (index >= plane.blockCount || dest == nullptr) {
          continue;
        }
        JfifCoefficient* block = plane.coefficients + index * 64;
        // A zero count means that only the DC term matters, so the short transform will do. Planes
        // without counts take the full transform.
        if (plane.nonzero && plane.nonzero[index] == 0) {
          JfifIdctDcOnly(plane.dc ? plane.dc[index] : block[0], plane.multipliers[0], samples, 8);
        } else {
          // Writes into the caller's coefficients. The DC value is kept apart in plane.dc, so
          // repeating this for the same block changes nothing.
          if (plane.dc) block[0] = plane.dc[index];
          JfifIdct(block, plane.multipliers, samples, 8);
        }
        write(samples, dest + c, rowBuffer.stride, count_);
      }
    }
  }
}

// Call again with a new chunk after kNeedOutput, until kDone. It stops at the bottom of the
// working rectangle, so MCU rows below it are not transformed.
int32_t JfifProgressiveOutput::Run(DBlockData& working, const JfifPlane* planes) {
  if (!begun_) {
    return kErrArgument;
  }
  const int32_t e = static_cast<int32_t>(8 * Vmax_);
  while (mcuRow_ < mcuRows_ && rowBuffer.rect.top < working.rect.bottom) {
    // A full chunk returns in the middle of a row; the flag then keeps the next call from
    // transforming the same row again.
    if (!rowReady_) {
      TransformRow(working, planes);
      rowReady_ = true;
    }
    if (working.IsLinear()) {
      const int32_t result =
          AppendImageRows(rowBuffer, working.rect, &copyRow, &copyOffset, working);
      if (result != kDone) {
        return result;
      }
    } else {
      rowBuffer.CopyDataTo(working);
    }
    // Done only once the row is fully delivered, so the buffer's rectangle, mcuRow_ and copyRow
    // stay in step across calls.
    rowBuffer.rect.top += e;
    rowBuffer.rect.bottom += e;
    ++mcuRow_;
    rowReady_ = false;
  }
  return kDone;
}

}  // namespace pdfcodecs
