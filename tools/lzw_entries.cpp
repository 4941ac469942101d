#include "lzw_entries.h"

#include <vector>

#include "pdfcodecs/lzw.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::Failed;

constexpr uint32_t kArea = 16384;

// LZW_Encoder between two streams: the input read in areas, the output written whenever
// the encoder fills its area and once at the end.
int32_t EncodeWithoutEarlyChange(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  const int64_t seek = in->Seek(pdfcodecs::kSeekSet, start);
  if (seek < 0) return pdfcodecs::CodeOf(seek);
  pdfcodecs::LZW_Encoder encoder;
  int32_t r = encoder.StartCompress(0);
  if (Failed(r)) return r;
  std::vector<unsigned char> input(kArea), output(kArea);
  int64_t owed = length;
  bool finishing = false;
  encoder.SetOutBuffer(output.data(), kArea);
  encoder.SetInBuffer(input.data(), 0);
  auto flush = [&]() -> int32_t {
    const int64_t w = encoder.GetUsedOut() ? out->Write(output.data(), encoder.GetUsedOut()) : 0;
    encoder.SetOutBuffer(output.data(), kArea);
    return pdfcodecs::CodeOf(w);
  };
  for (r = pdfcodecs::kWarnLzwInputUsed;;) {
    switch (r) {
      case pdfcodecs::kWarnLzwInputUsed:
        if (owed == 0) {
          finishing = true;
          r = encoder.FinishCompress();
          break;
        } else {
          const int32_t n = static_cast<int32_t>(owed < kArea ? owed : kArea);
          const int64_t got = in->Read(input.data(), n);
          if (got < 0) return pdfcodecs::CodeOf(got);
          owed -= n;
          encoder.SetInBuffer(input.data(), static_cast<uint32_t>(n));
          r = encoder.Compress();
        }
        break;
      case pdfcodecs::kWarnLzwOutputFull:
        r = flush();
        if (Failed(r)) return r;
        r = finishing ? encoder.FinishCompress() : encoder.Compress();
        break;
      case pdfcodecs::kWarnLzwFinished:
        return flush();
      default:
        return r;
    }
  }
}

}  // namespace

int32_t LzwDecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  return pdfcodecs::LZWDecode(out, in, start, length, s.Get(kKeyEarlyChange));
}

int32_t LzwEncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  if (s.Get(kKeyEarlyChange) == 0) return EncodeWithoutEarlyChange(out, in, length, start);
  return pdfcodecs::LZWEncode(out, in, length, start);
}

}  // namespace pdfcodecs_tool
