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
  const void* data() const { return area_.data(); }

 private:
  std::vector<char> area_;
  size_t used_ = 0;
};

// Writef into a memory buffer whose block is reserved once.
class OurArea {
 public:
  OurArea() : buffer_(kArea) {}
  void Rewind() { buffer_.SetPos(0); }
  template <class... Args>
  void Append(const char* fmt, Args... args) {
    buffer_.Writef(fmt, args...);
  }
  const void* data() { return buffer_.GetBuffer(); }

 private:
  DMemBuffer buffer_;
};

// Each case writes all sample values with `emit(area, values)`.
template <class Area, class Emit>
void Run(benchmark::State& state, Emit emit) {
  const Values& v = SampleValues();
  Area area;
  for (auto _ : state) {
    area.Rewind();
    emit(area, v);
    benchmark::DoNotOptimize(area.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

template <class Emit>
void Register(const std::string& name, Emit emit) {
  benchmark::RegisterBenchmark(("writef/" + name + "/ours").c_str(),
                               [emit](benchmark::State& s) { Run<OurArea>(s, emit); });
  benchmark::RegisterBenchmark(("writef/" + name + "/snprintf").c_str(),
                               [emit](benchmark::State& s) { Run<CArea>(s, emit); });
}

constexpr char kRectangleLine[] = "%f %f %f %f re\n";

}  // namespace

int main(int argc, char** argv) {
  Register("reals", [](auto& area, const Values& v) {
    for (double x : v.reals) area.Append("%f ", x);
  });
  Register("integers", [](auto& area, const Values& v) {
    for (int32_t n : v.integers) area.Append("%d 0 R ", n);
  });
  Register("rectangles", [](auto& area, const Values& v) {
    for (size_t i = 0; i + 4 <= kValues; i += 4)
      area.Append(kRectangleLine, v.reals[i], v.reals[i + 1], v.reals[i + 2], v.reals[i + 3]);
  });
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"snprintf"});
}
