// Writef of numbers into a memory buffer beside glibc's snprintf into a memory area, with
// the same format strings and values: reals as page coordinates, integers as object
// numbers, and a content-stream operator line. Counts numbers per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/textbuf.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kValues = 4096;
constexpr size_t kArea = 1 << 20;

struct Values {
  std::vector<double> reals;
  std::vector<int32_t> integers;
};

const Values& SampleValues() {
  static const Values values = [] {
    Values v;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    std::uniform_int_distribution<int32_t> number(0, 200000);
    for (size_t i = 0; i < kValues; ++i) {
      v.reals.push_back(coordinate(rng));
      v.integers.push_back(number(rng));
    }
    return v;
  }();
  return values;
}

// snprintf appending to one area, as a stream would take the text.
class CArea {
 public:
  CArea() : area_(kArea) {}
  void Rewind() { used_ = 0; }
  template <class... Args>
  void Append(const char* fmt, Args... args) {
    const int n = std::snprintf(area_.data() + used_, area_.size() - used_, fmt, args...);
    if (n > 0) used_ += static_cast<size_t>(n);
  }
  const char* data() const { return area_.data(); }

 private:
  std::vector<char> area_;
  size_t used_ = 0;
};

void RealsOurs(benchmark::State& state) {
  const Values& v = SampleValues();
  DMemBuffer buffer(kArea);
  for (auto _ : state) {
    buffer.SetPos(0);
    for (double x : v.reals) buffer.Writef("%f ", x);
    benchmark::DoNotOptimize(buffer.GetBuffer());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

void RealsSnprintf(benchmark::State& state) {
  const Values& v = SampleValues();
  CArea area;
  for (auto _ : state) {
    area.Rewind();
    for (double x : v.reals) area.Append("%f ", x);
    benchmark::DoNotOptimize(area.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

void IntegersOurs(benchmark::State& state) {
  const Values& v = SampleValues();
  DMemBuffer buffer(kArea);
  for (auto _ : state) {
    buffer.SetPos(0);
    for (int32_t n : v.integers) buffer.Writef("%d 0 R ", n);
    benchmark::DoNotOptimize(buffer.GetBuffer());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

void IntegersSnprintf(benchmark::State& state) {
  const Values& v = SampleValues();
  CArea area;
  for (auto _ : state) {
    area.Rewind();
    for (int32_t n : v.integers) area.Append("%d 0 R ", n);
    benchmark::DoNotOptimize(area.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

constexpr char kRectangleLine[] = "%f %f %f %f re\n";

void LinesOurs(benchmark::State& state) {
  const Values& v = SampleValues();
  DMemBuffer buffer(kArea);
  for (auto _ : state) {
    buffer.SetPos(0);
    for (size_t i = 0; i + 4 <= kValues; i += 4)
      buffer.Writef(kRectangleLine, v.reals[i], v.reals[i + 1], v.reals[i + 2], v.reals[i + 3]);
    benchmark::DoNotOptimize(buffer.GetBuffer());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

void LinesSnprintf(benchmark::State& state) {
  const Values& v = SampleValues();
  CArea area;
  for (auto _ : state) {
    area.Rewind();
    for (size_t i = 0; i + 4 <= kValues; i += 4)
      area.Append(kRectangleLine, v.reals[i], v.reals[i + 1], v.reals[i + 2], v.reals[i + 3]);
    benchmark::DoNotOptimize(area.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

}  // namespace

BENCHMARK(RealsOurs)->Name("writef/reals/ours");
BENCHMARK(RealsSnprintf)->Name("writef/reals/snprintf");
BENCHMARK(IntegersOurs)->Name("writef/integers/ours");
BENCHMARK(IntegersSnprintf)->Name("writef/integers/snprintf");
BENCHMARK(LinesOurs)->Name("writef/rectangles/ours");
BENCHMARK(LinesSnprintf)->Name("writef/rectangles/snprintf");

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pdfcodecs_bench::RatioReporter reporter("ours", {"snprintf"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
