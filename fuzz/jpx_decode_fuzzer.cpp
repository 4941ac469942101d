// J2K_GetStreamInfo (our own box and SIZ reader) and J2K_Decode (OpenJPEG behind the
// callback adaptor) on the input, at the start of the stream and behind an offset. Images
// above a small sample budget are read only as far as their header, so a fuzz run stays
// within memory; the library's own limit is the same for every caller.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "jpeg/jpx_decoding.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint64_t kFuzzSamples = uint64_t{1} << 22;
constexpr int64_t kOffset = 5;

void Load(DSizedMemoryBlock& in, const uint8_t* data, size_t size, int64_t offset) {
  in.Create(0, 0);
  static const uint8_t kPad[kOffset] = {0xFF, 0x4F, 0xFF, 0x51, 0};
  if (offset) in.Write(kPad, static_cast<int32_t>(offset));
  if (size) in.Write(data, static_cast<int32_t>(size));
  in.Seek(kSeekSet, 0);
}

bool SmallEnough(DSizedMemoryBlock& in) {
  JPEG2000_Stream s(&in, nullptr);
  JpxDecoding probe(s);
  return probe.ReadHeader(kFuzzSamples) == kOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const int64_t live = MKLiveAllocations();
  for (int64_t offset : {int64_t{0}, kOffset}) {
    DSizedMemoryBlock in;
    Load(in, data, size, offset);
    uint32_t w, h, c, bits;
    JPEG_COLOR_SPACE space;
    const int32_t info = J2K_GetStreamInfo(&in, offset, w, h, c, bits, space);
    if (info != kOk && info != kErrHeader) abort();
    if (info == kOk && (c == 0 || (space != kJcsGrayscale && space != kJcsRGB))) abort();
  }
  {
    DSizedMemoryBlock in, out;
    Load(in, data, size, 0);
    if (SmallEnough(in)) {
      out.Create(0, 0);
      uint32_t w = 0, h = 0;
      unsigned char c = 0;
      const int32_t r = J2K_Decode(&out, &in, &w, &h, &c, 0);
      if (r != kDone && r != kErrHeader && r != kErrFormat && r != kErrJpxConvert) abort();
      if (Failed(r) && out.GetSize() != 0) abort();  // a failure writes nothing
    }
  }
  if (MKLiveAllocations() != live) abort();
  return 0;
}
