// Where the JFIF decoder's 8 x 8 sample blocks go: the write functions that place a block in
// an MCU and replicate the samples of a subsampled component (integer ratios 1 to 4), the
// block writers that hold one block position of an MCU, the MCU and MCU-row buffers of a
// sequential scan, and the output pass that turns a progressive frame's coefficients into
// samples.
//
// Pixels are the frame's components in frame order, one byte each; a writer stores at byte 0
// of each pixel of the address it is given, so its component's byte is chosen by the address.
#ifndef PDFC_JPEG_BLOCK_WRITER_H
#define PDFC_JPEG_BLOCK_WRITER_H

#include <cstdint>

#include "jpeg/block_data.h"
#include "jpeg/jfif_coefficient.h"

namespace pdfcodecs {

constexpr uint32_t kJfifMaxRatio = 4;

// Writes the 64 samples (row-major) so that each fills h x v pixels: sample (y, x) goes to
// the pixels from dest + (y v) stride + (x h) pixelBytes on. h and v are fixed per function.
using JfifWriteFunction = void (*)(const uint8_t samples[64], uint8_t* dest, uint32_t stride,
                                   uint32_t pixelBytes);
// The function for ratios h and v, each 1 to 4: the fastest this processor runs for pixels
// of `pixelBytes` bytes (0: any size), the portable one when `portable`.
JfifWriteFunction JfifSelectWrite(uint32_t h, uint32_t v, uint32_t pixelBytes = 0,
                                  bool portable = false);
#if defined(__x86_64__) || defined(__i386__)
// In vector registers, for pixels of three bytes and ratios 1 and 2 (else null); only where
// the processor has AVX2.
JfifWriteFunction JfifThreeByteWriteAvx2(uint32_t h, uint32_t v);
#endif

// The replication ratio max / factor of a component: kDone; kErrJpegUnsupported when it is
// not a whole number from 1 to 4 (a picture scaled wrongly is never written).
int32_t JfifSamplingRatio(uint32_t maxFactor, uint32_t factor, uint32_t* ratio);

// One block position of an MCU: block j (row-major among the component's H x V blocks) of
// frame component c. `state` and `block` belong to the scan decoder (0 start, 1 decoding, 2
// writing, 3 done), which keeps its place in the MCU there.
struct JfifBlockWriter {
  int32_t state = 0;
  JfifCoefficient* block = nullptr;
  uint32_t component = 0;
  const int32_t* multipliers = nullptr;
  // From the MCU's first byte: c + Nf x 8 x (j mod H) x h bytes, (j / H) x 8 x v rows.
  uint32_t byteOffset = 0;
  uint32_t rowOffset = 0;
  uint32_t h = 1;
  uint32_t v = 1;
  uint32_t pixelBytes = 1;
  JfifWriteFunction write = nullptr;

  // Sets the geometry; for a component of factors H, V in a frame of Hmax, Vmax and Nf
  // components. kDone or kErrJpegUnsupported (ratio not a whole number up to 4).
  int32_t Init(uint32_t c, uint32_t j, uint32_t H, uint32_t V, uint32_t Hmax, uint32_t Vmax,
               uint32_t nf, const int32_t* componentMultipliers);
  // Transforms `coefficients` and writes the block into the MCU whose first byte is
  // `mcuOrigin`, rows `stride` bytes apart. `dcOnly`: its AC coefficients are all zero.
  void Emit(const JfifCoefficient* coefficients, bool dcOnly, uint8_t* mcuOrigin,
            uint32_t stride) const;
};

// The output side of a sequential scan. Rectangle form: MCUs wholly inside the working
// rectangle are written straight into it, MCUs on its border into the MCU block and copied
// clipped, MCUs outside it not at all. Linear form: MCUs go to an MCU-row buffer whose rows,
// once complete, are appended to the working rectangle's linear chunk (rows below the image
// height never).
//
// Per scan: Begin; then per MCU in raster order Destination, the writers, EndMcu. When
// EndMcu or CopyOut gives kNeedOutput the chunk is full: the caller passes a new chunk into
// `working` (Attach with data and size) and calls CopyOut until kDone before the next MCU.
class JfifMcuOutput {
 public:
  JfifMcuOutput() = default;
  JfifMcuOutput(const JfifMcuOutput&) = delete;
  JfifMcuOutput& operator=(const JfifMcuOutput&) = delete;
  ~JfifMcuOutput() = default;

  // A copy of `other`'s state with its own buffers (row buffer contents included). False
  // when memory runs out.
  bool CopyFrom(const JfifMcuOutput& other);
  // Frees the MCU-row buffer and the MCU block (the frame is reset, or the form changes).
  void Release();

