// JBIG2 encoding beside JBIG-KIT's T.82 encoder on the same pages: rendered text at 300 and
// 200 dpi (every glyph of it drawn anew), text set in a small font at 300 dpi (glyphs
// repeat, as in real text), a scanned 300 dpi text page and a scanned 300 dpi form from the
// test files. Ours is JBIG2Encode in page mode 0 (the whole page as one generic region)
// and mode 2 (symbol dictionary and text region) and, for size only, mode 1; beside them
// the CCITT Group 4 size of the page (Compress_CCITT) and JBIG-KIT's size. Prints the
// sizes, a digest of each of our outputs (a speed change must leave them as they were) and
// our throughput over JBIG-KIT's in both timed modes.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <jbig.h>
}

#include "bench_streams.h"
#include "fax/fax_pages.h"
#include "jbig2/jbig2_text_page.h"
#include "jbig2/jbig2dec_peer.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  std::string name;
  uint32_t width = 0, height = 0;
  Bytes black;  // rows of (width + 7) / 8 bytes, 1 = black (JBIG2 and T.82)
  Bytes pdf;    // the same, 0 = black (the filters' input)
};

Case FromPdfRows(std::string name, uint32_t w, uint32_t h, Bytes pdf) {
  Case c{std::move(name), w, h, pdf, pdf};
  for (uint8_t& b : c.black) b = static_cast<uint8_t>(~b);
  c.black = pdfcodecs_test::PixelsOnly(c.black, w);
  return c;
}

