// DJbig2Codec's decoder on hostile data: the stream pumped whole and again cut at random
// points, then every page decoded; both runs must give the same pages, since the parser
// resumes at any cut.
//
// Input: byte 0: bit 0 embedded form (no file header), bit 1 the first part goes to a
// global codec (byte 1 is its length); bytes 2-3 seed the cuts;
// then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pdfcodecs/jbig2.h"

using pdfcodecs::DJbig2Codec;

namespace {

constexpr size_t kHeader = 4;
constexpr size_t kMaxData = 64 * 1024;
constexpr uint32_t kMaxPages = 4;
// Larger pages are valid but only slow the search down.
constexpr uint64_t kMaxPagePixels = uint64_t{1} << 24;

struct Cuts {
  uint32_t state;
  size_t Next(size_t left) {
    state = state * 1103515245u + 12345u;
    return left ? 1 + (state >> 8) % left : 0;
  }
};

void Pump(DJbig2Codec& codec, const uint8_t* data, size_t size, Cuts* cuts) {
  for (size_t at = 0; at < size;) {
    const size_t n = cuts ? cuts->Next(size - at) : size - at;
    if (codec.PumpData(data + at, static_cast<uint32_t>(n)) < 0) return;
    at += n;
  }
}

std::vector<std::vector<uint8_t>> Decode(const uint8_t* data, size_t size, uint8_t form,
                                         size_t globalsSize, Cuts* cuts) {
  const uint32_t mode = form & 1 ? DJbig2Codec::kEmbeddedStream : 0;
  DJbig2Codec global, codec;
  const bool withGlobals = form & 2;
  if (withGlobals) {
    global.InitDecoder(mode, nullptr, nullptr, nullptr, nullptr);
    Pump(global, data, globalsSize, cuts);
  } else {
    globalsSize = 0;
  }
  std::vector<std::vector<uint8_t>> pages;
  if (codec.InitDecoder(mode, withGlobals ? &global : nullptr, nullptr, nullptr, nullptr) < 0)
    return pages;
  Pump(codec, data + globalsSize, size - globalsSize, cuts);
  codec.PreDecode();
  const uint32_t count = codec.GetPagesCount();
  for (uint32_t i = 0; i < count && i < kMaxPages; ++i) {
    uint32_t w = 0, h = 0, xr = 0, yr = 0;
    if (codec.GetPageInfo(i, w, h, xr, yr) != 0 || uint64_t{w} * h > kMaxPagePixels) continue;
    const int32_t result = codec.DecodePage(i);
    const uint8_t* bits = codec.GetPageData(i);
    std::vector<uint8_t> page{static_cast<uint8_t>(result < 0)};
    if (bits) page.insert(page.end(), bits, bits + size_t{((w + 7) / 8 + 3) & ~3u} * h);
    pages.push_back(std::move(page));
    codec.FreePageData(i);
  }
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > kHeader + kMaxData) return 0;
  const uint8_t form = data[0];
  const size_t rest = size - kHeader;
  const size_t globalsSize = data[1] < rest ? data[1] : rest;
  Cuts cuts{static_cast<uint32_t>(data[2] << 8 | data[3])};
  const auto whole = Decode(data + kHeader, rest, form, globalsSize, nullptr);
  const auto cut = Decode(data + kHeader, rest, form, globalsSize, &cuts);
  if (whole != cut) abort();
  return 0;
}