  // Scan start. `working`: the decoder's working rectangle (a view of the caller's rectangle,
  // or in the linear form a linear chunk whose rect is the image); `linear`: the linear form.
  // An MCU is mcuWidth x mcuHeight pixels of `components` bytes; mcusPerRow x mcuRows of them
  // cover imageWidth x imageHeight. kDone or kErrNoMemory.
  int32_t Begin(const DBlockData& working, bool linear, uint32_t mcuWidth, uint32_t mcuHeight,
                uint32_t mcusPerRow, uint32_t mcuRows, uint32_t components);
  // The current MCU's first byte and its row stride; null when the MCU is not written.
  uint8_t* Destination(uint32_t* stride);
  // Asks the processor to fetch the next MCU's bytes while this one decodes: the writers
  // read each row before writing it. `dest` and `stride` are Destination's.
  void PrefetchNext(const uint8_t* dest, uint32_t stride) const {
    if (mcuColumn_ + 1 >= mcusPerRow_) return;
    // Addresses only (the next MCU may lie past the target's end): prefetching never faults.
    const uintptr_t width = uintptr_t{mcuWidth_} * bytesPerPixel_;
    const uintptr_t next = reinterpret_cast<uintptr_t>(dest) + width;
    for (uint32_t row = 0; row < mcuHeight_; ++row) {
      const uintptr_t at = next + uintptr_t{stride} * row;
      __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
      __builtin_prefetch(reinterpret_cast<const void*>(at + width - 1), 1);
    }
  }
  // After the MCU's writers ran: copies a border MCU into the target, moves to the next MCU
  // and, in the linear form after the last MCU of a row, copies that MCU row out. kDone or
  // kNeedOutput.
  int32_t EndMcu(DBlockData& working);
  // Goes on with a copy-out that a full chunk stopped: kDone or kNeedOutput.
  int32_t CopyOut(DBlockData& working);
  bool CopyPending() const { return copyPending_; }

  // The target has data: MCUs are written.
  bool HasTarget() const { return target_ != nullptr && !target_->IsEmpty(); }

  DBlockData scanRect;   // the working rectangle as the scan started
  DBlockData rowBuffer;  // linear form: one MCU row
  DBlockData mcuBlock;   // one MCU, following the MCU being decoded
  int32_t copyRow = 0;
  uint32_t copyOffset = 0;

 private:
  DBlockData* target_ = nullptr;
  bool linear_ = false;
  bool copyPending_ = false;
  uint32_t mcuWidth_ = 0;
  uint32_t bytesPerPixel_ = 1;
  uint32_t mcuHeight_ = 0;
  uint32_t mcusPerRow_ = 0;
  uint32_t mcuColumn_ = 0;
  bool throughBlock_ = false;  // the current MCU goes through the MCU block
};

// One component's coefficients of a progressive frame, as the output pass reads them.
struct JfifPlane {
  // blockCount x 64, natural order. Where `dc` is given, the first of each block is put in
  // place from it before the block is transformed.
  JfifCoefficient* coefficients;
  uint32_t blocksPerRow;
  uint32_t blockCount;
  const int32_t* multipliers;
  uint32_t H;
  uint32_t V;
  // Per block the zig-zag positions of its nonzero AC coefficients as bits (progressive
  // frames; null: not known).
  const uint64_t* nonzero = nullptr;
  // Per block its DC value (progressive frames; null: in the block).
  const JfifCoefficient* dc = nullptr;
};

// The output pass of a progressive frame: one MCU row at a time, only the block columns that
// reach into the working rectangle are transformed, replicated into an MCU-row buffer and
// copied to the rectangle (clipped) or appended to the linear chunk; it stops after the
// last MCU row the rectangle reaches. Begin, then Run until kDone; kNeedOutput: a new chunk
// in `working`, then Run again, which continues at the same byte.
class JfifProgressiveOutput {
 public:
  JfifProgressiveOutput() = default;
  JfifProgressiveOutput(const JfifProgressiveOutput&) = delete;
  JfifProgressiveOutput& operator=(const JfifProgressiveOutput&) = delete;

  bool CopyFrom(const JfifProgressiveOutput& other);
  void Release() { rowBuffer.Reset(); }

  // `planes`: the frame's `count` components in frame order. kDone, kErrNoMemory, or
  // kErrJpegUnsupported for a sampling ratio that is not a whole number up to 4. Without an
  // output area (`working` empty) there is nothing to write and the pass is complete at once.
  int32_t Begin(const DBlockData& working, const JfifPlane* planes, uint32_t count, uint32_t Hmax,
                uint32_t Vmax, uint32_t width, uint32_t height);
  // The same planes as Begin's (a copied decoder passes its own). kDone (the pass is
  // complete), kNeedOutput, or kErrArgument before Begin.
  int32_t Run(DBlockData& working, const JfifPlane* planes);

  DBlockData rowBuffer;
  int32_t copyRow = 0;
  uint32_t copyOffset = 0;

 private:
  void TransformRow(const DBlockData& working, const JfifPlane* planes);

  uint32_t count_ = 0;
  uint32_t Hmax_ = 1;
  uint32_t Vmax_ = 1;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t mcuRow_ = 0;
  uint32_t mcuRows_ = 0;
  bool begun_ = false;
  bool rowReady_ = false;  // the current MCU row is transformed, its copy under way
};

}  // namespace pdfcodecs

#endif
