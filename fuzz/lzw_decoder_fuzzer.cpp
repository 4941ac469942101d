// LZW_Decoder with random input and output chunking: every chunking must give the output
// of one call over the whole data, and encoding that output with LZW_Encoder must decode
// back to it.
//
// Input: byte 0 the early change (bit 0), byte 1 the seed of the input piece sizes, byte 2
// that of the output buffer sizes; the rest is the LZW data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kHeader = 3;
constexpr size_t kMaxData = 8 * 1024;
constexpr size_t kMaxOutput = 64 << 20;

struct Run {
  int32_t code;
  std::vector<uint8_t> out;
};

// Piece sizes from a small generator: 1 to 64 bytes, or everything when `seed` is 0.
class Sizes {
 public:
  explicit Sizes(uint8_t seed) : s_(seed), whole_(seed == 0) {}
  uint32_t Next(uint32_t whole) {
    if (whole_) return whole;
    s_ = s_ * 1103515245u + 12345u;
    return 1 + (s_ >> 16) % 64;
  }

 private:
  uint32_t s_;
  bool whole_;
};

Run Decode(const uint8_t* data, size_t size, uint32_t early, uint8_t inSeed, uint8_t outSeed) {
  LZW_Decoder d;
  Run run{d.StartDecompress(early), {}};
  if (run.code != kOk) abort();  // no allocation limit is set here
  Sizes in(inSeed), out(outSeed);
  std::vector<uint8_t> area(1 << 16);
  size_t pos = 0;
  auto feed = [&] {
    const uint32_t n =
        std::min<uint32_t>(in.Next(static_cast<uint32_t>(size)), static_cast<uint32_t>(size - pos));
    d.SetInBuffer(data + pos, n);
    pos += n;
  };
  auto drain = [&] {
    run.out.insert(run.out.end(), area.begin(), area.begin() + d.GetUsedOut());
    d.SetOutBuffer(area.data(), out.Next(static_cast<uint32_t>(area.size())));
  };
  feed();
  d.SetOutBuffer(area.data(), out.Next(static_cast<uint32_t>(area.size())));
  for (;;) {
    run.code = d.Decompress();
    if (run.code == kWarnLzwOutputFull) {
      drain();
      if (run.out.size() > kMaxOutput) abort();
    } else if (run.code == kWarnLzwInputUsed && pos < size) {
      feed();
    } else {
      break;
    }
  }
  drain();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size - kHeader > kMaxData) return 0;
  const int64_t live = MKLiveAllocations();
  {
    const uint32_t early = data[0] & 1;
    const uint8_t* lzw = data + kHeader;
    const size_t n = size - kHeader;
    const Run whole = Decode(lzw, n, early, 0, 0);
    if (whole.code != kWarnLzwFinished && whole.code != kWarnLzwInputUsed &&
        whole.code != kLzwBadFirstCode)
      abort();
    const Run chunked = Decode(lzw, n, early, data[1] | 1, data[2] | 1);
    if (chunked.code != whole.code || chunked.out != whole.out) abort();

    LZW_Encoder e;
    if (e.StartCompress(early) != kOk) abort();
    std::vector<uint8_t> packed(whole.out.size() * 2 + 16);
    e.SetInBuffer(whole.out.data(), static_cast<uint32_t>(whole.out.size()));
    e.SetOutBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    if (e.Compress() != kWarnLzwInputUsed || e.FinishCompress() != kWarnLzwFinished) abort();
    const Run back = Decode(packed.data(), e.GetUsedOut(), early, data[1], data[2]);
    if (back.code != kWarnLzwFinished || back.out != whole.out) abort();
  }
  if (MKLiveAllocations() != live) abort();
  return 0;
}
