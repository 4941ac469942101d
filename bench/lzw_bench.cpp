// LZWDecode, LZWEncode, LZW_Decoder and LZW_Encoder beside libtiff's LZW codec on the same strips
// of text-like and image-like data. Prints our throughput over libtiff's per case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../tests/lzw/tiff_peer.h"
#include "../tests/support/sample_data.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;
using pdfcodecs_test::MemoryTiff;

namespace {

using Bytes = std::vector<uint8_t>;

// Doubles as the slack added to each output buffer: a full area can still be offered at the offset
// where the expected output ends.
constexpr uint32_t kArea = 16384;

struct Sample {
  const char* name;
  Bytes raw;
  Bytes packed;  // as libtiff writes it
};

// Built on the first call and then kept for the whole run. The registered benchmarks hold pointers
// to its elements, so the vector must not grow or be reassigned after that.
std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    s.push_back({"text", pdfcodecs_test::TextLikeData(4 << 20, 1), {}});
    // 1024 x 1366 x 3 is 4,196,352, close to the 4,194,304 bytes of the text sample, so both cases
    // do a similar amount of work.
    s.push_back({"image", pdfcodecs_test::ImageLikeData(1024, 1366, 3, 1), {}});
    for (Sample& x : s) x.packed = pdfcodecs_test::TiffLzwEncode(x.raw);
    return s;
  }();
  return samples;
}

// The streams are set up once; each run rewinds them, so no run pays for growing them.
struct Streams {
  Streams(const Bytes& input, size_t outputSize) {
    in.Create(0, 0);
    in.Write(input.data(), static_cast<int32_t>(input.size()));
    out.Create(0, static_cast<uint32_t>(outputSize));
  }
  // Moves only the output back, so a pass overwrites the bytes of the one before instead of
  // appending to them.
  void Rewind() { out.Seek(kSeekSet, 0); }
  DSizedMemoryBlock in, out;
};

// Counts uncompressed bytes for decoding as well as encoding, so the rates of both directions and
// both codecs share one unit.
void Processed(benchmark::State& state, const Sample* s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s->raw.size()));
}

void DecodeOurs(benchmark::State& state, const Sample* s) {
  Streams io(s->packed, s->raw.size() + kArea);
  for (auto _ : state) {
    io.Rewind();
    if (LZWDecode(&io.out, &io.in, 0, static_cast<int64_t>(s->packed.size()), 1) != kOk)
      state.SkipWithError("LZWDecode failed");
  }
  Processed(state, s);
}

void DecodeLibtiff(benchmark::State& state, const Sample* s) {
  MemoryTiff t;
  // Writing the packed strip and reopening the file happen before the timed loop. If a step fails,
  // the skipped state keeps the loop from being entered.
  if (!t.Create(static_cast<uint32_t>(s->raw.size())) || !t.WriteRaw(s->packed) || !t.Reopen())
    state.SkipWithError("libtiff set-up failed");
  Bytes out(s->raw.size());
  for (auto _ : state)
    if (!t.ReadEncoded(out.data(), out.size())) state.SkipWithError("libtiff decode failed");
  Processed(state, s);
}

// LZW_Decoder with 16 KiB input pieces and output areas, the output appended to `out` as
// a stream would take it.
void DecodeClass(benchmark::State& state, const Sample* s) {
  // A correct decode never moves `written` past the raw size, so the last area of kArea bytes
  // still ends inside `out`.
  Bytes out(s->raw.size() + kArea);
  LZW_Decoder d;
  for (auto _ : state) {
    d.StartDecompress(1);
    size_t pos = 0, written = 0;
    // Starting as if input had run out makes the first pass load a piece before Decompress is ever
    // called.
    int32_t r = kWarnLzwInputUsed;
    d.SetOutBuffer(out.data(), kArea);
    for (;;) {
      if (r == kWarnLzwInputUsed) {
        // The decoder wants more but nothing is left. `r` keeps kWarnLzwInputUsed, so the check
        // after the loop reports a truncated stream as a failure.
        if (pos == s->packed.size()) break;
        // The last piece may be short: 40,000 packed bytes go in as 16,384, 16,384 and 7,232.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kArea, s->packed.size() - pos));
        d.SetInBuffer(s->packed.data() + pos, n);
        pos += n;
      } else if (r == kWarnLzwOutputFull) {
        // The count of the full area has to be added before the next one is set, because the new
        // area's address is computed from `written`.
        written += d.GetUsedOut();
        d.SetOutBuffer(out.data() + written, kArea);
      } else {
        break;
      }
      r = d.Decompress();
    }
    if (r != kWarnLzwFinished) state.SkipWithError("LZW_Decoder failed");
    // The last area is usually only partly filled and never reported as full, so its bytes are
    // added here.
    benchmark::DoNotOptimize(written += d.GetUsedOut());
  }
  Processed(state, s);
}

