// InflateBuff and DeflateBuff beside zlib driven directly with the same 16 KiB areas, on
// text-like and image-like data at level 6. Prints our throughput over zlib's per case.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/sample_data.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kArea = 16384;
constexpr int kLevel = 6;

struct Sample {
  const char* name;
  Bytes raw;
  Bytes packed;
};

Bytes Pack(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), kLevel);
  out.resize(size);
  return out;
}

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    s.push_back({"text", pdfcodecs_test::TextLikeData(4 << 20, 1), {}});
    s.push_back({"image", pdfcodecs_test::ImageLikeData(1024, 1366, 3, 1), {}});
    for (Sample& x : s) x.packed = Pack(x.raw);
    return s;
  }();
  return samples;
}

// zlib with 16 KiB input and output areas, the output appended to `out` as a stream would.
size_t ZlibInflate(const Bytes& packed, uint8_t* out) {
  z_stream z{};
  inflateInit(&z);
  uint8_t area[kArea];
  size_t pos = 0, written = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    if (z.avail_in == 0 && pos < packed.size()) {
      const size_t n = packed.size() - pos < kArea ? packed.size() - pos : kArea;
      z.next_in = const_cast<uint8_t*>(packed.data() + pos);
      z.avail_in = static_cast<uInt>(n);
      pos += n;
    }
    z.next_out = area;
    z.avail_out = kArea;
    r = inflate(&z, Z_NO_FLUSH);
    std::memcpy(out + written, area, kArea - z.avail_out);
    written += kArea - z.avail_out;
  }
  inflateEnd(&z);
  return written;
}

size_t ZlibDeflate(const Bytes& raw, uint8_t* out) {
  z_stream z{};
  deflateInit2(&z, kLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
  uint8_t area[kArea];
  size_t pos = 0, written = 0;
  int r = Z_OK;
  int flush = Z_NO_FLUSH;
  while (r == Z_OK) {
    if (z.avail_in == 0 && pos < raw.size()) {
      const size_t n = raw.size() - pos < kArea ? raw.size() - pos : kArea;
      z.next_in = const_cast<uint8_t*>(raw.data() + pos);
      z.avail_in = static_cast<uInt>(n);
      pos += n;
      if (pos == raw.size()) flush = Z_FINISH;
    }
    z.next_out = area;
    z.avail_out = kArea;
    r = deflate(&z, flush);
    std::memcpy(out + written, area, kArea - z.avail_out);
    written += kArea - z.avail_out;
  }
  deflateEnd(&z);
  return written;
}

// The streams are set up once; each run rewinds them, so no run pays for growing them.
struct Streams {
  explicit Streams(const Bytes& input, size_t outputSize) {
    in.Create(0, 0);
    in.Write(input.data(), static_cast<int32_t>(input.size()));
    out.Create(0, static_cast<uint32_t>(outputSize));
  }
  void Rewind() { out.Seek(kSeekSet, 0); }
  DSizedMemoryBlock in, out;
};

void InflateOurs(benchmark::State& state, const Sample* s) {
  Streams io(s->packed, s->raw.size());
  const int32_t length = static_cast<int32_t>(s->packed.size());
  for (auto _ : state) {
    io.Rewind();
    if (InflateBuff(&io.out, &io.in, length, 0) != kOk) state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

void InflateZlib(benchmark::State& state, const Sample* s) {
  Bytes out(s->raw.size() + kArea);
  for (auto _ : state) benchmark::DoNotOptimize(ZlibInflate(s->packed, out.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

void DeflateOurs(benchmark::State& state, const Sample* s) {
  Streams io(s->raw, s->packed.size() * 2);
  const int32_t length = static_cast<int32_t>(s->raw.size());
  for (auto _ : state) {
    io.Rewind();
    if (DeflateBuff(&io.out, &io.in, kLevel, length, 0) != kOk)
      state.SkipWithError("deflate failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

void DeflateZlib(benchmark::State& state, const Sample* s) {
  Bytes out(compressBound(static_cast<uLong>(s->raw.size())) + kArea);
  for (auto _ : state) benchmark::DoNotOptimize(ZlibDeflate(s->raw, out.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

// Keeps each run's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const auto& [name, ours] : seconds_) {
      const std::string suffix = "/ours";
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const std::string base = name.substr(0, name.size() - suffix.size());
      const auto peer = seconds_.find(base + "/zlib");
      if (peer == seconds_.end() || ours <= 0) continue;
      std::printf("%s: ratio ours/zlib = %.3f\n", base.c_str(), peer->second / ours);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& s : Samples()) {
    const std::string name = s.name;
    benchmark::RegisterBenchmark(("inflate/" + name + "/ours").c_str(), InflateOurs, &s);
    benchmark::RegisterBenchmark(("inflate/" + name + "/zlib").c_str(), InflateZlib, &s);
    benchmark::RegisterBenchmark(("deflate/" + name + "/ours").c_str(), DeflateOurs, &s);
    benchmark::RegisterBenchmark(("deflate/" + name + "/zlib").c_str(), DeflateZlib, &s);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
