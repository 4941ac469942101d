// InflateBuff and DeflateBuff beside zlib driven directly with the same 16 KiB areas, on
// text-like and image-like data at level 6. Prints our throughput over zlib's per case.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/sample_data.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;

// Compresses two samples of about 4 MiB with zlib, then times inflating and deflating them with
// our functions and with zlib. The zlib side goes through DriveZlib, which feeds input and
// collects output in areas of this size, while our side works on memory streams that are rewound
// before each run. Samples() builds the data once and the benchmarks hold pointers into its
// vector, which must stay unchanged. Speeds are counted in raw bytes in both directions.
constexpr size_t kArea = 16384;
// Shared by Pack and both deflate benchmarks, so that both sides are asked for the same effort.
constexpr int kLevel = 6;

struct Sample {
  const char* name;
  Bytes raw;
  Bytes packed;
};

// compressBound gives the worst-case size, so the buffer cannot be too small. compress2 takes
// `size` as the capacity and replaces it with the length written, to which the result is then cut.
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
    // 1024 * 1366 * 3 = 4,196,352 bytes, close to the 4,194,304 of the text sample.
    s.push_back({"image", pdfcodecs_test::ImageLikeData(1024, 1366, 3, 1), {}});
    for (Sample& x : s) x.packed = Pack(x.raw);
    return s;
  }();
  return samples;
}

// zlib with 16 KiB input and output areas, the output appended to `out` as a stream
// would take it. `call(last)` runs zlib once; `last` is set once all input is given.
template <class Call>
size_t DriveZlib(z_stream& z, const Bytes& input, uint8_t* out, Call call) {
  uint8_t area[kArea];
  size_t pos = 0, written = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    // New input is handed over only when zlib has used up the last piece. 40,000 bytes go in as
    // 16384, 16384 and 7232.
    if (z.avail_in == 0 && pos < input.size()) {
      const size_t n = input.size() - pos < kArea ? input.size() - pos : kArea;
      z.next_in = const_cast<uint8_t*>(input.data() + pos);
      z.avail_in = static_cast<uInt>(n);
      pos += n;
    }
    // Each call gets an empty area, and what zlib left unused tells how much it wrote: with
    // avail_out at 384, 16,000 bytes are copied.
    z.next_out = area;
    z.avail_out = kArea;
    // True from the call that receives the last piece and on each call after it. deflate needs
    // that, as Z_FINISH must be repeated until the remaining output has been drained.
    r = call(pos == input.size());
    std::memcpy(out + written, area, kArea - z.avail_out);
    written += kArea - z.avail_out;
  }
  return written;
}

size_t ZlibInflate(const Bytes& packed, uint8_t* out) {
  // Zeroed fields matter: null allocator pointers make zlib use its own, and avail_in = 0 makes
  // DriveZlib load the first piece.
  z_stream z{};
  inflateInit(&z);
  // inflate finds the end in the data itself, so the flag is ignored.
  const size_t n = DriveZlib(z, packed, out, [&](bool) { return inflate(&z, Z_NO_FLUSH); });
  inflateEnd(&z);
  return n;
}

size_t ZlibDeflate(const Bytes& raw, uint8_t* out) {
  z_stream z{};
  // 15 selects a 32 KiB window with the zlib header and trailer; 9 is the highest memory level,
  // where zlib's default is 8.
  deflateInit2(&z, kLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
  const size_t n =
      DriveZlib(z, raw, out, [&](bool last) { return deflate(&z, last ? Z_FINISH : Z_NO_FLUSH); });
  deflateEnd(&z);
  return n;
}

// The streams are set up once; each run rewinds them, so no run pays for growing them.
struct Streams {
  explicit Streams(const Bytes& input, size_t outputSize) {
    in.Create(0, 0);
    in.Write(input.data(), static_cast<int32_t>(input.size()));
    out.Create(0, static_cast<uint32_t>(outputSize));
  }
  // Moves back to the start without resetting the size, so a later run overwrites the bytes of the
  // one before.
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
  // Twice the size of zlib's result, since our output need not be equally long.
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
  // Worst-case compressed size plus one area, because DriveZlib copies into it without growing it.
  Bytes out(compressBound(static_cast<uLong>(s->raw.size())) + kArea);
  for (auto _ : state) benchmark::DoNotOptimize(ZlibDeflate(s->raw, out.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& s : Samples()) {
    const std::string name = s.name;
    benchmark::RegisterBenchmark(("inflate/" + name + "/ours").c_str(), InflateOurs, &s);
    benchmark::RegisterBenchmark(("inflate/" + name + "/zlib").c_str(), InflateZlib, &s);
    benchmark::RegisterBenchmark(("deflate/" + name + "/ours").c_str(), DeflateOurs, &s);
    benchmark::RegisterBenchmark(("deflate/" + name + "/zlib").c_str(), DeflateZlib, &s);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"zlib"});
}
