// Streams the JFIF decoder must survive: frame headers that change the frame under an output
// area, frames too large to keep, scans naming missing components and tables, restart
// markers out of order, running out of memory, and damaged copies of real files decoded to
// every output form in every chunking.
#include <gtest/gtest.h>

#include "jfif_test_support.h"
#include "jpeg_test_files.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

using namespace jfif_test;

struct Outcome {
  int32_t result = 0;
  Bytes out;
};

// Decodes into a whole-image rectangle (given at the first scan) or into linear chunks of
// `chunk` bytes, the input in pieces of `inChunk` bytes. Stops at the first result that is
// not a request for more input or output room.
Outcome DecodeAll(const Bytes& data, bool linear, size_t inChunk, uint32_t chunk = 64) {
  Outcome run;
  DJFIFDecoder d;
  d.SetFlags(0x0F, linear ? DJFIFDecoder::kDecode : DJFIFDecoder::kDecodeToOutput);
  Bytes piece, area(chunk);
  if (linear) {
    d.InitLinearOutputBuffer();
    d.SetOutputBuffer(area.data(), chunk);
  }
  size_t at = 0;
  for (int guard = 0; guard < 2000000; ++guard) {
    run.result = d.ProcessDecode();
    if (run.result == kNeedInput) {
      if (at >= data.size()) break;
      const size_t n = std::min(inChunk, data.size() - at);
      piece.assign(data.begin() + at, data.begin() + at + n);
      d.SetInputBuffer(piece.data(), static_cast<uint32_t>(n), kJfifNoOffset);
      at += n;
    } else if (run.result == kNeedOutput && linear) {
      run.out.insert(run.out.end(), area.begin(), area.begin() + d.GetLastWritten());
      d.SetOutputBuffer(area.data(), chunk);
    } else if (run.result == kNeedOutput && run.out.empty()) {
      const uint32_t w = d.WidthImage(), h = d.HeightImage(), n = d.GetComponentsCount();
      if (uint64_t{w} * h * n > (uint64_t{1} << 26)) break;
      run.out.assign(size_t{w} * h * n + 1, 0xEE);
      d.SetOutputBuffer(run.out.data(), w * n, 0, 0, w, h);
    } else {
      break;
    }
  }
  if (linear) run.out.insert(run.out.end(), area.begin(), area.begin() + d.GetLastWritten());
  return run;
}

// The segments of `file` up to its first SOS, and from there on.
std::pair<Bytes, Bytes> SplitAtScan(const Bytes& file) {
  for (size_t i = 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA)
      return {Bytes(file.begin(), file.begin() + i), Bytes(file.begin() + i, file.end())};
  return {file, {}};
}

TEST(JfifHostile, ASecondFrameHeaderWithMoreComponentsIsNotWrittenIntoTheFirstRectangle) {
  const Bytes grey = ReadFile(FixturePath("gray8x8.jpg"));
  const auto [head, scan] = SplitAtScan(grey);
  // The rectangle is laid out for one byte a pixel; a three-component SOF follows.
  const Bytes stream = Cat({head, Sof(0xC0, 8, 8, 8, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}), scan});
  DJFIFDecoder d;
  d.SetFlags(0x0F, DJFIFDecoder::kDecodeToOutput);
  Bytes in = stream;
  d.SetInputBuffer(in.data(), static_cast<uint32_t>(in.size()), kJfifNoOffset);
  // Header mode has shown one component; the rectangle is given before the second SOF.
  Bytes out(8 * 8 + 16, 0xEE);
  d.SetOutputBuffer(out.data(), 8, 0, 0, 8, 8);
  EXPECT_EQ(d.GetComponentsCount(), 0u);
  DJFIFDecoder probe;
  probe.SetFlags(0x0F, DJFIFDecoder::kHeaderMode);
  probe.SetInputBuffer(in.data(), static_cast<uint32_t>(in.size()), kJfifNoOffset);
  EXPECT_EQ(probe.ProcessDecode(), kImageComplete);
  EXPECT_EQ(probe.GetComponentsCount(), 1u);  // the header tells the component count
  EXPECT_EQ(d.ProcessDecode(), kErrJpegUnsupported);
  for (size_t i = 64; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
}

TEST(JfifHostile, ASecondFrameHeaderOfAnotherSizeDecodesLinearRowsOfItsOwnSize) {
  const Bytes grey = ReadFile(FixturePath("gray8x8.jpg"));
  const auto [head, scan] = SplitAtScan(grey);
  for (uint16_t w : {uint16_t{1}, uint16_t{8}, uint16_t{300}}) {
    const Bytes stream = Cat({head, Sof(0xC0, 8, 3, w, {1, 0x11, 0}), scan});
    for (size_t inChunk : {size_t{1}, SIZE_MAX}) {
      const Outcome r = DecodeAll(stream, true, inChunk, 5);
      EXPECT_LE(r.out.size(), size_t{w} * 3) << w;
    }
  }
}

// A frame of width 0 (a sequential frame whose scans do not interleave all components, so
// it is kept as coefficients; found by the fuzzer): its rows hold no MCU, and every scan is
// empty instead of counting columns forever.
TEST(JfifHostile, AFrameOfWidthZeroEndsItsScans) {
  const Bytes data = ReadFile(FixturePath("width-zero-frame.jpg"));
  ASSERT_FALSE(data.empty());
  for (bool linear : {true, false})
    for (size_t inChunk : {size_t{1}, data.size()}) {
      const Outcome run = DecodeAll(data, linear, inChunk, 149);
      EXPECT_EQ(run.result, kImageComplete) << linear << " " << inChunk;
      // No pixel: the rectangle's guard byte stays as it was.
      EXPECT_EQ(run.out, linear ? Bytes{} : Bytes{0xEE}) << linear << " " << inChunk;
    }
}

