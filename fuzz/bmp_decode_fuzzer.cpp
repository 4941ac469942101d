// BMPDecode on random geometry and pixel or run-length data. The output area is exactly the
// image's rows and the data exactly the input's bytes, so any write or read outside them is
// an overflow that the sanitizer reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_fuzz_geometry.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/raster.h"

using namespace pdfcodecs;
using namespace pdfcodecs_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kBmpFuzzHeader || size - kBmpFuzzHeader > kMaxBmpFuzzData) return 0;
  const BmpFuzzGeometry g = ReadBmpFuzzGeometry(data);
  const size_t outSize = BMPOutputRowBytes(g.bitsPerPixel, g.width) * g.height;
  std::vector<uint8_t> out(outSize);
  std::vector<uint8_t> pixels(data + kBmpFuzzHeader, data + size);
  // Rows stored top first are walked down from the last one, which may lie past the data.
  size_t first = 0;
  if (g.stride < 0 && g.height > 1)
    first = std::min(pixels.size(), size_t{g.height - 1} * static_cast<size_t>(-g.stride));
  const int64_t live = MKLiveAllocations();
  const int32_t r = BMPDecode(g.bitsPerPixel, g.width, g.height, pixels.data() + first, g.stride,
                              outSize ? out.data() : nullptr, g.compression,
                              g.hasMasks ? g.masks : nullptr, pixels.data(), pixels.size());
  if (r != 0 && r != kBmpFailed) abort();
  if (MKLiveAllocations() != live) abort();
  return 0;
}
