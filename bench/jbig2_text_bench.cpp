// JBIG2Decode beside jbig2dec on the same embedded streams of symbol/text pages (300 dpi
// text, a symbol dictionary and a text region on each page): the 17 pages of a PDFBox test
// file cut into one embedded stream each, two single pages coded arithmetically and one
// Huffman-coded page with its globals. Both decode every stream to packed rows. Prints our
// throughput over jbig2dec's; skips with a message when the test files are absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

Bytes TestFile(const std::string& rel) {
  std::ifstream f(std::string(PDFC_TESTDATA_DIR) + "/jbig2/" + rel, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The pages of a sequential JBIG2 file as embedded streams: each page's segments with
// their page association set to 1, the end-of-file segment left out. Empty when the file
// is of a form this does not cut (random access, long referred-to lists, unknown lengths).
std::vector<Bytes> EmbeddedPages(const Bytes& file) {
  static const uint8_t kId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<Bytes> pages;
  if (file.size() < 9 || !std::equal(kId, kId + 8, file.begin()) || !(file[8] & 1)) return {};
  size_t pos = file[8] & 2 ? 9 : 13;
  while (pos + 11 <= file.size()) {
    const size_t start = pos;
    const uint32_t number = Get32(&file[pos]);
    const uint8_t flags = file[pos + 4];
    pos += 5;
    const uint32_t count = file[pos] >> 5;
    if (count == 7) return {};
    pos += 1 + count * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
    const size_t pageAt = pos;
    const bool widePage = flags & 0x40;
    if (pos + (widePage ? 4 : 1) + 4 > file.size()) return {};
    const uint32_t page = widePage ? Get32(&file[pos]) : file[pos];
    pos += widePage ? 4 : 1;
    const uint32_t length = Get32(&file[pos]);
    pos += 4;
    if (length == 0xFFFFFFFF || pos + length > file.size()) return {};
    pos += length;
    if ((flags & 0x3F) == 51 || page == 0) continue;
    if (page > pages.size()) pages.resize(page);
    Bytes& out = pages[page - 1];
    const size_t at = out.size();
    out.insert(out.end(), file.begin() + start, file.begin() + pos);
    for (size_t k = 0; k < (widePage ? 4u : 1u); ++k)
      out[at + (pageAt - start) + k] = k + 1 == (widePage ? 4u : 1u) ? 1 : 0;
  }
  return pages;
}

struct Case {
  std::string name;
  std::vector<Bytes> streams;  // the pages, decoded one after another
  Bytes globals;
  size_t pageBytes = 0;  // of the decoded rows of all pages
  bool oursAgrees = false;
};

pdfcodecs_test::PeerPage PeerPage(const Bytes& stream, const Bytes& globals) {
  return pdfcodecs_test::Jbig2decEmbeddedPage(stream.data(), stream.size(), globals.data(),
                                              globals.size());
}

// Decodes one stream through JBIG2Decode into `io`: whether it worked.
bool DecodeOne(pdfcodecs_bench::Streams* io, const Bytes& stream, pdfcodecs::DSizedMemoryBlock* g,
               size_t globalsSize, uint32_t* w, uint32_t* h) {
  io->Rewind();
  return pdfcodecs::JBIG2Decode(&io->out, &io->in, 0, stream.size(), g, 0, globalsSize, *w, *h,
                                0) == pdfcodecs::kOk;
}

// Our pages beside jbig2dec's: whether every pixel agrees.
bool SamePages(const Case& c) {
  pdfcodecs::DSizedMemoryBlock globals;
  globals.Create(0, 0);
  if (!c.globals.empty()) globals.Write(c.globals.data(), static_cast<int32_t>(c.globals.size()));
  for (const Bytes& s : c.streams) {
    const pdfcodecs_test::PeerPage peer = PeerPage(s, c.globals);
    pdfcodecs_bench::Streams io(s, peer.rows.size());
    uint32_t w = 0, h = 0;
    if (!peer.ok || !DecodeOne(&io, s, &globals, c.globals.size(), &w, &h) || w != peer.width ||
        h != peer.height || io.out.GetSize() != int64_t(peer.rows.size()))
      return false;
    Bytes ours(io.out.GetDataPtr(), io.out.GetDataPtr() + io.out.GetSize());
    for (uint8_t& b : ours) b = static_cast<uint8_t>(~b);  // PDF polarity: 0 = black
    if (pdfcodecs_test::PixelsOnly(ours, w) != pdfcodecs_test::PixelsOnly(peer.rows, w))
      return false;
  }
  return true;
}

std::vector<Case>& Cases() {
  static std::vector<Case> cases = [] {
    std::vector<Case> v;
    const std::vector<Bytes> pages = EmbeddedPages(TestFile("pdfbox/002.jb2"));
    if (!pages.empty()) v.push_back({"text/arith_17pages", pages, {}});
    for (const char* name : {"003", "005"}) {
      const std::vector<Bytes> one =
          EmbeddedPages(TestFile(std::string("pdfbox/") + name + ".jb2"));
      if (!one.empty()) v.push_back({std::string("text/arith_") + name, one, {}});
    }
    const Bytes huffman = TestFile("pdfbox/21.jb2e");
    if (!huffman.empty())
      v.push_back({"text/huffman_globals", {huffman}, TestFile("pdfbox/21.globals.jb2e")});
    for (Case& c : v) {
      for (const Bytes& s : c.streams) c.pageBytes += PeerPage(s, c.globals).rows.size();
      c.oursAgrees = SamePages(c);
    }
    if (v.empty()) std::printf("no test files under %s: nothing to measure\n", PDFC_TESTDATA_DIR);
    return v;
  }();
  return cases;
}

void DecodeOurs(benchmark::State& state, const Case* c) {
  if (!c->oursAgrees) {
    state.SkipWithError("our pages are not jbig2dec's");
    return;
  }
  std::vector<pdfcodecs_bench::Streams> io;
  io.reserve(c->streams.size());
  for (const Bytes& s : c->streams) io.emplace_back(s, c->pageBytes);
  pdfcodecs::DSizedMemoryBlock globals;
  globals.Create(0, 0);
  if (!c->globals.empty())
    globals.Write(c->globals.data(), static_cast<int32_t>(c->globals.size()));
  for (auto _ : state) {
    for (size_t i = 0; i < c->streams.size(); ++i) {
      uint32_t w = 0, h = 0;
      if (!DecodeOne(&io[i], c->streams[i], &globals, c->globals.size(), &w, &h)) {
        state.SkipWithError("JBIG2Decode failed");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->pageBytes));
}

void DecodeJbig2dec(benchmark::State& state, const Case* c) {
  std::vector<const Bytes*> streams;
  for (const Bytes& s : c->streams) streams.push_back(&s);
  pdfcodecs_bench::RunJbig2dec(state, streams, c->globals, c->pageBytes);
}

}  // namespace

int main(int argc, char** argv) {
  return pdfcodecs_bench::RunPairsWithRatios<Case>(argc, argv, "decode/", Cases(), DecodeOurs,
                                                   "jbig2dec", DecodeJbig2dec);
}
