// DCDDecode with both flags, DCT_DecodeImage into every colour space, and Decode in row
// chunks, on one input: each returns, writes at most one image's rows, and leaves no
// memory behind. The first byte picks the chunk size.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace {

using namespace pdfcodecs;

// Images above this are left alone: libjpeg fills every row of a cut stream, and writing
// gigabytes of filler proves nothing.
constexpr uint64_t kMaxSamples = uint64_t{1} << 22;

// Counts what is written and keeps nothing.
class Sink : public DSIO {
 public:
  int64_t GetPosition() override { return written; }
  int64_t GetSize() override { return written; }
  int64_t Seek(int32_t, int64_t) override { return 0; }
  int64_t Read(void*, int32_t) override { return StreamFailure(kErrEndOfData, 0); }
  int64_t Write(const void*, int32_t len) override {
    written += len;
    return len;
  }
  int64_t written = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t chunk = data[0] % 16 + 1;
  DSizedMemoryBlock in;
  in.Write(data + 1, static_cast<int32_t>(size - 1));
  const int64_t live = MKLiveAllocations();

  uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = kJcsUnknown;
  const int32_t info = DCT_GetStreamInfo(&in, 0, width, height, components, bits, space);
  Check(info == kOk || info == kErrHeader);
  if (info == kOk && uint64_t{width} * height * (components > 4 ? components : 4) <= kMaxSamples) {
    const uint64_t image = uint64_t{width} * height;
    for (int32_t flag : {0, 1}) {
      Sink out;
      in.Seek(kSeekSet, 0);
      DCDDecode(&out, &in, flag);
      Check(static_cast<uint64_t>(out.written) <= image * components);
    }
    for (int32_t s = kJcsUnknown; s <= kJcsYCCK; ++s) {
      Sink out;
      const int32_t result = DCT_DecodeImage(&out, &in, 0, static_cast<JPEG_COLOR_SPACE>(s));
      Check(result == kDone || result == kErrHeader || result == kErrJpegDecode);
      Check(static_cast<uint64_t>(out.written) <= image * (components > 4 ? components : 4));
    }
    Sink out;
    in.Seek(kSeekSet, 0);
    JPEG_StreamCore core(&out, &in, 0);
    for (uint32_t calls = 0; calls <= height && core.Decode(1, chunk) == kOk; ++calls) {
    }
  }
  Check(MKLiveAllocations() == live);
  return 0;
}
