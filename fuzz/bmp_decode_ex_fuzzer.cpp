// BMPDecodeEx on random geometry, flags, frame buffers of other sizes and depths, and pixel
// or run-length data, which BMPMeasureRuns measures as well. The frame buffer's rows are
// allocated exactly, so a write outside them is an overflow that the sanitizer reports; every
// call must free what it allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bmp_fuzz_geometry.h"
#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;
using namespace pdfcodecs_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kBmpFuzzHeader || size - kBmpFuzzHeader > kMaxBmpFuzzData) return 0;
  const BmpFuzzGeometry g = ReadBmpFuzzGeometry(data);
  static RGBQUAD palette[256];
  FillFuzzPalette(palette);
  const int64_t live = MKLiveAllocations();
  {
    DSizedMemoryBlock in;
    in.Create(0, 0);
    if (size > kBmpFuzzHeader)
      in.Write(data + kBmpFuzzHeader, static_cast<int32_t>(size - kBmpFuzzHeader));
    in.Seek(kSeekSet, 0);
    DFrameBuffer frame;
    if (g.frameWidth && g.frameHeight &&
        frame.Create(g.frameWidth, g.frameHeight, g.frameBits) != kOk)
      return 0;
    DCallback progress;
    const int32_t r = BMPDecodeEx(g.bitsPerPixel, g.width, g.height, &in, g.stride, &frame,
                                  g.compression, g.hasMasks ? g.masks : nullptr, progress, g.flags,
                                  g.palette ? palette : nullptr);
    if (r != kOk && r != kBmpFailed && r != kErrEndOfData && r != kErrArgument) abort();
    // Run-length data is measured as the tool measures it before decoding.
    const bool runs = (g.bitsPerPixel == 8 && g.compression == kBmpRle8) ||
                      (g.bitsPerPixel == 4 && g.compression == kBmpRle4);
    if (runs && in.Seek(kSeekSet, 0) == 0) {
      uint32_t rows = 0;
      int32_t complete = 0;
      if (BMPMeasureRuns(g.bitsPerPixel, g.compression, g.height, &in, &rows, &complete) != kOk ||
          rows > g.height || (g.height && rows == 0))
        abort();
    }
  }
  if (MKLiveAllocations() != live) abort();
  return 0;
}
