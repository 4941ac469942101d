// The ASCII decoders write one unit per stream write, so the cost of
// DSizedMemoryBlock::Write matters as much as the decoding. This measures the decoders
// over a few MB of text into a memory block and into a sink that only counts, and the
// block's 1- and 4-byte writes beside a std::vector appending the same bytes. There is
// no linkable peer for the ASCII filters; the ratios show what the writes cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;
using Filter = int32_t (*)(DSIO*, DSIO*, int32_t, int64_t);

constexpr size_t kRawBytes = 3 << 20;

Bytes RandomBytes(size_t n) {
  std::mt19937 gen(1);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(gen());
  return b;
}

Bytes Encode(Filter encode, const Bytes& raw) {
  DSizedMemoryBlock in, out;
  in.Create(0, 0);
  in.Write(raw.data(), static_cast<int32_t>(raw.size()));
  encode(&out, &in, static_cast<int32_t>(raw.size()), 0);
  const unsigned char* p = out.GetDataPtr();
  return Bytes(p, p + out.GetSize());
}

const Bytes& HexText() {
  static const Bytes text = Encode(asciihex_encode, RandomBytes(kRawBytes));
  return text;
}
const Bytes& Base85Text() {
  static const Bytes text = Encode(ascii85_encode, RandomBytes(kRawBytes));
  return text;
}

// A stream that takes every write and keeps nothing.
class CountingSink : public DSIO {
 public:
  int64_t GetPosition() override { return written; }
  int64_t GetSize() override { return written; }
  int64_t Seek(int32_t, int64_t offset) override { return written = offset; }
  int64_t Read(void*, int32_t) override { return StreamFailure(kErrUnsupported); }
  int64_t Write(const void*, int32_t len) override {
    written += len;
    return len;
  }
  int64_t written = 0;
};

template <class Sink>
void Decode(benchmark::State& state, Filter decode, const Bytes* text) {
  DSizedMemoryBlock in;
  in.Create(0, 0);
  in.Write(text->data(), static_cast<int32_t>(text->size()));
  Sink out;
  for (auto _ : state) {
    out.Seek(kSeekSet, 0);
    if (Failed(decode(&out, &in, static_cast<int32_t>(text->size()), 0)))
      state.SkipWithError("decoding failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

// `unit`-byte writes of kRawBytes bytes into a block grown once and rewound per run.
void BlockWrites(benchmark::State& state, size_t unit) {
  const Bytes data = RandomBytes(kRawBytes);
  DSizedMemoryBlock out;
  out.Create(0, static_cast<uint32_t>(kRawBytes));
  for (auto _ : state) {
    out.Seek(kSeekSet, 0);
    for (size_t i = 0; i + unit <= data.size(); i += unit)
      out.Write(data.data() + i, static_cast<int32_t>(unit));
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void VectorAppends(benchmark::State& state, size_t unit) {
  const Bytes data = RandomBytes(kRawBytes);
  Bytes out;
  out.reserve(kRawBytes);
  for (auto _ : state) {
    out.clear();
    for (size_t i = 0; i + unit <= data.size(); i += unit)
      out.insert(out.end(), data.data() + i, data.data() + i + unit);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("decode/hex/memoryblock", Decode<DSizedMemoryBlock>, ASCIIHEXDecode,
                               &HexText());
  benchmark::RegisterBenchmark("decode/hex/countingsink", Decode<CountingSink>, ASCIIHEXDecode,
                               &HexText());
  benchmark::RegisterBenchmark("decode/base85/memoryblock", Decode<DSizedMemoryBlock>,
                               ASCII85Decode, &Base85Text());
  benchmark::RegisterBenchmark("decode/base85/countingsink", Decode<CountingSink>, ASCII85Decode,
                               &Base85Text());
  for (size_t unit : {1, 4}) {
    const std::string base = "write/" + std::to_string(unit);
    benchmark::RegisterBenchmark((base + "/memoryblock").c_str(), BlockWrites, unit);
    benchmark::RegisterBenchmark((base + "/vector").c_str(), VectorAppends, unit);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "memoryblock", {"countingsink", "vector"});
}
