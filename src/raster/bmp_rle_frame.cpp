// Run-length bitmap data into a frame buffer. The data is read in 64 KB blocks until its
// end-of-bitmap code, the end of the stream or a failed read; pixels are clipped to the
// row and rows outside the image are dropped.
#include <cstring>

#include "frame/owned.h"
#include "pdfcodecs/results.h"
#include "raster/bmp_stream_job.h"
#include "raster/rle_ops.h"
#include "raster/rle_stream_bytes.h"

namespace pdfcodecs {
namespace {

// The frame-buffer row being written, locked while it lies inside the image.
class RunTarget {
 public:
  explicit RunTarget(const StreamJob& job)
      : job_(job), expand_(job.ExpandIndices()), row_(int64_t{job.height} - 1) {
    if (expand_) MakeColourTable(job, &colours_);
  }
  ~RunTarget() { Release(); }

  // Locks the current row when it lies in the image; false when the frame buffer refuses.
  bool Enter() {
    if (locked_ || row_ < 0 || row_ >= int64_t{job_.height}) return true;
    int32_t status = kOk;
    pixels_ = LockFrameRow(job_, row_, &bits_, &status);
    locked_ = pixels_ != nullptr;
    return locked_;
  }

  void Put(const RleStep& step) {
    if (locked_) Copy(step);
    x_ += step.count;
  }
  // Moves to the start of the next row up.
  void EndLine() {
    job_.callback->Tick(1);
    Unlock();
    --row_;
    x_ = 0;
  }
  void Move(uint32_t dx, uint32_t dy) {
    x_ += dx;
    row_ -= dy;
    if (dy == 0) return;
    job_.callback->Tick(static_cast<int32_t>(dy));
    Unlock();
  }

 private:
  void Copy(const RleStep& step) {
    const uint32_t size = expand_ ? 4 : 1;
    const uint32_t fit = bits_.byteCount / size;
    const int64_t limit = job_.Pixels() < fit ? job_.Pixels() : fit;
    if (x_ >= limit) return;
    const uint32_t n = static_cast<uint32_t>(step.count < limit - x_ ? step.count : limit - x_);
    uint8_t* at = pixels_ + x_ * size;
    if (!expand_) {
      std::memcpy(at, step.pixels, n);
      return;
    }
    for (uint32_t i = 0; i < n; ++i) std::memcpy(at + 4 * i, colours_.bgra[step.pixels[i]], 4);
  }
  void Unlock() {
    if (locked_) job_.frame->UnlockRow(&bits_);
    locked_ = false;
  }
  // A row still locked at the end: RLE4 hands it back through ReleaseRow.
  void Release() {
    if (!locked_) return;
    if (job_.bitsPerPixel == 4)
      job_.frame->ReleaseRow(&bits_);
    else
      job_.frame->UnlockRow(&bits_);
    locked_ = false;
  }

  const StreamJob& job_;
  bool expand_;
  ColourTable colours_;
  int64_t row_;
  int64_t x_ = 0;
  bool locked_ = false;
  DBitsData bits_{};
  uint8_t* pixels_ = nullptr;
};

}  // namespace

int32_t DecodeRunsToFrame(const StreamJob& job) {
  MKBlock block(kRleBlock);
  if (!block) return kBmpFailed;
  RunTarget target(job);
  if (job.height == 0 || !target.Enter()) return kOk;
  StreamBytes bytes(job.in, block.get());
  RleReader<StreamBytes> reader(bytes, job.bitsPerPixel == 4);
  RleStep step;
  for (;;) {
    reader.Next(&step);
    switch (step.op) {
      case RleOp::kPixels:
        target.Put(step);
        continue;
      case RleOp::kEndOfLine:
        target.EndLine();
        break;
      case RleOp::kDelta:
        target.Move(step.dx, step.dy);
        break;
      case RleOp::kEndOfBitmap:
        return kOk;
    }
    if (!target.Enter()) return kOk;
  }
}

}  // namespace pdfcodecs
