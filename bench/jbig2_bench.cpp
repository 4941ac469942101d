// JBIG2Decode beside jbig2dec on the same embedded streams: generic-region pages (a 300 dpi
// text page and a dithered picture, coded by our encoder with template 0 and the nominal AT
// pixels; a scanned 300 dpi page of a PDF from the test files), and a halftone page of the
// test files. Both decode the whole stream to packed rows. Prints our throughput over jbig2dec's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_streams.h"
#include "fax/fax_pages.h"
#include "jbig2/jbig2dec_peer.h"
#include "jbig2dec_bench_side.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bilevel page as packed rows, 1 = black.
struct Bitmap {
  uint32_t width = 0, height = 0;
  Bytes rows;
  uint32_t RowBytes() const { return (width + 7) / 8; }
  int At(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return rows[y * RowBytes() + x / 8] >> (7 - x % 8) & 1;
  }
};

Bitmap TextPage300() {
  const pdfcodecs_test::FaxPage p = pdfcodecs_test::TextPage(2480, 3508, 300);
  Bitmap b{p.width, p.height, p.rows};
  for (uint8_t& byte : b.rows) byte = static_cast<uint8_t>(~byte);  // fax rows: 1 = white
  return b;
}

// A smooth picture (two shaded discs over a ramp) ordered-dithered with a Bayer 8 x 8 matrix.
Bitmap DitheredPicture(uint32_t width, uint32_t height) {
  static const int kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  Bitmap b{width, height, Bytes(size_t{(width + 7) / 8} * height)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      double g = 0.2 + 0.6 * x / width;
      const double d1 = std::hypot(x - 0.35 * width, y - 0.4 * height) / (0.3 * width);
      const double d2 = std::hypot(x - 0.7 * width, y - 0.7 * height) / (0.2 * width);
      if (d1 < 1) g = 0.9 * (1 - d1 * d1) + 0.05;
      if (d2 < 1) g = 0.1 + 0.5 * d2;
      if (g * 64 > kBayer[y % 8][x % 8])
        b.rows[size_t{y} * b.RowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return b;
}

// The embedded stream of one page, coded by our encoder: page information and one
// immediate lossless generic region (template 0, nominal AT pixels), then end of page.
Bytes GenericRegionStream(const Bitmap& b) {
  pdfcodecs::DJbig2Codec codec;
  codec.InitEncoder(0x100);
  Bytes rows = b.rows;
  if (codec.AddPage(rows.data(), b.width, b.height, static_cast<int32_t>(b.RowBytes())) != 0)
    return {};
  pdfcodecs::DSizedMemoryBlock out;
  out.Create(0, 0);
  if (codec.Encode(&out, 0) != pdfcodecs::kOk) return {};
  return Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
}

Bytes TestFile(const std::string& rel) {
  std::ifstream f(std::string(PDFC_TESTDATA_DIR) + "/jbig2/" + rel, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Case {
  std::string name;
  Bytes stream, globals;
  size_t pageBytes = 0;     // of the decoded rows
  bool oursAgrees = false;  // our page is jbig2dec's (else a kind we do not decode yet)
};

// Our page once, beside jbig2dec's: whether the pixels agree.
bool SamePage(const Case& c, const pdfcodecs_test::PeerPage& peer) {
  pdfcodecs_bench::Streams io(c.stream, peer.rows.size());
  pdfcodecs::DSizedMemoryBlock globals;
  globals.Create(0, 0);
  if (!c.globals.empty()) globals.Write(c.globals.data(), static_cast<int32_t>(c.globals.size()));
  uint32_t w = 0, h = 0;
  if (pdfcodecs::JBIG2Decode(&io.out, &io.in, 0, c.stream.size(), &globals, 0, c.globals.size(), w,
                             h, 0) != pdfcodecs::kOk ||
      w != peer.width || h != peer.height || io.out.GetSize() != int64_t(peer.rows.size()))
    return false;
  Bytes ours(io.out.GetDataPtr(), io.out.GetDataPtr() + io.out.GetSize());
  for (uint8_t& b : ours) b = static_cast<uint8_t>(~b);  // PDF polarity: 0 = black
  return pdfcodecs_test::PixelsOnly(ours, w) == pdfcodecs_test::PixelsOnly(peer.rows, w);
}

std::vector<Case>& Cases() {
  static std::vector<Case> cases = [] {
    std::vector<Case> v;
    const Bitmap text = TextPage300(), dithered = DitheredPicture(2000, 2400);
    v.push_back({"generic/text300", GenericRegionStream(text), {}, text.rows.size()});
    v.push_back({"generic/dithered", GenericRegionStream(dithered), {}, dithered.rows.size()});
    const Bytes scanned = TestFile("pdf/pdfjs-issue12963-obj103.jb2e");
    if (!scanned.empty()) v.push_back({"generic/pdf_page300", scanned, {}, 0});
    const Bytes halftone = TestFile("serenity/embedded/bitmap-halftone.jb2e");
    if (!halftone.empty()) v.push_back({"halftone/serenity", halftone, {}, 0});
    for (Case& c : v) {
      const pdfcodecs_test::PeerPage page = pdfcodecs_test::Jbig2decEmbeddedPage(
          c.stream.data(), c.stream.size(), c.globals.data(), c.globals.size());
      c.pageBytes = page.rows.size();
      c.oursAgrees = page.ok && SamePage(c, page);
    }
    return v;
  }();
  return cases;
}

void DecodeOurs(benchmark::State& state, const Case* c) {
  if (!c->oursAgrees) {
    state.SkipWithError("our page is not jbig2dec's (a segment kind not decoded yet?)");
    return;
  }
  pdfcodecs_bench::Streams io(c->stream, c->pageBytes);
  pdfcodecs::DSizedMemoryBlock globals;
  globals.Create(0, 0);
  if (!c->globals.empty())
    globals.Write(c->globals.data(), static_cast<int32_t>(c->globals.size()));
  for (auto _ : state) {
    io.Rewind();
    uint32_t w = 0, h = 0;
    const int32_t r = pdfcodecs::JBIG2Decode(&io.out, &io.in, 0, c->stream.size(), &globals, 0,
                                             c->globals.size(), w, h, 0);
    if (r != pdfcodecs::kOk || io.out.GetPosition() != static_cast<int64_t>(c->pageBytes)) {
      state.SkipWithError("JBIG2Decode failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->pageBytes));
}

void DecodeJbig2dec(benchmark::State& state, const Case* c) {
  pdfcodecs_bench::RunJbig2dec(state, {&c->stream}, c->globals, c->pageBytes);
}

}  // namespace

int main(int argc, char** argv) {
  return pdfcodecs_bench::RunPairsWithRatios<Case>(argc, argv, "decode/", Cases(), DecodeOurs,
                                                   "jbig2dec", DecodeJbig2dec);
}
