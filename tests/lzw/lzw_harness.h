// Running the LZW codecs over memory with chosen chunking, shared by the LZW tests.
#ifndef PDFC_TESTS_LZW_LZW_HARNESS_H
#define PDFC_TESTS_LZW_LZW_HARNESS_H

#include <cstdint>
#include <vector>

#include "pdfcodecs/lzw.h"
#include "support/push_driver.h"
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

using CodecRun = PushRun;

// LZWControl as a push codec; its GetAvailOut counts the bytes written.
class ControlCodec {
 public:
  ControlCodec(pdfcodecs::LZWControl& c, bool encoding) : c_(c), encoding_(encoding) {}
  void Input(const uint8_t* bytes, uint32_t n, bool) {
    c_.SetInBuffer(const_cast<uint8_t*>(bytes), n);
  }
  bool End() {
    if (!encoding_) return false;
    static uint8_t none = 0;
    c_.SetInBuffer(&none, 0);
    c_.FinishCompress();
    return true;
  }
  void Output(uint8_t* area, uint32_t n) { c_.SetOutBuffer(area, n); }
  PushStep Step() {
    const int32_t r = encoding_ ? c_.Compress() : c_.Decompress();
    if (r == pdfcodecs::kLzwNeedInput) return {PushWants::kInput, r};
    if (r == pdfcodecs::kLzwOutputFull || r == pdfcodecs::kLzwEncodeEndPending)
      return {PushWants::kOutput, r};
    return {PushWants::kDone, r};
  }
  uint32_t Produced() const { return c_.GetAvailOut(); }

 private:
  pdfcodecs::LZWControl& c_;
  bool encoding_;
};

// An LZWControl decoding `in` in input pieces of `inChunk` and output buffers of `outChunk`;
// a failing start is the run's result.
inline CodecRun ControlDecode(pdfcodecs::LZWControl& c, const Bytes& in, size_t inChunk,
                              size_t outChunk, int32_t earlyChange = 1) {
  const int32_t started = c.StartDecompress(earlyChange);
  if (started != pdfcodecs::kOk) return {started, {}};
  ControlCodec codec(c, false);
  return DrivePush(codec, in, inChunk, outChunk);
}

inline CodecRun ControlDecode(const Bytes& in, size_t inChunk, size_t outChunk,
                              int32_t earlyChange = 1) {
  pdfcodecs::LZWControl c;
  return ControlDecode(c, in, inChunk, outChunk, earlyChange);
}

// An LZWControl encoding `in` the same way.
inline CodecRun ControlEncode(pdfcodecs::LZWControl& c, const Bytes& in, size_t inChunk,
                              size_t outChunk) {
  const int32_t started = c.StartCompress();
  if (started != pdfcodecs::kOk) return {started, {}};
  ControlCodec codec(c, true);
  return DrivePush(codec, in, inChunk, outChunk);
}

inline CodecRun ControlEncode(const Bytes& in, size_t inChunk, size_t outChunk) {
  pdfcodecs::LZWControl c;
  return ControlEncode(c, in, inChunk, outChunk);
}

// LZW_Decoder or LZW_Encoder as a push codec: `step` is its call while input lasts,
// `finish` the call once the input is used up (encoders; decoders answer
// kWarnLzwInputUsed).
template <class Codec, class Call, class Finish>
class ClassCodec {
 public:
  ClassCodec(Codec& codec, Call step, Finish finish)
      : codec_(codec), step_(step), finish_(finish) {}
  void Input(const uint8_t* bytes, uint32_t n, bool) { codec_.SetInBuffer(bytes, n); }
  bool End() { return finished_ = true; }
  void Output(uint8_t* area, uint32_t n) { codec_.SetOutBuffer(area, n); }
  PushStep Step() {
    const int32_t r = finished_ ? finish_() : step_();
    if (r == pdfcodecs::kWarnLzwOutputFull) return {PushWants::kOutput, r};
    if (r == pdfcodecs::kWarnLzwInputUsed) return {PushWants::kInput, r};
    return {PushWants::kDone, r};
  }
  uint32_t Produced() const { return codec_.GetUsedOut(); }

 private:
  Codec& codec_;
  Call step_;
  Finish finish_;
  bool finished_ = false;
};

template <class Codec, class Call, class Finish>
ClassCodec<Codec, Call, Finish> MakeClassCodec(Codec& codec, Call step, Finish finish) {
  return {codec, step, finish};
}

// An LZW_Decoder or LZW_Encoder, started, as a push codec.
inline auto DecoderCodec(pdfcodecs::LZW_Decoder& d) {
  return MakeClassCodec(
      d, [&d] { return d.Decompress(); }, [] { return pdfcodecs::kWarnLzwInputUsed; });
}
inline auto EncoderCodec(pdfcodecs::LZW_Encoder& e) {
  return MakeClassCodec(
      e, [&e] { return e.Compress(); }, [&e] { return e.FinishCompress(); });
}

// LZW_Decoder or LZW_Encoder run until done (a failing start is the run's result): input in pieces of `inChunk`, output buffers
// of `outChunk`; `finish` is called once the input is used up (encoders) and its result
// taken as the codec's.
template <class Codec, class Step, class Finish>
CodecRun DriveClass(Codec& codec, const Bytes& in, size_t inChunk, size_t outChunk, Step step,
                    Finish finish) {
  ClassCodec<Codec, Step, Finish> pushed(codec, step, finish);
  return DrivePush(pushed, in, inChunk, outChunk);
}

inline CodecRun ClassDecode(const Bytes& in, size_t inChunk, size_t outChunk,
                            uint32_t earlyChange = 1) {
  pdfcodecs::LZW_Decoder d;
  const int32_t started = d.StartDecompress(earlyChange);
  if (started != pdfcodecs::kOk) return {started, {}};
  auto codec = DecoderCodec(d);
  return DrivePush(codec, in, inChunk, outChunk);
}

inline CodecRun ClassEncode(const Bytes& in, size_t inChunk, size_t outChunk,
                            uint32_t earlyChange = 1) {
  pdfcodecs::LZW_Encoder e;
  const int32_t started = e.StartCompress(earlyChange);
  if (started != pdfcodecs::kOk) return {started, {}};
  auto codec = EncoderCodec(e);
  return DrivePush(codec, in, inChunk, outChunk);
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
