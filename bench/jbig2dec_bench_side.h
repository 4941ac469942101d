// The jbig2dec side of the JBIG2 decode benchmarks: every embedded stream of a case decoded
// with the case's globals, `pageBytes` of rows a run.
#ifndef PDFC_BENCH_JBIG2DEC_BENCH_SIDE_H
#define PDFC_BENCH_JBIG2DEC_BENCH_SIDE_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "jbig2/jbig2dec_peer.h"

namespace pdfcodecs_bench {

inline void RunJbig2dec(benchmark::State& state,
                        const std::vector<const std::vector<uint8_t>*>& streams,
                        const std::vector<uint8_t>& globals, size_t pageBytes) {
  for (auto _ : state) {
    for (const std::vector<uint8_t>* s : streams) {
      const pdfcodecs_test::PeerPage page = pdfcodecs_test::Jbig2decEmbeddedPage(
          s->data(), s->size(), globals.data(), globals.size());
      if (!page.ok) {
        state.SkipWithError("jbig2dec failed");
        return;
      }
      benchmark::DoNotOptimize(page.rows.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pageBytes));
}

}  // namespace pdfcodecs_bench

#endif
