// DJBIGDecoder beside JBIG-KIT's jbg_dec_in called directly, on the same entities: fax
// pages written by JBIG-KIT's encoder (one layer and several) and the public JBIG files.
// Prints our throughput over JBIG-KIT's per case.
#include <benchmark/benchmark.h>

extern "C" {
#include <jbig.h>
}

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfcodecs/jbig.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `pixels` is width times height at full resolution and becomes the item count of a run; the size
// of `data`, the coded form, becomes the byte count.
struct Entity {
  std::string name;
  Bytes data;
  size_t pixels = 0;
};

// A fax-like page: text strokes, noise, blank bands.
Bytes Page(uint32_t width, uint32_t height) {
  const uint32_t stride = (width + 7) / 8;
  Bytes rows(size_t{stride} * height, 0);
  // Fixed xorshift seed, so the page is the same on every run. It must not be zero, or the
  // generator would yield zero for ever.
  uint32_t s = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    // Bands are 37 rows high and the last of each five stays white, rows 148 to 184 first; the
    // generator stands still there.
    if ((y / 37) % 5 == 4) continue;
    for (uint32_t x = 0; x < width; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const bool stroke = ((x / 3 + y / 2) % 11 == 0) || ((x * 7 + y * 3) % 29 < 2);
      // Noise flips about one pixel in 61, stroke or background alike. The leftmost pixel is the
      // top bit: x = 10 sets 0x20 in byte 1.
      if (stroke != (s % 61 == 0)) rows[size_t{y} * stride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

void Append(unsigned char* start, size_t len, void* file) {
  static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

Entity Encode(const char* name, uint32_t width, uint32_t height, int layers, uint32_t l0) {
  Bytes rows = Page(width, height);
  unsigned char* planes[1] = {rows.data()};
  Entity e{name, {}, size_t{width} * height};
  jbg_enc_state s;
  // The encoder keeps the pointer to `rows` and passes its output to Append piece by piece, so
  // `rows` and `e.data` must both live until jbg_enc_out returns.
  jbg_enc_init(&s, width, height, 1, planes, Append, &e.data);
  jbg_enc_layers(&s, layers);
  // `l0` is the stripe height at the lowest resolution and doubles with each layer: 8 with four
  // layers makes 128 rows at full size, as 128 does with none.
  jbg_enc_options(&s, JBG_ILEAVE | JBG_SMID, JBG_TPDON | JBG_TPBON | JBG_DPON, l0, 8, 0);
  jbg_enc_out(&s);
  jbg_enc_free(&s);
  return e;
}

std::vector<Entity>& Entities() {
  static std::vector<Entity> entities = [] {
    std::vector<Entity> list;
    list.push_back(Encode("fax_one_layer", 1728, 2200, 0, 128));
    list.push_back(Encode("fax_four_layers", 1728, 2200, 4, 8));
    for (const char* name : {"ccitt1", "xvlogo"}) {
      std::ifstream in(std::string(PDFC_TESTDATA_DIR) + "/jbig/" + name + ".jbg", std::ios::binary);
      Bytes data((std::istreambuf_iterator<char>(in)), {});
      // A missing file reads as empty and is left out here. The check also keeps the header reads
      // below in bounds: width at byte 4, height at byte 8, big-endian, so 00 00 06 C0 is 1728.
      if (data.size() < 20) continue;
      const auto be = [&data](size_t at) {
        return (size_t{data[at]} << 24) | (size_t{data[at + 1]} << 16) |
               (size_t{data[at + 2]} << 8) | data[at + 3];
      };
      list.push_back({name, data, be(4) * be(8)});
    }
    return list;
  }();
  return entities;
}

void Processed(benchmark::State& state, const Entity* e) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * e->pixels));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e->data.size()));
}

void DecodeOurs(benchmark::State& state, const Entity* e) {
  Bytes data = e->data;
  for (auto _ : state) {
    pdfcodecs::DJBIGDecoder decoder;
    if (decoder.Decode_in(data.data(), static_cast<uint32_t>(data.size()), nullptr) !=
        pdfcodecs::kJbigComplete)
      state.SkipWithError("DJBIGDecoder failed");
    benchmark::DoNotOptimize(decoder.GetImage(0));
  }
  Processed(state, e);
}

void DecodeJbigKit(benchmark::State& state, const Entity* e) {
  Bytes data = e->data;
  for (auto _ : state) {
    jbg_dec_state s;
    jbg_dec_init(&s);
    if (jbg_dec_in(&s, data.data(), data.size(), nullptr) != JBG_EOK)
      state.SkipWithError("jbg_dec_in failed");
    // The image belongs to the decoder state, so it has to be used before jbg_dec_free.
    benchmark::DoNotOptimize(jbg_dec_getimage(&s, 0));
    jbg_dec_free(&s);
  }
  Processed(state, e);
}

// One decode of each entity before any is timed, so that the first benchmark does not pay
// for growing the heap that the ones after it reuse.
void WarmUp() {
  for (const Entity& e : Entities()) {
    Bytes data = e.data;
    jbg_dec_state s;
    jbg_dec_init(&s);
    jbg_dec_in(&s, data.data(), data.size(), nullptr);
    jbg_dec_free(&s);
  }
}

void Register() {
  WarmUp();
  // The benchmarks keep these pointers; they stay good because the list is static and does not
  // change once built.
  for (const Entity& e : Entities()) {
    benchmark::RegisterBenchmark(("decode/" + e.name + "/ours").c_str(), DecodeOurs, &e);
    benchmark::RegisterBenchmark(("decode/" + e.name + "/jbigkit").c_str(), DecodeJbigKit, &e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"jbigkit"});
}
