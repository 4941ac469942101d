// JBIG2Decode on hostile embedded streams and globals, rows written unpadded or padded to
// a sink that keeps nothing; runtime memory must come back.
//
// Input: byte 0: padded when odd; then the globals length, the globals and the stream
// (jbig2_fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jbig2_fuzz_input.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/memory.h"

namespace {

// Takes every write and keeps only the count.
class CountingSink : public pdfcodecs::DSIO {
 public:
  int64_t GetPosition() override { return written_; }
  int64_t GetSize() override { return written_; }
  int64_t Seek(int32_t, int64_t offset) override { return offset; }
  int64_t Read(void*, int32_t) override { return 0; }
  int64_t Write(const void*, int32_t len) override {
    written_ += len;
    return len;
  }

 private:
  int64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdfcodecs_fuzz::Jbig2FuzzInput in;
  if (!pdfcodecs_fuzz::SplitJbig2FuzzInput(data, size, 1, &in)) return 0;
  if (pdfcodecs_fuzz::DeclaredRegionPixels(in.globals, in.globalsSize, false) +
          pdfcodecs_fuzz::DeclaredRegionPixels(in.stream, in.streamSize, false) >
      pdfcodecs_fuzz::kMaxFuzzRegionPixels)
    return 0;
  const int64_t live = pdfcodecs::MKLiveAllocations();
  {
    pdfcodecs::DSizedMemoryBlock stream, globals;
    stream.Create(0, 0);
    globals.Create(0, 0);
    if (in.streamSize) stream.Write(in.stream, static_cast<int32_t>(in.streamSize));
    if (in.globalsSize) globals.Write(in.globals, static_cast<int32_t>(in.globalsSize));
    CountingSink out;
    uint32_t width = 0, height = 0;
    const int32_t r = pdfcodecs::JBIG2Decode(&out, &stream, 0, in.streamSize, &globals, 0,
                                             in.globalsSize, width, height, data[0] & 1);
    if (r == 0) {
      const int64_t row =
          data[0] & 1 ? ((int64_t{width} + 7) / 8 + 3) & ~int64_t{3} : (int64_t{width} + 7) / 8;
      if (out.GetSize() != row * height) std::abort();  // not the page's rows
    }
  }
  if (pdfcodecs::MKLiveAllocations() != live) std::abort();
  return 0;
}
