// The fast loops against the paths they stand in for. Input pieces shorter than one 64-bit
// word keep every code on the byte-at-a-time readers, so whole buffers against small pieces
// compares the two, on data that reaches every rule the fast loops hand back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filters/filter_harness.h"
#include "lzw/lzw_fast_decode.h"
#include "lzw/lzw_harness.h"
#include "lzw/lzw_internals.h"
#include "lzw/lzw_reference.h"
#include "pdfcodecs/lzw.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

using Streams = std::vector<std::pair<std::string, Bytes>>;

// Codes at the width a decoder with early change `early` reads them, after a clear code:
// table codes up to the next one (`wild`: any value the width holds, 256 and 257 too).
Bytes CodesAfterClear(uint32_t count, uint32_t early, bool wild, uint32_t seed,
                      BitOrder order = BitOrder::kMsbFirst) {
  std::mt19937 rng(seed);
  CodePacker p(order);
  uint32_t next = kLzwFirstTableCode;
  p.Put(kLzwClearCode, kLzwMinWidth);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = next + early;
    const uint32_t width = n < 512 ? 9 : n < 1024 ? 10 : n < 2048 ? 11 : 12;
    uint32_t code = wild ? rng() % (1u << width) : i == 0 ? rng() % 256 : rng() % (next + 1);
    if (!wild && (code == kLzwClearCode || code == kLzwEndCode)) code = 'A';
    p.Put(code, width);
    if (i > 0 && next < 4096) ++next;
  }
  p.Put(kLzwEndCode, 12);
  return p.Finish();
}

Bytes Flipped(Bytes b, uint32_t flips, uint32_t seed) {
  std::mt19937 rng(seed);
  for (uint32_t i = 0; i < flips; ++i) b[rng() % b.size()] ^= static_cast<uint8_t>(1u << rng() % 8);
  return b;
}

const Streams& Hostile() {
  static const Streams streams = [] {
    Streams s;
    const Bytes text = TextLikeData(40000, 21), image = ImageLikeData(120, 80, 3, 22);
    for (BitOrder order : {BitOrder::kMsbFirst, BitOrder::kLsbFirst}) {
      for (uint32_t early : {0u, 1u}) {
        const std::string tag =
            std::string(order == BitOrder::kMsbFirst ? "msb" : "lsb") + std::to_string(early);
        const Bytes lzw = ReferenceLzw(text, order, early);
        s.push_back({"text/" + tag, lzw});
        s.push_back({"image/" + tag, ReferenceLzw(image, order, early)});
        s.push_back({"flipped/" + tag, Flipped(lzw, 12, early + 3)});
        // A table never cleared: one decoder overwrites its last entry, the other stops.
        s.push_back({"full/" + tag, CodesAfterClear(9000, early, false, early + 7, order)});
      }
    }
    // Codes above the next one, clear and end codes anywhere; a stream that goes wrong in
    // one table and right again after the clear code.
    for (uint32_t seed = 0; seed < 4; ++seed)
      s.push_back({"wild/" + std::to_string(seed), CodesAfterClear(6000, seed & 1, true, seed)});
    Bytes mixed = Pack9({256, 'A', 300, 'B', 258, 256});
    const Bytes good = ReferenceLzw(text, BitOrder::kMsbFirst, 1);
    mixed.insert(mixed.end(), good.begin(), good.end());
    s.push_back({"wrong-then-right", mixed});
    s.push_back({"noise", RandomBytes(30000, 23)});
    return s;
  }();
  return streams;
}

TEST(LzwFastPaths, LzwControlDecodesAlikeInWholeBuffersAndSmallPieces) {
  for (const auto& [name, lzw] : Hostile()) {
    for (int32_t early : {1, 0, -1000, 600}) {
      const CodecRun whole = ControlDecode(lzw, lzw.size(), 1 << 16, early);
      for (const auto& [in, out] : {std::pair<size_t, size_t>{7, 1}, {1, 4099}, {3, 9}}) {
        const CodecRun pieces = ControlDecode(lzw, in, out, early);
        EXPECT_EQ(whole.code, pieces.code) << name << " early " << early << " in " << in;
        EXPECT_EQ(whole.out, pieces.out) << name << " early " << early << " in " << in;
      }
      // Output buffers that fill within strings, with the fast loop running between them.
      EXPECT_EQ(whole.out, ControlDecode(lzw, 5000, 13, early).out) << name << " early " << early;
    }
  }
}

