// The CCITT filter functions beside libtiff's fax codec on the same rendered text pages at
// 200 and 300 dpi: Group 4, Group 3 1-D and Group 3 2-D decoding (of strips libtiff wrote)
// and Group 4 encoding. libtiff runs over an in-memory TIFF, opened on every run as a
// reader of one strip would. Prints our throughput over libtiff's per case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/fax/fax_pages.h"
#include "../tests/fax/tiff_peer.h"
#include "bench_streams.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;
using pdfcodecs_test::FaxForm;
using pdfcodecs_test::FaxPage;
using pdfcodecs_test::MemoryTiff;

namespace {

using Bytes = std::vector<uint8_t>;

// Renders text pages at two resolutions, has libtiff code each in three fax forms, and times our
// decoder and libtiff's on the same coded bytes, then both Group 4 encoders on the same pages.
// Data flows from Pages() to CodedPages(), each built once on first use. Coded entries point into
// the page vector and the registered benchmarks point into both, so neither vector may change
// after it is built. Speeds are counted in bytes of unpacked rows, not of coded data.
struct Page {
  const char* name;
  FaxPage page;
};

struct Form {
  const char* name;
  FaxForm form;
};

// The first value is K as in PDF's CCITTFaxDecode: negative for Group 4, 0 for Group 3 1-D,
// positive for mixed 1-D and 2-D. FormName looks a form up by K alone, so each entry needs its own
// value.
const Form kForms[] = {
    {"g4", {-1, false, false, true}},
    {"g3_1d", {0, true, false, true}},
    {"g3_2d", {1, true, false, true}},
};

// Letter pages: 8.5 x 11 inches less the margins a fax scanner leaves.
std::vector<Page>& Pages() {
  static std::vector<Page> pages = {
      {"200dpi", pdfcodecs_test::TextPage(1728, 2200, 200)},
      {"300dpi", pdfcodecs_test::TextPage(2592, 3300, 300)},
  };
  return pages;
}

// One page in one form, held twice: as the bare strip that our decoder reads and inside a TIFF for
// libtiff.
struct Coded {
  const Page* page;
  FaxForm form;
  Bytes data;       // the strip libtiff wrote
  MemoryTiff tiff;  // a TIFF file holding it
};

std::vector<Coded>& CodedPages() {
  static std::vector<Coded> all = [] {
    std::vector<Coded> v;
    for (const Page& p : Pages())
      for (const Form& f : kForms) {
        Coded c{&p, f.form, {}, {}};
        pdfcodecs_test::TiffEncode(p.page.rows, p.page.width, p.page.height, f.form, &c.data);
        TIFF* t = pdfcodecs_test::CreateFaxTiff(&c.tiff, p.page.width, p.page.height, f.form);
        // Stored raw, without coding it again, so libtiff later decodes exactly the bytes that our
        // decoder gets.
        TIFFWriteRawStrip(t, 0, c.data.data(), static_cast<tsize_t>(c.data.size()));
        // Closing writes out the TIFF directory, without which the file could not be opened for
        // reading. It also has to come before the move below, as the handle works on c.tiff.
        TIFFClose(t);
        v.push_back(std::move(c));
      }
    return v;
  }();
  return all;
}

using pdfcodecs_bench::Streams;

void DecodeOurs(benchmark::State& state, const Coded* c) {
  const FaxPage& p = c->page->page;
  // The output is created at the size of the decoded page, so the runs need not grow it.
  Streams io(c->data, p.rows.size());
  const int64_t length = static_cast<int64_t>(c->data.size());
  for (auto _ : state) {
    io.Rewind();
    const int32_t r = Decompress_CCITT_2(&io.out, &io.in, 0, length, c->form.k, c->form.endOfLine,
                                         c->form.encodedByteAlign, static_cast<int32_t>(p.width),
                                         static_cast<int32_t>(p.height), c->form.endOfBlock, 0);
    // The position is checked as well as the result, so that a page that ends early is not timed
    // as a full one.
    if (r != kOk || io.out.GetPosition() != static_cast<int64_t>(p.rows.size()))
      state.SkipWithError("decoding failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}

void DecodeLibtiff(benchmark::State& state, const Coded* c) {
  const FaxPage& p = c->page->page;
  // A copy of its own, because the shared entry is const and is also read by DecodeOurs.
  MemoryTiff file = c->tiff;
  Bytes pixels(p.rows.size());
  for (auto _ : state) {
    TIFF* t = file.Open("r");
    const tsize_t got =
        TIFFReadEncodedStrip(t, 0, pixels.data(), static_cast<tsize_t>(pixels.size()));
    TIFFClose(t);
    // libtiff returns the number of bytes decoded, or -1 on an error; a short strip and a failure
    // are both caught here.
    if (got != static_cast<tsize_t>(pixels.size())) state.SkipWithError("libtiff failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}

// The same settings as the "g4" entry of kForms, used by both encoders.
constexpr FaxForm kGroup4{-1, false, false, true};

void EncodeOurs(benchmark::State& state, const Page* page) {
  const FaxPage& p = page->page;
  Streams io(p.rows, p.rows.size());
  for (auto _ : state) {
    io.Rewind();
    if (Compress_CCITT(&io.out, &io.in, p.width, p.height, kGroup4.k, 0, 0, 1) != kOk)
      state.SkipWithError("encoding failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}

void EncodeLibtiff(benchmark::State& state, const Page* page) {
  const FaxPage& p = page->page;
  // Inverted once before the loop, so libtiff is not charged for the change of polarity.
  Bytes pixels = pdfcodecs_test::Inverted(p.rows);  // TIFF's 0 = white
  MemoryTiff file;
  for (auto _ : state) {
    // Each run writes a whole new TIFF, so the previous one is dropped first. The timing covers
    // creating and closing the file as well as coding the strip.
    file.bytes.clear();
    TIFF* t = pdfcodecs_test::CreateFaxTiff(&file, p.width, p.height, kGroup4);
    const tsize_t r =
        TIFFWriteEncodedStrip(t, 0, pixels.data(), static_cast<tsize_t>(pixels.size()));
    TIFFClose(t);
    if (r < 0) state.SkipWithError("libtiff failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}

// Turns a form back into its name for the benchmark's title, as Coded keeps only the FaxForm.
const char* FormName(const FaxForm& f) {
  for (const Form& form : kForms)
    if (form.form.k == f.k) return form.name;
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because CodedPages() already calls libtiff while the cases are being registered.
  pdfcodecs_test::SilenceTiff();
  for (const Coded& c : CodedPages()) {
    const std::string base = std::string("decode/") + FormName(c.form) + "/" + c.page->name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), DecodeOurs, &c);
    benchmark::RegisterBenchmark((base + "/libtiff").c_str(), DecodeLibtiff, &c);
  }
  // Encoding depends on the page alone, so it is registered once per page and not once per form.
  for (const Page& p : Pages()) {
    const std::string base = std::string("encode/g4/") + p.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), EncodeOurs, &p);
    benchmark::RegisterBenchmark((base + "/libtiff").c_str(), EncodeLibtiff, &p);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"libtiff"});
}
