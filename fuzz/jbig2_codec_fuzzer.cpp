// DJbig2Codec's decoder on hostile data: the stream (a file, or an embedded stream with or
// without a global codec) pumped whole and pumped at random split points, then every page
// decoded, and the first page decoded again onto a fresh bitmap. The pages must be the
// same whichever way the data arrived and however often a page is drawn.
//
// Input: byte 0: bit 0 embedded form, bit 1 a global codec for the globals; bytes 1-2 seed
// the split points; byte 3: the largest piece is 2^(byte & 15) bytes; then the globals
// length, the globals and the stream (jbig2_fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_cuts.h"
#include "jbig2_fuzz_input.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/memory.h"

using pdfcodecs::DJbig2Codec;

namespace {

using pdfcodecs_fuzz::Cuts;

constexpr size_t kSetup = 4;
constexpr uint32_t kMaxPages = 8;

void Pump(DJbig2Codec& codec, const uint8_t* data, size_t size, Cuts cuts) {
  for (size_t at = 0; at < size;) {
    const size_t n = std::min<size_t>(cuts.Next(), size - at);
    std::vector<uint8_t> piece(data + at, data + at + n);  // a block of its own for ASan
    if (codec.PumpData(piece.data(), static_cast<uint32_t>(n)) < 0) return;
    at += n;
  }
}

struct Page {
  int32_t result = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bits;
};

// Decodes page `index` when it is small enough; its bits, or none.
Page DecodeOne(DJbig2Codec& codec, uint32_t index) {
  Page page;
  uint32_t xr = 0, yr = 0;
  if (codec.GetPageInfo(index, page.width, page.height, xr, yr) != 0) return page;
  if (uint64_t{page.width} * page.height > pdfcodecs_fuzz::kMaxFuzzPagePixels) return page;
  page.result = codec.DecodePage(index);
  if (const uint8_t* data = codec.GetPageData(index)) {
    const size_t stride = ((size_t{page.width} + 7) / 8 + 3) & ~size_t{3};
    page.bits.assign(data, data + stride * page.height);
  }
  return page;
}

uint32_t PageInformations(DJbig2Codec& codec, uint32_t pageNumber) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < codec.GetSegmentsCount(); ++i) {
    pdfcodecs::DJbig2SegmentSummary s;
    n += codec.GetSegmentSummary(i, s) == 0 && s.type == 48 && s.page == pageNumber;
  }
  return n;
}

std::vector<Page> DecodeAll(const pdfcodecs_fuzz::Jbig2FuzzInput& in, bool embedded,
                            bool withGlobal, Cuts cuts) {
  DJbig2Codec global, codec;
  const uint32_t mode = embedded ? DJbig2Codec::kEmbeddedStream : 0;
  if (withGlobal) {
    global.InitDecoder(DJbig2Codec::kEmbeddedStream, nullptr, nullptr, nullptr, nullptr);
    Pump(global, in.globals, in.globalsSize, cuts);
  }
  codec.InitDecoder(mode, withGlobal ? &global : nullptr, nullptr, nullptr, nullptr);
  Pump(codec, in.stream, in.streamSize, cuts);
  std::vector<Page> pages;
  codec.PreDecode();
  const uint32_t count = codec.GetPagesCount();
  for (uint32_t i = 0; i < count && i < kMaxPages; ++i) pages.push_back(DecodeOne(codec, i));
  // A second page information segment of a page rewrites the page (size, default pixel)
  // while it is drawn, so the next drawing differs; such a page is not drawn again.
  if (!pages.empty() && !pages[0].bits.empty() && PageInformations(codec, 1) == 1) {
    codec.FreePageData(0);
    const Page again = DecodeOne(codec, 0);
    if (again.bits != pages[0].bits) std::abort();  // a page drawn twice differs
  }
  return pages;
}

bool Same(const std::vector<Page>& a, const std::vector<Page>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].bits != b[i].bits)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pdfcodecs_fuzz::Jbig2FuzzInput in;
  if (!pdfcodecs_fuzz::SplitJbig2FuzzInput(data, size, kSetup, &in)) return 0;
  const bool embedded = data[0] & 1;
  const bool withGlobal = data[0] & 2;
  if (pdfcodecs_fuzz::DeclaredRegionPixels(in.globals, withGlobal ? in.globalsSize : 0, false) +
          pdfcodecs_fuzz::StreamRegionPixels(in.stream, in.streamSize, embedded) >
      pdfcodecs_fuzz::kMaxFuzzRegionPixels)
    return 0;
  const int64_t live = pdfcodecs::MKLiveAllocations();
  {
    const uint32_t seed = uint32_t{data[1]} << 8 | data[2];
    const std::vector<Page> whole = DecodeAll(in, embedded, withGlobal, Cuts(1, 1u << 30));
    const std::vector<Page> cut =
        DecodeAll(in, embedded, withGlobal, Cuts(seed, 1u << (data[3] & 15)));
    if (!Same(whole, cut)) std::abort();  // the split points changed a page
  }
  if (pdfcodecs::MKLiveAllocations() != live) std::abort();
  return 0;
}
