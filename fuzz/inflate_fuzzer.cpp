// InflateBuff on hostile data, then the PNG row predictors over the decoded rows.
//
// Input: byte 0 picks how the stream is read and the filter mask, bytes 1 and 2 the row
// geometry, the rest is the zlib data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kHeader = 3;
// Flate expands at most about 1032 times: this keeps the output within 32 MB.
constexpr size_t kMaxData = 32 * 1024;
constexpr uint8_t kBitsPerComponent[] = {1, 2, 4, 8, 16};

struct Geometry {
  uint32_t bitsPerPixel;
  uint32_t rowBytes;
};

Geometry RowGeometry(uint8_t g1, uint8_t g2) {
  const uint32_t colors = 1 + (g1 & 3);
  const uint32_t bpc = kBitsPerComponent[(g1 >> 2) % sizeof kBitsPerComponent];
  const uint32_t columns = 1 + (g2 & 63);
  const uint32_t bits = colors * bpc;
  return {bits, (columns * bits + 7) / 8};
}

// The read variants: whole data, from a start position inside it, more than it holds,
// or only its first half.
void ChooseRange(uint8_t pick, size_t size, int32_t* length, int64_t* start) {
  *start = 0;
  *length = static_cast<int32_t>(size);
  switch (pick & 3) {
    case 1:
      *start = (pick >> 2) & 7;
      if (static_cast<size_t>(*start) > size) *start = static_cast<int64_t>(size);
      *length = static_cast<int32_t>(size - static_cast<size_t>(*start));
      break;
    case 2:
      *length = static_cast<int32_t>(size + 1 + ((pick >> 2) & 7));
      break;
    case 3:
      *length = static_cast<int32_t>(size / 2);
      break;
  }
}

// Undoes every whole row in place, then filters the reconstructed rows again and checks
// that undoing the result gives them back.
void RunPredictors(uint8_t* data, size_t size, const Geometry& g, uint8_t mask) {
  const size_t stride = static_cast<size_t>(g.rowBytes) + 1;
  std::vector<uint8_t> prior(g.rowBytes, 0);
  std::vector<uint8_t> work[5];
  uint8_t* rows[5];
  for (uint8_t k = 0; k < 5; ++k) {
    work[k].assign(stride, 0);
    work[k][0] = k;
    rows[k] = work[k].data();
  }
  std::vector<uint8_t> line(stride), back(g.rowBytes);
  const uint8_t bits = static_cast<uint8_t>(g.bitsPerPixel);
  for (size_t pos = 0; pos + stride <= size; pos += stride) {
    uint8_t* row = data + pos + 1;
    UnPredict_PNG_row(g.rowBytes, bits, row, prior.data(), data[pos]);

    std::memcpy(line.data() + 1, row, g.rowBytes);
    Predict_PNG_row(g.rowBytes, bits, line.data(), rows, mask);
    std::memcpy(back.data(), line.data() + 1, g.rowBytes);
    UnPredict_PNG_row(g.rowBytes, bits, back.data(), prior.data(), line[0]);
    if (std::memcmp(back.data(), row, g.rowBytes) != 0) abort();
    std::memcpy(prior.data(), row, g.rowBytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size - kHeader > kMaxData) return 0;
  const int64_t live = MKLiveAllocations();
  {
    DSizedMemoryBlock in, out;
    in.Create(0, 0);
    out.Create(0, 0);
    if (size > kHeader) in.Write(data + kHeader, static_cast<int32_t>(size - kHeader));
    int32_t length = 0;
    int64_t start = 0;
    ChooseRange(data[0], size - kHeader, &length, &start);
    const int32_t r = InflateBuff(&out, &in, length, start);
    if (r != kOk && r != kWarnDamaged && r != kErrDamaged && r != kErrEndOfData) abort();
    if (r == kErrDamaged && out.GetSize() != 0) abort();
    if (out.GetSize() > 0) {
      RunPredictors(out.GetDataPtr(), static_cast<size_t>(out.GetSize()),
                    RowGeometry(data[1], data[2]), static_cast<uint8_t>(data[0] & 0xF8));
    }
  }
  if (MKLiveAllocations() != live) abort();
  return 0;
}
