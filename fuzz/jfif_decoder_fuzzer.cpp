// DJFIFDecoder fed the input whole, one byte at a time and at random split points, into a
// random output rectangle or random linear chunks, and in header mode: every way of feeding
// must give the same samples and result, and leave no memory behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_cuts.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace {

using pdfcodecs::DJFIFDecoder;

constexpr size_t kParams = 6;
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 22;
constexpr int kMaxCalls = 1 << 20;

struct Params {
  bool linear;
  uint32_t chunk;          // linear chunk size
  uint32_t left, top;      // rectangle origin, as a share of the image
  uint32_t width, height;  // rectangle size, likewise
};

struct Outcome {
  int32_t result = 0;
  std::vector<uint8_t> out;
  bool cutShort = false;  // the call or output budget ran out: nothing to compare
};

// `cut`: 0 whole input, 1 single bytes, else random pieces from that seed.
Outcome Decode(const uint8_t* data, size_t size, const Params& p, uint32_t cut) {
  Outcome o;
  DJFIFDecoder d;
  d.SetFlags(0x0F, p.linear ? DJFIFDecoder::kDecode : DJFIFDecoder::kDecodeToOutput);
  std::vector<uint8_t> area(p.chunk), piece, rect;
  uint32_t stride = 0, rw = 0, rh = 0;
  if (p.linear) {
    d.InitLinearOutputBuffer();
    d.SetOutputBuffer(area.data(), p.chunk);
  }
  pdfcodecs_fuzz::Cuts cuts(cut, 64);
  size_t at = 0;
  o.cutShort = true;
  for (int calls = 0; calls < kMaxCalls && o.out.size() <= kMaxPixelBytes; ++calls) {
    o.result = d.ProcessDecode();
    if (o.result == pdfcodecs::kNeedInput) {
      if (at >= size) break;
      size_t n = cut == 0 ? size - at : cut == 1 ? 1 : cuts.Next();
      if (n > size - at) n = size - at;
      piece.assign(data + at, data + at + n);  // a block of its own, gone after the next piece
      d.SetInputBuffer(piece.data(), static_cast<uint32_t>(n), 0xFFFFFFFF);
      at += n;
    } else if (o.result == pdfcodecs::kNeedOutput && p.linear) {
      o.out.insert(o.out.end(), area.begin(), area.begin() + d.GetLastWritten());
      d.SetOutputBuffer(area.data(), p.chunk);
    } else if (o.result == pdfcodecs::kNeedOutput && rect.empty()) {
      const uint32_t w = d.WidthImage(), h = d.HeightImage(), n = d.GetComponentsCount();
      if (!w || !h || !n || uint64_t{w} * h * n > kMaxPixelBytes) return o;
      const uint32_t left = p.left % w, top = p.top % h;
      rw = 1 + p.width % (w - left);
      rh = 1 + p.height % (h - top);
      stride = rw * n + 3;
      rect.assign(size_t{stride} * rh, 0xA5);
      d.SetOutputBuffer(rect.data(), stride, left, top, rw, rh);
    } else {
      o.cutShort = false;
      break;
    }
  }
  if (o.result == pdfcodecs::kNeedInput && at >= size) o.cutShort = false;
  if (p.linear)
    o.out.insert(o.out.end(), area.begin(), area.begin() + d.GetLastWritten());
  else
    o.out = rect;
  return o;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParams || size > (1 << 16)) return 0;
  Params p;
  p.linear = data[0] & 1;
  p.chunk = 1 + (data[0] >> 1) * 37;
  p.left = data[1];
  p.top = data[2];
  p.width = data[3];
  p.height = data[4];
  const uint32_t seed = 2 + data[5];
  data += kParams;
  size -= kParams;
  const int64_t live = pdfcodecs::MKLiveAllocations();
  {
    const Outcome whole = Decode(data, size, p, 0);
    const Outcome bytes = Decode(data, size, p, 1);
    const Outcome pieces = Decode(data, size, p, seed);
    if (!whole.cutShort && !bytes.cutShort)
      Check(whole.result == bytes.result && whole.out == bytes.out);
    if (!whole.cutShort && !pieces.cutShort)
      Check(whole.result == pieces.result && whole.out == pieces.out);
    // Header mode reads the same header in any chunking.
    DJFIFDecoder a, b;
    a.SetFlags(0x0F, DJFIFDecoder::kHeaderMode);
    b.SetFlags(0x0F, DJFIFDecoder::kHeaderMode);
    std::vector<uint8_t> all(data, data + size);
    a.SetInputBuffer(all.data(), static_cast<uint32_t>(all.size()), 0);
    int32_t ra = a.ProcessDecode(), rb = pdfcodecs::kNeedInput;
    for (size_t i = 0; i < size && rb == pdfcodecs::kNeedInput; ++i) {
      b.SetInputBuffer(all.data() + i, 1, static_cast<uint32_t>(i));
      rb = b.ProcessDecode();
    }
    Check(ra == rb && a.WidthImage() == b.WidthImage() && a.HeightImage() == b.HeightImage() &&
          a.GetComponentsCount() == b.GetComponentsCount() && a.GetXDpi() == b.GetXDpi() &&
          a.GetTypeJPEG() == b.GetTypeJPEG());
  }
  Check(pdfcodecs::MKLiveAllocations() == live);
  return 0;
}