bool ScannedPage(Case* c) {
  std::ifstream f(std::string(PDFC_TESTDATA_DIR) + "/jbig2/pdf/pdfjs-issue12963-obj103.jb2e",
                  std::ios::binary);
  const Bytes stream((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (stream.empty()) return false;
  const pdfcodecs_test::PeerPage page =
      pdfcodecs_test::Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
  if (!page.ok) return false;
  Bytes pdf = page.rows;
  for (uint8_t& b : pdf) b = static_cast<uint8_t>(~b);
  *c = FromPdfRows("scan300", page.width, page.height, pdf);
  return true;
}

// A 300 dpi letter page of 12 pt text in a font of 70 glyphs: 1 = black rows made, then
// turned to the filters' polarity.
Case FontPage() {
  constexpr uint32_t kWidth = 2550, kHeight = 3300;
  std::mt19937 rng(1);
  const std::vector<pdfcodecs_test::Glyph> font = pdfcodecs_test::RandomFont(&rng, 70, 40);
  Bytes rows(size_t{(kWidth + 7) / 8} * kHeight);
  pdfcodecs_test::SetText(rows.data(), kWidth, kHeight, (kWidth + 7) / 8, font, &rng, 60, 150);
  for (uint8_t& b : rows) b = static_cast<uint8_t>(~b);
  return FromPdfRows("font300", kWidth, kHeight, rows);
}

bool ScannedText(Case* c) {
  pdfcodecs_test::FaxPage page;  // PDF polarity
  if (!pdfcodecs_test::ReadPbmPage(std::string(PDFC_TESTDATA_DIR) + "/jbig2/pdfbox/003.pbm", &page))
    return false;
  *c = FromPdfRows("scantext300", page.width, page.height, page.rows);
  return true;
}

std::vector<Case>& Cases() {
  static std::vector<Case> cases = [] {
    std::vector<Case> v;
    const pdfcodecs_test::FaxPage t300 = pdfcodecs_test::TextPage(2480, 3508, 300);
    const pdfcodecs_test::FaxPage t200 = pdfcodecs_test::TextPage(1728, 2292, 200);
    v.push_back(FromPdfRows("text300", t300.width, t300.height, t300.rows));
    v.push_back(FromPdfRows("text200", t200.width, t200.height, t200.rows));
    v.push_back(FontPage());
    Case scan;
    if (ScannedText(&scan)) v.push_back(scan);
    if (ScannedPage(&scan)) v.push_back(scan);
    return v;
  }();
  return cases;
}

int64_t EncodeOnce(const Case& c, uint32_t options, pdfcodecs_bench::Streams* io) {
  io->Rewind();
  if (pdfcodecs::JBIG2Encode(&io->out, &io->in, c.width, c.height, 0, options) != pdfcodecs::kOk)
    return -1;
  return io->out.GetPosition();
}

int64_t G4Size(const Case& c) {
  pdfcodecs_bench::Streams io(c.pdf, c.pdf.size());
  if (pdfcodecs::Compress_CCITT(&io.out, &io.in, c.width, c.height, -1, 0, 0, 1) != pdfcodecs::kOk)
    return -1;
  return io.out.GetPosition();
}

// FNV-1a over the bytes the last EncodeOnce wrote.
uint32_t OutputDigest(pdfcodecs_bench::Streams* io, int64_t size) {
  uint32_t h = 2166136261u;
  const unsigned char* p = io->out.GetDataPtr();
  for (int64_t i = 0; p && i < size; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void CountBytes(unsigned char*, size_t len, void* total) {
  *static_cast<size_t*>(total) += len;
}

size_t JbigKitEncode(const Case& c) {
  Bytes image = c.black;  // JBIG-KIT may touch its input
  unsigned char* planes[1] = {image.data()};
  size_t total = 0;
  jbg_enc_state s;
  jbg_enc_init(&s, c.width, c.height, 1, planes, CountBytes, &total);
  jbg_enc_layers(&s, 0);
  jbg_enc_out(&s);
  jbg_enc_free(&s);
  return total;
}

void EncodeOurs(benchmark::State& state, const Case* c, uint32_t options) {
  pdfcodecs_bench::Streams io(c->pdf, c->pdf.size());
  for (auto _ : state) {
    if (EncodeOnce(*c, options, &io) < 0) {
      state.SkipWithError("JBIG2Encode failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->pdf.size()));
}

void EncodeJbigKit(benchmark::State& state, const Case* c) {
  for (auto _ : state) benchmark::DoNotOptimize(JbigKitEncode(*c));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->pdf.size()));
}

void PrintSizes() {
  std::printf("%-12s %10s %10s %10s %10s %10s %10s %8s %8s  %s\n", "page", "raw", "mode 0",
              "mode 1", "mode 2", "G4", "JBIG-KIT", "0/G4", "2/0", "digests 0 1 2");
  for (const Case& c : Cases()) {
    pdfcodecs_bench::Streams io(c.pdf, c.pdf.size());
    int64_t size[3];
    uint32_t digest[3];
    for (uint32_t mode = 0; mode < 3; ++mode) {
      size[mode] = EncodeOnce(c, mode, &io);
      digest[mode] = OutputDigest(&io, size[mode]);
    }
    const int64_t g4 = G4Size(c);
    std::printf("%-12s %10zu %10" PRId64 " %10" PRId64 " %10" PRId64 " %10" PRId64
                " %10zu %8.3f %8.3f  %08x %08x %08x\n",
                c.name.c_str(), c.pdf.size(), int64_t{size[0]}, int64_t{size[1]}, int64_t{size[2]},
                g4, JbigKitEncode(c), g4 > 0 ? double(size[0]) / g4 : 0.0,
                size[0] > 0 ? double(size[2]) / size[0] : 0.0, digest[0], digest[1], digest[2]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrintSizes();
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark(("encode/" + c.name + "/ours").c_str(), EncodeOurs, &c, 0u);
    benchmark::RegisterBenchmark(("encode/" + c.name + "/jbigkit").c_str(), EncodeJbigKit, &c);
    // Mode 2 beside the same JBIG-KIT run, under a name of its own for its ratio.
    benchmark::RegisterBenchmark(("encode-symbols/" + c.name + "/ours").c_str(), EncodeOurs, &c,
                                 2u);
    benchmark::RegisterBenchmark(("encode-symbols/" + c.name + "/jbigkit").c_str(), EncodeJbigKit,
                                 &c);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"jbigkit"});
}
