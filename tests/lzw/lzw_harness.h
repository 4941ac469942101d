// Running the LZW codecs over memory with chosen chunking, shared by the LZW tests.
#ifndef PDFC_TESTS_LZW_LZW_HARNESS_H
#define PDFC_TESTS_LZW_LZW_HARNESS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pdfcodecs/lzw.h"
#include "support/streams.h"

namespace pdfcodecs_test {

// The filter functions in the shape of the shared filter harness.
inline int32_t LzwDecodeEarly(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                              int64_t start) {
  return pdfcodecs::LZWDecode(out, in, start, length, 1);
}
inline int32_t LzwDecodeLate(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                             int64_t start) {
  return pdfcodecs::LZWDecode(out, in, start, length, 0);
}
inline int32_t LzwEncode(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length, int64_t start) {
  return pdfcodecs::LZWEncode(out, in, length, start);
}

struct CodecRun {
  int32_t code = 0;  // the last result
  Bytes out;
};

// Output buffers of `outChunk` bytes, drained whenever the codec reports them full.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(size_t chunk) : area_(std::max<size_t>(chunk, 1)) {}
  uint8_t* data() { return area_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(area_.size()); }
  void Take(uint32_t used, Bytes* out) {
    out->insert(out->end(), area_.begin(), area_.begin() + used);
  }

 private:
  Bytes area_;
};

// An LZWControl decoding `in` in input pieces of `inChunk` and output buffers of `outChunk`;
// a failing start is the run's result.
inline CodecRun ControlDecode(pdfcodecs::LZWControl& c, const Bytes& in, size_t inChunk,
                              size_t outChunk, int32_t earlyChange = 1) {
  CodecRun run;
  ChunkedOutput area(outChunk);
  Bytes piece;
  size_t pos = 0;
  auto feed = [&] {
    const size_t n = std::min(inChunk, in.size() - pos);
    piece.assign(in.begin() + pos, in.begin() + pos + n);
    piece.push_back(0);  // never a null buffer, even for an empty piece
    pos += n;
    c.SetInBuffer(piece.data(), static_cast<uint32_t>(n));
  };
  run.code = c.StartDecompress(earlyChange);
  if (run.code != pdfcodecs::kOk) return run;
  feed();
  c.SetOutBuffer(area.data(), area.size());
  for (;;) {
    run.code = c.Decompress();
    if (run.code == pdfcodecs::kLzwNeedInput && pos < in.size()) {
      feed();
      continue;
    }
    area.Take(c.GetAvailOut(), &run.out);
    if (run.code != pdfcodecs::kLzwOutputFull) return run;
    c.SetOutBuffer(area.data(), area.size());
  }
}

inline CodecRun ControlDecode(const Bytes& in, size_t inChunk, size_t outChunk,
                              int32_t earlyChange = 1) {
  pdfcodecs::LZWControl c;
  return ControlDecode(c, in, inChunk, outChunk, earlyChange);
}

// An LZWControl encoding `in` the same way.
inline CodecRun ControlEncode(pdfcodecs::LZWControl& c, const Bytes& in, size_t inChunk,
                              size_t outChunk) {
  CodecRun run;
  ChunkedOutput area(outChunk);
  Bytes piece;
  size_t pos = 0;
  c.SetOutBuffer(area.data(), area.size());
  run.code = c.StartCompress();
  if (run.code != pdfcodecs::kOk) return run;
  piece.assign(1, 0);
  c.SetInBuffer(piece.data(), 0);
  for (;;) {
    run.code = c.Compress();
    if (run.code == pdfcodecs::kLzwNeedInput) {
      const size_t n = std::min(inChunk, in.size() - pos);
      piece.assign(in.begin() + pos, in.begin() + pos + n);
      piece.push_back(0);
      pos += n;
      c.SetInBuffer(piece.data(), static_cast<uint32_t>(n));
      if (n == 0) c.FinishCompress();
      continue;
    }
    if (run.code == pdfcodecs::kLzwOutputFull || run.code == pdfcodecs::kLzwEncodeEndPending) {
      area.Take(c.GetAvailOut(), &run.out);
      c.SetOutBuffer(area.data(), area.size());
      continue;
    }
    area.Take(c.GetAvailOut(), &run.out);
    return run;
  }
}

