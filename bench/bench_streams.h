// Memory streams for the filter functions in a benchmark: set up once, the output rewound
// before each run, so no run pays for growing it.
#ifndef PDFC_BENCH_BENCH_STREAMS_H
#define PDFC_BENCH_BENCH_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfcodecs/dsio.h"

namespace pdfcodecs_bench {

struct Streams {
  Streams(const std::vector<uint8_t>& input, size_t outputSize) {
    in.Create(0, 0);
    if (!input.empty()) in.Write(input.data(), static_cast<int32_t>(input.size()));
    out.Create(0, static_cast<uint32_t>(outputSize));
  }
  // An empty output again, its memory kept: each run writes as into a fresh block.
  void Rewind() {
    out.SetSize(0);
    out.Seek(pdfcodecs::kSeekSet, 0);
  }
  pdfcodecs::DSizedMemoryBlock in, out;
};

}  // namespace pdfcodecs_bench

#endif
