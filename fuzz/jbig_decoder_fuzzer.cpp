// DJBIGDecoder fed the input whole and at random split points under a size limit, beside
// JBIG-KIT's own decoder fed the same pieces. JBIG-KIT 2.1 does not decode damaged data
// alike at every split (a stuffed 0xFF next to a marker fails whole and passes in small
// pieces, or decodes a plane otherwise), so each feeding is held to JBIG-KIT's answer for
// the same pieces: an image the wrapper completes is JBIG-KIT's, byte for byte.
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <jbig.h>
}

#include "fuzz_cuts.h"
#include "pdfcodecs/jbig.h"

namespace {

using pdfcodecs::DJBIGDecoder;

// Keeps JBIG-KIT's planes small, as a caller decoding untrusted data would.
constexpr uint32_t kMaxSide = 1024;
constexpr size_t kHeaderBytes = 20;

struct Outcome {
  int32_t status = pdfcodecs::kJbigNeedMore;
  size_t used = 0;
  int32_t width = -1, height = -1;
  std::vector<uint8_t> planes;
};

// The piece sizes of a feeding: `cut` 0 the whole input at once, else random pieces from
// that seed. The header is taken apart from the rest, as the wrapper takes it.
std::vector<size_t> Pieces(size_t size, uint32_t cut) {
  std::vector<size_t> pieces;
  pdfcodecs_fuzz::Cuts cuts(cut, 97);
  for (size_t at = 0; at < size;) {
    size_t len = cut == 0 ? size - at : cuts.Next();
    if (len > size - at) len = size - at;
    if (at < kHeaderBytes && at + len > kHeaderBytes) len = kHeaderBytes - at;
    pieces.push_back(len);
    at += len;
  }
  return pieces;
}

void TakePlanes(unsigned char** planes, int32_t count, uint32_t width, uint32_t height,
                std::vector<uint8_t>* out) {
  const size_t bytes = size_t{(width + 7) / 8} * height;
  for (int32_t p = 0; p < count; ++p) out->insert(out->end(), planes[p], planes[p] + bytes);
}

Outcome DecodeOurs(std::vector<uint8_t>& input, const std::vector<size_t>& pieces) {
  DJBIGDecoder decoder;
  decoder.SetMaxSize(kMaxSide, kMaxSide);
  Outcome o;
  size_t at = 0;
  for (size_t len : pieces) {
    // A piece the decoder left part of is fed again from where it stopped.
    const size_t from = at;
    while (at < from + len && o.status == pdfcodecs::kJbigNeedMore) {
      uint32_t used = 0;
      const auto left = static_cast<uint32_t>(from + len - at);
      o.status = decoder.Decode_in(input.data() + at, left, &used);
      if (used > left || (o.status == pdfcodecs::kJbigNeedMore && used == 0)) __builtin_trap();
      at += used;
    }
    if (o.status != pdfcodecs::kJbigNeedMore) break;
  }
  o.used = at;
  o.width = decoder.GetWidth();
  o.height = decoder.GetHeight();
  unsigned char** planes = decoder.GetImage();
  if ((planes == nullptr) != (o.width < 0)) __builtin_trap();
  if (planes != nullptr) {
    for (int32_t p = 0; p < decoder.GetPlanes(); ++p)
      if (planes[p] != decoder.GetImage(p)) __builtin_trap();
    TakePlanes(planes, decoder.GetPlanes(), static_cast<uint32_t>(o.width),
               static_cast<uint32_t>(o.height), &o.planes);
  }
  // A copy starts fresh, whatever the original holds; both are destroyed.
  DJBIGDecoder copy(decoder);
  if (copy.GetImage(0) != nullptr) __builtin_trap();
  return o;
}

// JBIG-KIT alone, without a limit: asked only of images within it.
Outcome DecodePeer(std::vector<uint8_t>& input, const std::vector<size_t>& pieces) {
  jbg_dec_state s;
  jbg_dec_init(&s);
  Outcome o;
  int raw = JBG_EAGAIN;
  for (size_t len : pieces) {
    const size_t from = o.used;
    while (o.used < from + len && raw == JBG_EAGAIN) {
      size_t used = 0;
      raw = jbg_dec_in(&s, input.data() + o.used, from + len - o.used, &used);
      o.used += used;
    }
    if (raw != JBG_EAGAIN) break;
  }
  o.status = raw;
  if (raw == JBG_EOK) {
    o.width = static_cast<int32_t>(jbg_dec_getwidth(&s));
    o.height = static_cast<int32_t>(jbg_dec_getheight(&s));
    std::vector<unsigned char*> planes;
    for (int p = 0; p < jbg_dec_getplanes(&s); ++p) planes.push_back(jbg_dec_getimage(&s, p));
    TakePlanes(planes.data(), static_cast<int32_t>(planes.size()), static_cast<uint32_t>(o.width),
               static_cast<uint32_t>(o.height), &o.planes);
  }
  jbg_dec_free(&s);
  return o;
}

void Check(const uint8_t* data, size_t size, uint32_t cut) {
  std::vector<uint8_t> input(data, data + size);
  const std::vector<size_t> pieces = Pieces(size, cut);
  const Outcome ours = DecodeOurs(input, pieces);
  if (ours.status != pdfcodecs::kJbigComplete) return;
  const Outcome peer = DecodePeer(input, pieces);
  if (peer.status != JBG_EOK || peer.used != ours.used || peer.width != ours.width ||
      peer.height != ours.height || peer.planes != ours.planes)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, 0);
  uint32_t seed = 0;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  Check(data, size, seed | 1);
  return 0;
}
