// DJBIGDecoder fed the input whole and at random split points under a size limit. Where
// both ways give a layer, it must be the same layer with the same planes. JBIG-KIT 2.1
// itself finds some damage only at some splits (a stuffed 0xFF right after a marker
// segment fails whole and passes in small pieces), so the statuses may differ where one
// way fails.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_cuts.h"
#include "pdfcodecs/jbig.h"

namespace {

using pdfcodecs::DJBIGDecoder;

// Keeps JBIG-KIT's planes small, as a caller decoding untrusted data would.
constexpr uint32_t kMaxSide = 1024;

struct Outcome {
  int32_t status = pdfcodecs::kJbigNeedMore;
  uint32_t used = 0;
  int32_t width = -1, height = -1;
  std::vector<uint8_t> planes;
};

// `cut`: 0 the whole input at once, else random pieces from that seed.
Outcome Decode(const uint8_t* data, size_t size, uint32_t cut) {
  DJBIGDecoder decoder;
  decoder.SetMaxSize(kMaxSide, kMaxSide);
  std::vector<uint8_t> input(data, data + size);
  pdfcodecs_fuzz::Cuts cuts(cut, 97);
  Outcome o;
  size_t at = 0;
  while (at < size && o.status == pdfcodecs::kJbigNeedMore) {
    const size_t left = size - at;
    const size_t piece = cut == 0 ? left : cuts.Next();
    const size_t len = piece < left ? piece : left;
    uint32_t used = 0;
    o.status = decoder.Decode_in(input.data() + at, static_cast<uint32_t>(len), &used);
    if (used > len) __builtin_trap();
    at += used;
    if (o.status == pdfcodecs::kJbigNeedMore && used != len) __builtin_trap();
  }
  o.used = static_cast<uint32_t>(at);
  o.width = decoder.GetWidth();
  o.height = decoder.GetHeight();
  unsigned char** planes = decoder.GetImage();
  if ((planes == nullptr) != (o.width < 0)) __builtin_trap();
  if (planes != nullptr) {
    const size_t bytes =
        size_t{(static_cast<uint32_t>(o.width) + 7) / 8} * static_cast<uint32_t>(o.height);
    for (int32_t p = 0; p < decoder.GetPlanes(); ++p) {
      if (planes[p] != decoder.GetImage(p)) __builtin_trap();
      o.planes.insert(o.planes.end(), planes[p], planes[p] + bytes);
    }
  }
  // A copy starts fresh, whatever the original holds; both are destroyed.
  DJBIGDecoder copy(decoder);
  if (copy.GetImage(0) != nullptr) __builtin_trap();
  return o;
}

bool HasLayer(const Outcome& o) {
  return o.status == pdfcodecs::kJbigComplete || o.status == pdfcodecs::kJbigStoppedEarly;
}

bool Same(const Outcome& a, const Outcome& b) {
  if (!HasLayer(a) || !HasLayer(b)) return true;
  return a.status == b.status && a.used == b.used && a.width == b.width && a.height == b.height &&
         a.planes == b.planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Outcome whole = Decode(data, size, 0);
  uint32_t seed = 0;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  if (!Same(whole, Decode(data, size, seed | 1))) __builtin_trap();
  return 0;
}