inline CodecRun ControlEncode(const Bytes& in, size_t inChunk, size_t outChunk) {
  pdfcodecs::LZWControl c;
  return ControlEncode(c, in, inChunk, outChunk);
}

// LZW_Decoder or LZW_Encoder run until done: input in pieces of `inChunk`, output buffers
// of `outChunk`; `finish` is called once the input is used up (encoders) and its result
// taken as the codec's.
template <class Codec, class Step, class Finish>
CodecRun DriveClass(Codec& codec, const Bytes& in, size_t inChunk, size_t outChunk, Step step,
                    Finish finish) {
  CodecRun run;
  ChunkedOutput area(outChunk);
  size_t pos = 0;
  bool finished = false;
  auto feed = [&] {
    const size_t n = std::min(inChunk, in.size() - pos);
    codec.SetInBuffer(in.data() + pos, static_cast<uint32_t>(n));
    pos += n;
  };
  feed();
  codec.SetOutBuffer(area.data(), area.size());
  run.code = step();
  for (int guard = 0; guard < 100000000; ++guard) {
    if (run.code == pdfcodecs::kWarnLzwOutputFull) {
      area.Take(codec.GetUsedOut(), &run.out);
      codec.SetOutBuffer(area.data(), area.size());
      run.code = finished ? finish() : step();
    } else if (run.code == pdfcodecs::kWarnLzwInputUsed && pos < in.size()) {
      feed();
      run.code = step();
    } else if (run.code == pdfcodecs::kWarnLzwInputUsed && !finished) {
      finished = true;
      run.code = finish();
      if (run.code == pdfcodecs::kWarnLzwInputUsed) break;  // a decoder without an end code
    } else {
      break;
    }
  }
  area.Take(codec.GetUsedOut(), &run.out);
  return run;
}

inline CodecRun ClassDecode(const Bytes& in, size_t inChunk, size_t outChunk,
                            uint32_t earlyChange = 1) {
  pdfcodecs::LZW_Decoder d;
  d.StartDecompress(earlyChange);
  return DriveClass(
      d, in, inChunk, outChunk, [&] { return d.Decompress(); },
      [&] { return pdfcodecs::kWarnLzwInputUsed; });
}

inline CodecRun ClassEncode(const Bytes& in, size_t inChunk, size_t outChunk,
                            uint32_t earlyChange = 1) {
  pdfcodecs::LZW_Encoder e;
  e.StartCompress(earlyChange);
  return DriveClass(
      e, in, inChunk, outChunk, [&] { return e.Compress(); }, [&] { return e.FinishCompress(); });
}

inline uint32_t UsedOut(const pdfcodecs::LZWControl& c) {
  return c.GetAvailOut();
}
inline uint32_t UsedOut(const pdfcodecs::LZWBuffers& c) {
  return c.GetUsedOut();
}

// Runs a codec on from where it stopped through 100-byte output areas: `next(codec, last)`
// makes its next call from the last result, and the run goes on while `more(result)`.
template <class Codec, class Next, class More>
CodecRun GoOn(Codec& codec, int32_t last, Next next, More more) {
  CodecRun run;
  run.code = last;
  uint8_t area[100];
  do {
    codec.SetOutBuffer(area, sizeof area);
    run.code = next(codec, run.code);
    run.out.insert(run.out.end(), area, area + UsedOut(codec));
  } while (more(run.code));
  return run;
}

// Runs a started codec into an output area of `stop` bytes, which it must fill (result
// `full`); then copies of it, one constructed and one assigned over `used`, go on as the
// original does (run first, so a shared table would show). Returns the original's output.
template <class Codec, class Next, class More>
Bytes ExpectCopiesGoOnAlike(Codec& original, Codec& used, size_t stop, int32_t full, Next next,
                            More more) {
  Bytes out(stop);
  original.SetOutBuffer(out.data(), static_cast<uint32_t>(stop));
  EXPECT_EQ(full, next(original, full));
  Codec constructed(original);
  used = original;
  const CodecRun run = GoOn(original, full, next, more);
  for (Codec* copy : {&constructed, &used}) {
    const CodecRun copied = GoOn(*copy, full, next, more);
    EXPECT_EQ(run.code, copied.code);
    EXPECT_EQ(run.out, copied.out);
  }
  out.insert(out.end(), run.out.begin(), run.out.end());
  return out;
}

}  // namespace pdfcodecs_test

#endif
