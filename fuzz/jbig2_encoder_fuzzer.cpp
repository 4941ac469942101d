// Both JBIG2 encoders over random pages: DJbig2Codec (page mode, end of page, organisation,
// one or two pages) and DJBIG2_Codec (bounding box or not, symbols or not, rows pushed at
// random split points). Every stream written is decoded back by our decoder and must give exactly
// the pages encoded; the bits after a row's last pixel are set at random and must not show.
//
// Input: bytes 0-1: width - 1 (10 bits); byte 2: height - 1; byte 3: bit 0 mode 1 (bounding
// box), bit 1 end of page, bits 2-3 organisation (embedded, sequential file, random access
// file, embedded with end of file), bit 4 two pages, bit 5 symbols (mode 2, flag 2); byte 4: seed
// of the split points and the padding bits; then the page bits, repeated to fill the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_cuts.h"
#include "jbig2/jbig2_image.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jbig2.h"

using pdfcodecs::DJBIG2_Codec;
using pdfcodecs::DJbig2Codec;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr size_t kSetup = 5;

struct Page {
  uint32_t width = 0, height = 0;
  Bytes rows;  // (width + 7) / 8 bytes a row, 1 = black, the bits after the last pixel 0
  uint32_t RowBytes() const { return (width + 7) / 8; }
};

Page MakePage(const uint8_t* setup, const uint8_t* bits, size_t size, uint32_t salt) {
  Page p;
  p.width = 1 + ((setup[0] | uint32_t{setup[1]} << 8) & 0x3FF);
  p.height = 1 + setup[2];
  p.rows.resize(size_t{p.RowBytes()} * p.height);
  for (size_t i = 0; i < p.rows.size(); ++i)
    p.rows[i] = size ? static_cast<uint8_t>(bits[i % size] ^ (i / size) * salt) : 0;
  if (p.width % 8)
    for (uint32_t y = 0; y < p.height; ++y)
      p.rows[size_t{y} * p.RowBytes() + p.RowBytes() - 1] &= 0xFF << (8 - p.width % 8);
  return p;
}

// The rows with random bits after each row's last pixel, and inverted for PDF polarity.
Bytes Given(const Page& p, pdfcodecs_fuzz::Cuts* noise, bool pdf) {
  Bytes rows = p.rows;
  for (uint32_t y = 0; y < p.height; ++y) {
    uint8_t& last = rows[size_t{y} * p.RowBytes() + p.RowBytes() - 1];
    if (p.width % 8) last |= static_cast<uint8_t>(noise->Next() & (0xFF >> (p.width % 8)));
  }
  if (pdf)
    for (uint8_t& b : rows) b = static_cast<uint8_t>(~b);
  return rows;
}

// Decodes every page with our decoder and compares it with what was encoded.
void CheckDecodes(const Bytes& stream, bool embedded, const std::vector<Page>& pages) {
  DJbig2Codec codec;
  codec.InitDecoder(embedded ? DJbig2Codec::kEmbeddedStream : 0, nullptr, nullptr, nullptr,
                    nullptr);
  if (codec.PumpData(stream.data(), static_cast<uint32_t>(stream.size())) < 0) std::abort();
  if (codec.PreDecode() != 0 || codec.GetPagesCount() != pages.size()) std::abort();
  for (uint32_t i = 0; i < pages.size(); ++i) {
    uint32_t w = 0, h = 0, xr = 0, yr = 0;
    if (codec.GetPageInfo(i, w, h, xr, yr) != 0 || w != pages[i].width || h != pages[i].height)
      std::abort();
    if (codec.DecodePage(i) != 0) std::abort();
    const uint8_t* data = codec.GetPageData(i);
    if (!data) std::abort();
    const uint32_t stride = pdfcodecs::Jbig2Stride(w);
    for (uint32_t y = 0; y < h; ++y)
      if (std::memcmp(data + size_t{y} * stride,
                      pages[i].rows.data() + size_t{y} * pages[i].RowBytes(),
                      pages[i].RowBytes()) != 0)
        std::abort();
  }
}

Bytes Contents(pdfcodecs::DSizedMemoryBlock& block) {
  const uint8_t* p = block.GetDataPtr();
  return p ? Bytes(p, p + block.GetSize()) : Bytes();
}

void PageEncoder(const std::vector<Page>& pages, uint8_t choice, pdfcodecs_fuzz::Cuts* noise) {
  DJbig2Codec codec;
  const uint32_t mode = choice & 0x20 ? 2 : choice & 1;
  codec.InitEncoder(mode << 4 | (choice & 2 ? 0x100 : 0));
  for (const Page& p : pages) {
    Bytes rows = Given(p, noise, false);
    if (codec.AddPage(rows.data(), p.width, p.height, static_cast<int32_t>(p.RowBytes())) != 0)
      std::abort();
  }
  static const uint32_t kFlags[4] = {
      0, DJbig2Codec::kEncodeFileHeader | DJbig2Codec::kEncodeSequential,
      DJbig2Codec::kEncodeFileHeader, DJbig2Codec::kEncodeEndOfFile};
  const uint32_t org = choice >> 2 & 3;
  pdfcodecs::DSizedMemoryBlock out;
  out.Create(0, 0);
  if (codec.Encode(&out, kFlags[org]) != 0) std::abort();
  // An embedded stream of several pages needs their ends of page to be told apart.
  const bool embedded = org == 0 || org == 3;
  if (!embedded || pages.size() == 1 || (choice & 2)) CheckDecodes(Contents(out), embedded, pages);
}

void BufferEncoder(const Page& page, uint8_t choice, pdfcodecs_fuzz::Cuts* cuts) {
  DJBIG2_Codec codec;
  if (codec.InitEncoder(1, -1) != 0) std::abort();
  const uint32_t flags = (choice & 1) | (choice & 0x20 ? DJBIG2_Codec::kSymbols : 0);
  if (codec.StartPage(page.width, page.height, flags, 0, 0, 0) != 0) std::abort();
  const Bytes rows = Given(page, cuts, true);
  int32_t r = 1;
  for (size_t at = 0; at < rows.size() && r == 1;) {
    const size_t n = std::min<size_t>(cuts->Next(), rows.size() - at);
    r = codec.SetInBuffer(const_cast<uint8_t*>(rows.data() + at), static_cast<uint32_t>(n));
    at += n;
  }
  if (r != 0 || codec.Encode() != 0 || codec.EndPage(choice & 2) != 0 || codec.Finish(1) != 0)
    std::abort();
  Bytes stream(static_cast<size_t>(codec.GetAvailOut()));
  for (size_t at = 0; codec.GetAvailOut() > 0;) {
    const size_t n = std::min<size_t>(cuts->Next(), static_cast<size_t>(codec.GetAvailOut()));
    codec.SetOutBuffer(stream.data() + at, static_cast<uint32_t>(n));
    at += n;
  }
  CheckDecodes(stream, true, {page});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetup) return 0;
  const uint8_t choice = data[3];
  pdfcodecs_fuzz::Cuts cuts(data[4] * 2654435761u, 4096);
  std::vector<Page> pages = {MakePage(data, data + kSetup, size - kSetup, 0)};
  if (choice & 0x10) pages.push_back(MakePage(data + 1, data + kSetup, size - kSetup, 0x5B));
  PageEncoder(pages, choice, &cuts);
  BufferEncoder(pages[0], choice, &cuts);
  return 0;
}