TEST(JfifHostile, FramesTooLargeToKeepFailAsMemoryWould) {
  // A progressive 65535 x 65535 frame of three components would need 24 GiB of coefficients.
  const Bytes stream = Cat({{0xFF, 0xD8},
                            Sof(0xC2, 8, 65535, 65535, {1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}),
                            {0xFF, 0xD9}});
  const Outcome r = DecodeAll(stream, false, SIZE_MAX);
  EXPECT_EQ(r.result, kErrNoMemory);
  // Sequential frames that large need only an MCU row; the scan ends at the EOI marker.
  const Bytes grey = ReadFile(FixturePath("gray8x8.jpg"));
  const auto [head, scan] = SplitAtScan(grey);
  const Bytes big = Cat({head, Sof(0xC0, 8, 65535, 65535, {1, 0x11, 0}), scan});
  const Outcome lin = DecodeAll(big, true, SIZE_MAX, 4096);
  EXPECT_EQ(lin.result, kImageComplete);
  EXPECT_EQ(lin.out.size(), 0u);
}

TEST(JfifHostile, ScansNamingMissingComponentsOrTables) {
  const Bytes color = ReadFile(FixturePath("color17x9_420_rst.jpg"));
  const auto [head, scan] = SplitAtScan(color);
  // SOS of the file: FF DA 00 0C 03 01 00 02 11 03 11 00 3F 00.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"unknown component", 5, 9},    {"missing DC table", 6, 0x30},
               {"missing AC table", 8, 0x1F},  {"all components unknown", 9, 7},
               {"Ns above the list", 4, 0x20}, {"Se beyond 63", 12, 0xFF}};
  for (const Case& c : cases) {
    Bytes s = scan;
    s[c.at] = c.value;
    for (bool linear : {false, true}) {
      const Outcome r = DecodeAll(Cat({head, s}), linear, 1);
      EXPECT_TRUE(r.result == kImageComplete || r.result == kNeedInput || Failed(r.result))
          << c.what;
    }
  }
}

TEST(JfifHostile, RestartMarkersInAnyOrderDecodeTheSame) {
  const Bytes color = ReadFile(FixturePath("color17x9_420_rst.jpg"));
  Bytes shuffled = color;
  for (size_t i = 615; i + 1 < shuffled.size(); ++i)
    if (shuffled[i] == 0xFF && shuffled[i + 1] == 0xD0) shuffled[i + 1] = 0xD6;
  const Outcome a = DecodeAll(color, false, SIZE_MAX);
  const Outcome b = DecodeAll(shuffled, false, 1);
  EXPECT_EQ(a.result, kImageComplete);
  EXPECT_EQ(b.result, kImageComplete);
  EXPECT_EQ(a.out, b.out);
}

TEST(JfifHostile, RunningOutOfMemoryWhileDecodingFailsCleanly) {
  for (const char* f : {"color33x20_prog.jpg", "color17x9_420_rst.jpg"}) {
    const Bytes data = ReadFile(FixturePath(f));
    for (int64_t n = 0; n < 60; ++n) {
      const int64_t live = MKLiveAllocations();
      {
        MKSetAllocLimit(n);
        const Outcome r = DecodeAll(data, n % 2 == 1, SIZE_MAX, 100);
        MKSetAllocLimit(-1);
        EXPECT_TRUE(r.result == kImageComplete || r.result == kErrNoMemory)
            << f << " " << n << " " << std::hex << r.result;
      }
      EXPECT_EQ(MKLiveAllocations(), live) << f << " " << n;
    }
  }
}

TEST(JfifHostile, DamagedFilesInEveryFormAndChunking) {
  std::vector<Bytes> files;
  for (const char* f : {"gray8x8.jpg", "color17x9_420_rst.jpg", "color33x20_prog.jpg",
                        "color17x9_422_opt.jpg", "gray8x8_q16.jpg"})
    files.push_back(ReadFile(FixturePath(f)));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const Bytes& file : files) {
    for (int round = 0; round < 60; ++round) {
      Bytes d = file;
      const uint32_t changes = 1 + next() % 4;
      for (uint32_t i = 0; i < changes; ++i) {
        const size_t at = next() % d.size();
        switch (next() % 4) {
          case 0:
            d[at] = static_cast<uint8_t>(next());
            break;
          case 1:
            d[at] = 0xFF;
            break;
          case 2:
            d.erase(d.begin() + at);
            break;
          default:
            d.insert(d.begin() + at, static_cast<uint8_t>(next()));
            break;
        }
      }
      const bool linear = round % 2 == 1;
      const Outcome whole = DecodeAll(d, linear, SIZE_MAX, 7);
      const Outcome bytes = DecodeAll(d, linear, 1, 7);
      // Damage may stop the decode anywhere, but chunking never changes what comes out.
      EXPECT_EQ(whole.result, bytes.result) << round;
      EXPECT_EQ(whole.out, bytes.out) << round;
    }
  }
}

}  // namespace
}  // namespace pdfcodecs
