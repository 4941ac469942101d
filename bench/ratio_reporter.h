// A console reporter that also prints, for each pair of runs named "<case>/<ours>" and
// "<case>/<other>" (for each of the others given), how many times faster ours ran: of the
// fastest runs when there are repetitions (--benchmark_repetitions=N).
#ifndef PDFC_BENCH_RATIO_REPORTER_H
#define PDFC_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pdfcodecs_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string ours, std::vector<std::string> others)
      : ours_("/" + std::move(ours)), others_(std::move(others)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions each case keeps its fastest run: other load on the machine only
    // ever slows a run down.
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.run_type == Run::RT_Aggregate) continue;
      const auto [at, fresh] = seconds_.emplace(r.benchmark_name(), r.GetAdjustedRealTime());
      if (!fresh && r.GetAdjustedRealTime() < at->second) at->second = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const auto& [name, ours] : seconds_) {
      if (name.size() < ours_.size() ||
          name.compare(name.size() - ours_.size(), ours_.size(), ours_) != 0)
        continue;
      const std::string base = name.substr(0, name.size() - ours_.size());
      for (const std::string& otherName : others_) {
        const auto other = seconds_.find(base + "/" + otherName);
        if (other == seconds_.end() || ours <= 0) continue;
        std::printf("%s: ratio %s/%s = %.3f\n", base.c_str(), ours_.c_str() + 1, otherName.c_str(),
                    other->second / ours);
      }
    }
  }

 private:
  std::string ours_;
  std::vector<std::string> others_;
  std::map<std::string, double> seconds_;
};

// Runs the registered benchmarks with a RatioReporter and prints the ratios: main's body.
inline int RunWithRatios(int argc, char** argv, std::string ours, std::vector<std::string> others) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ours), std::move(others));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

// Registers "<prefix><case>/ours" and "<prefix><case>/<peer>" for every case (each with a
// `name`), then runs them as RunWithRatios does: main's body for a bench of one peer.
template <typename Case, typename Container>
int RunPairsWithRatios(int argc, char** argv, const char* prefix, const Container& cases,
                       void (*ours)(benchmark::State&, const Case*), const std::string& peer,
                       void (*theirs)(benchmark::State&, const Case*)) {
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((prefix + c.name + "/ours").c_str(), ours, &c);
    benchmark::RegisterBenchmark((prefix + c.name + "/" + peer).c_str(), theirs, &c);
  }
  return RunWithRatios(argc, argv, "ours", {peer});
}

}  // namespace pdfcodecs_bench

#endif