// LZW_Encoder the same way: 16 KiB input pieces and output areas, then FinishCompress.
void EncodeClass(benchmark::State& state, const Sample* s) {
  // Sized from libtiff's result, with room for our encoder to produce up to twice as much.
  Bytes out(s->packed.size() * 2 + kArea);
  LZW_Encoder e;
  for (auto _ : state) {
    e.StartCompress(1);
    size_t pos = 0, written = 0;
    bool finishing = false;
    // An empty input lets the first Compress call supply the starting value of `r`; the loop then
    // loads data when asked for it.
    e.SetInBuffer(nullptr, 0);
    e.SetOutBuffer(out.data(), kArea);
    int32_t r = e.Compress();
    for (;;) {
      if (r == kWarnLzwInputUsed && pos < s->raw.size()) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kArea, s->raw.size() - pos));
        e.SetInBuffer(s->raw.data() + pos, n);
        pos += n;
        r = e.Compress();
      } else if (r == kWarnLzwInputUsed) {
        // Remembers that the input has ended. If the output fills up while the encoder is
        // flushing, the loop must resume with FinishCompress and not go back to Compress.
        finishing = true;
        r = e.FinishCompress();
      } else if (r == kWarnLzwOutputFull) {
        written += e.GetUsedOut();
        e.SetOutBuffer(out.data() + written, kArea);
        r = finishing ? e.FinishCompress() : e.Compress();
      } else {
        break;
      }
    }
    if (r != kWarnLzwFinished) state.SkipWithError("LZW_Encoder failed");
    benchmark::DoNotOptimize(written += e.GetUsedOut());
  }
  Processed(state, s);
}

void EncodeOurs(benchmark::State& state, const Sample* s) {
  Streams io(s->raw, s->packed.size() * 2 + kArea);
  for (auto _ : state) {
    io.Rewind();
    if (LZWEncode(&io.out, &io.in, static_cast<int32_t>(s->raw.size()), 0) != kOk)
      state.SkipWithError("LZWEncode failed");
  }
  Processed(state, s);
}

// Each pass creates a new in-memory file to write to, so that set-up is part of the measured time.
void EncodeLibtiff(benchmark::State& state, const Sample* s) {
  MemoryTiff t;
  for (auto _ : state)
    if (!t.Create(static_cast<uint32_t>(s->raw.size())) || !t.WriteEncoded(s->raw))
      state.SkipWithError("libtiff encode failed");
  Processed(state, s);
}

}  // namespace

int main(int argc, char** argv) {
  // Iterates by reference because the benchmarks run after this loop, in RunWithRatios, and need
  // addresses that outlive it.
  for (const Sample& s : Samples()) {
    const std::string name = s.name;
    benchmark::RegisterBenchmark(("decode/" + name + "/ours").c_str(), DecodeOurs, &s);
    benchmark::RegisterBenchmark(("decode/" + name + "/libtiff").c_str(), DecodeLibtiff, &s);
    benchmark::RegisterBenchmark(("encode/" + name + "/ours").c_str(), EncodeOurs, &s);
    benchmark::RegisterBenchmark(("encode/" + name + "/libtiff").c_str(), EncodeLibtiff, &s);
    benchmark::RegisterBenchmark(("LZW_Decoder/" + name + "/ours").c_str(), DecodeClass, &s);
    // The libtiff functions are registered again under this prefix because the reporter pairs runs
    // by exact name: "LZW_Decoder/text/ours" needs its own "LZW_Decoder/text/libtiff".
    benchmark::RegisterBenchmark(("LZW_Decoder/" + name + "/libtiff").c_str(), DecodeLibtiff, &s);
    benchmark::RegisterBenchmark(("LZW_Encoder/" + name + "/ours").c_str(), EncodeClass, &s);
    benchmark::RegisterBenchmark(("LZW_Encoder/" + name + "/libtiff").c_str(), EncodeLibtiff, &s);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"libtiff"});
}