TEST(LzwFastPaths, LzwDecoderDecodesAlikeInWholeBuffersAndSmallPiecesWithOrWithoutHelp) {
  const int64_t live = MKLiveAllocations();
  for (const auto& [name, lzw] : Hostile()) {
    for (uint32_t early : {0u, 1u}) {
      const CodecRun whole = ClassDecode(lzw, lzw.size(), 1 << 16, early);
      for (const auto& [in, out] : {std::pair<size_t, size_t>{7, 1}, {1, 4099}, {5000, 13}}) {
        const CodecRun pieces = ClassDecode(lzw, in, out, early);
        EXPECT_EQ(whole.code, pieces.code) << name << " early " << early << " in " << in;
        EXPECT_EQ(whole.out, pieces.out) << name << " early " << early << " in " << in;
      }
      // The table alone: the memory beside it is refused.
      LZW_Decoder bare;
      MKSetAllocLimit(1);
      const int32_t started = bare.StartDecompress(early);
      MKSetAllocLimit(-1);
      ASSERT_EQ(kOk, started);
      const CodecRun plain = DriveClass(
          bare, lzw, lzw.size(), 1 << 16, [&] { return bare.Decompress(); },
          [] { return kWarnLzwInputUsed; });
      EXPECT_EQ(whole.code, plain.code) << name << " early " << early;
      EXPECT_EQ(whole.out, plain.out) << name << " early " << early;
    }
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

// Decoders whose clock of string positions is about to start again.
class LateControl : public LZWControl {
 public:
  LateControl() { static_cast<LzwTableBlock*>(table)->clock = kLzwClockRestart - 300; }
};
class LateDecoder : public LZW_Decoder {
 public:
  void Start(uint32_t clock) {
    StartDecompress(1);
    accel->clock = clock;
  }
};

TEST(LzwFastPaths, StringPositionsStartAgainWithoutChangingTheOutput) {
  const Bytes text = TextLikeData(30000, 24);
  const Bytes lzw = ReferenceLzw(text, BitOrder::kMsbFirst, 1);
  LateControl c;
  c.StartDecompress(1);
  Bytes out(text.size() + 16);
  c.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
  int32_t r = kLzwNeedInput;
  for (size_t pos = 0; pos < lzw.size() && r == kLzwNeedInput; pos += 100) {
    Bytes piece(lzw.begin() + pos, lzw.begin() + std::min(pos + 100, lzw.size()));
    c.SetInBuffer(piece.data(), static_cast<uint32_t>(piece.size()));
    r = c.Decompress();
  }
  EXPECT_EQ(kLzwDecodeEnd, r);
  EXPECT_EQ(text, Bytes(out.begin(), out.begin() + c.GetAvailOut()));

  // Midway through a stream, and where the clock would otherwise wrap.
  for (uint32_t clock : {kLzwClockRestart - 300, 0xFFFFFF00u}) {
    LateDecoder d;
    d.Start(clock);
    EXPECT_EQ(text, DriveClass(
                        d, lzw, 100, 1 << 16, [&] { return d.Decompress(); },
                        [] { return kWarnLzwInputUsed; })
                        .out)
        << clock;
  }
}

TEST(LzwFastPaths, RestartedEncodersKeepNothingOfTheLastStream) {
  const Bytes first = ImageLikeData(200, 60, 3, 25), second = TextLikeData(50000, 26);
  const Bytes fresh = ClassEncode(second, 4096, 4096).out;
  // Stopped in the middle of a table; then a whole stream more, then a copy of it.
  LZW_Encoder e;
  e.StartCompress(1);
  Bytes area(first.size() * 2);
  e.SetInBuffer(first.data(), static_cast<uint32_t>(first.size()));
  e.SetOutBuffer(area.data(), static_cast<uint32_t>(area.size()));
  ASSERT_EQ(kWarnLzwInputUsed, e.Compress());
  e.StartCompress(1);
  EXPECT_EQ(fresh, DriveClass(
                       e, second, 4096, 4096, [&] { return e.Compress(); },
                       [&] { return e.FinishCompress(); })
                       .out);
  LZW_Encoder copy(e);
  copy.StartCompress(1);
  EXPECT_EQ(fresh, DriveClass(
                       copy, second, 4096, 4096, [&] { return copy.Compress(); },
                       [&] { return copy.FinishCompress(); })
                       .out);

  // One LZWControl encoding, decoding, encoding again.
  const Bytes once = ControlEncode(second, 999, 1 << 16).out;
  LZWControl c;
  Bytes out(first.size() * 2);
  c.StartCompress();
  c.SetInBuffer(const_cast<uint8_t*>(first.data()), static_cast<uint32_t>(first.size()));
  c.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
  ASSERT_EQ(kLzwNeedInput, c.Compress());
  c.StartDecompress(1);
  c.SetInBuffer(const_cast<uint8_t*>(once.data()), static_cast<uint32_t>(once.size()));
  c.SetOutBuffer(out.data(), 1000);
  ASSERT_EQ(kLzwOutputFull, c.Decompress());
  c.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
  c.StartCompress();
  Bytes again;
  c.SetInBuffer(const_cast<uint8_t*>(second.data()), static_cast<uint32_t>(second.size()));
  int32_t r = c.Compress();
  for (; r == kLzwOutputFull || r == kLzwNeedInput || r == kLzwEncodeEndPending; r = c.Compress()) {
    again.insert(again.end(), out.begin(), out.begin() + c.GetAvailOut());
    c.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
    if (r == kLzwNeedInput) c.FinishCompress();
  }
  EXPECT_EQ(kLzwEncodeEnd, r);
  again.insert(again.end(), out.begin(), out.begin() + c.GetAvailOut());
  EXPECT_EQ(once, again);
}

}  // namespace
