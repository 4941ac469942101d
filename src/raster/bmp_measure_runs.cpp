// BMPMeasureRuns: how far run-length bitmap data reaches, found by walking its codes as the
// stream decoder would, without decoding a pixel.
#include "frame/owned.h"
#include "pdfcodecs/raster.h"
#include "raster/rle_ops.h"
#include "raster/rle_stream_bytes.h"

namespace pdfcodecs {

int32_t BMPMeasureRuns(uint32_t bitsPerPixel, uint32_t compression, uint32_t height, DSIO* in,
                       uint32_t* rows, int32_t* complete) {
  const bool rle8 = bitsPerPixel == 8 && compression == kBmpRle8;
  const bool rle4 = bitsPerPixel == 4 && compression == kBmpRle4;
  if (!(rle8 || rle4) || !in || !rows || !complete) return kBmpFailed;
  MKBlock block(kRleBlock);
  if (!block) return kBmpFailed;
  StreamBytes bytes(in, block.get());
  RleReader<StreamBytes> reader(bytes, rle4);
  RleStep step;
  // Rows left behind; only ends of line and deltas move on, runs are cut at the row end. A
  // move past the top row reaches nothing, so the last row reached inside the image counts.
  uint64_t moved = 0, reached = 0;
  do {
    reader.Next(&step);
    if (step.op == RleOp::kEndOfLine) ++moved;
    if (step.op == RleOp::kDelta) moved += step.dy;
    if (moved < height) reached = moved;
  } while (step.op != RleOp::kEndOfBitmap);
  *rows = height ? static_cast<uint32_t>(reached + 1) : 0;
  *complete = reader.EndedByCode() ? 1 : 0;
  return 0;
}

}  // namespace pdfcodecs
