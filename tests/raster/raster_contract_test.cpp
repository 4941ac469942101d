// The bitmap decoders and the parameter lists under the shared contract: every allocation
// limit until a call succeeds, a failing seek or read at every call, and input cut at every
// length. Whatever stops a decoding, the rows it finished stay and nothing else is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"
#include "random_bytes.h"
#include "support/alloc_limit.h"
#include "support/filter_contract.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// How a kind of pixel data goes into the frame buffer, and so how a stream that fails or
// ends is answered.
enum class Path {
  kRaw,        // read straight into the rows: the stream's code comes back
  kConverted,  // through a work row: decoding stops quietly with 0
  kRuns,       // run-length data: stops quietly with 0
};

const uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
const uint32_t k888[3] = {0xFF0000, 0xFF00, 0xFF};
const uint32_t kSwapped[3] = {0xFF, 0xFF00, 0xFF0000};

// Run-length data for a 5 x 4 image: runs cut at the row end, literal runs, ends of line, a
// delta over a row and a run above the image.
Bytes Rle8Data() {
  return {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 5, 9, 0, 0, 0, 2, 1, 1, 2, 4, 0, 0, 1, 5, 0, 1};
}
Bytes Rle4Data() {
  return {3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 5, 0x9A, 0, 0, 0, 2, 1, 1, 2, 0x4B, 0, 0, 1, 5, 0, 1};
}
// Literal rows of 40 pixels over more than one 64 KB block.
constexpr uint32_t kLongWidth = 40, kLongHeight = 1600;
Bytes LongRle8Data() {
  XorShift next(5);
  Bytes data;
  for (uint32_t y = 0; y < kLongHeight; ++y) {
    data.insert(data.end(), {0, static_cast<uint8_t>(kLongWidth)});
    for (uint32_t x = 0; x < kLongWidth; ++x) data.push_back(static_cast<uint8_t>(next()));
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  return data;
}

struct Kind {
  const char* name;
  uint32_t bpp, compression;
  const uint32_t* masks;
  uint32_t flags, frameBits;
  bool topFirst;  // rows stored top first (a negative stride)
  Path path;
  int64_t allocations;  // what a decoding needs
  Bytes (*runs)();      // run-length data; null for stored rows
  uint32_t width, height;
};

// clang-format off
const Kind kKinds[] = {
    {"1-bit raw",                  1,  kBmpRgb,       nullptr,  0,          1,  false, Path::kRaw,       0, nullptr,       5, 4},
    {"1-bit expanded",             1,  kBmpRgb,       nullptr,  0xFF000001, 32, false, Path::kConverted, 1, nullptr,       5, 4},
    {"4-bit indices",              4,  kBmpRgb,       nullptr,  0,          8,  false, Path::kConverted, 1, nullptr,       5, 4},
    {"4-bit expanded",             4,  kBmpRgb,       nullptr,  0x80000001, 32, false, Path::kConverted, 1, nullptr,       5, 4},
    {"8-bit raw",                  8,  kBmpRgb,       nullptr,  0,          8,  false, Path::kRaw,       0, nullptr,       5, 4},
    {"8-bit raw, top first",       8,  kBmpRgb,       nullptr,  0,          8,  true,  Path::kRaw,       0, nullptr,       5, 4},
    {"8-bit expanded",             8,  kBmpRgb,       nullptr,  0xFF000001, 32, false, Path::kConverted, 1, nullptr,       5, 4},
    {"8-bit expanded, top first",  8,  kBmpRgb,       nullptr,  0xFF000001, 32, true,  Path::kConverted, 1, nullptr,       5, 4},
    {"16-bit default masks",       16, kBmpRgb,       nullptr,  0,          24, false, Path::kConverted, 2, nullptr,       5, 4},
    {"16-bit 565, wide",           16, kBmpBitFields, k565,     0x40000001, 32, false, Path::kConverted, 2, nullptr,       5, 4},
    {"24-bit raw",                 24, kBmpRgb,       nullptr,  0,          24, false, Path::kRaw,       0, nullptr,       5, 4},
    {"24-bit expanded",            24, kBmpRgb,       nullptr,  0x40000001, 32, false, Path::kConverted, 1, nullptr,       5, 4},
    {"32-bit raw",                 32, kBmpRgb,       nullptr,  0,          32, false, Path::kRaw,       0, nullptr,       5, 4},
    {"32-bit 888 fields are raw",  32, kBmpBitFields, k888,     0,          32, false, Path::kRaw,       0, nullptr,       5, 4},
    {"32-bit swapped fields",      32, kBmpBitFields, kSwapped, 0x20000001, 32, false, Path::kConverted, 2, nullptr,       5, 4},
    {"32-bit fields, top first",   32, kBmpBitFields, kSwapped, 0,          32, true,  Path::kConverted, 2, nullptr,       5, 4},
    {"RLE8",                       8,  kBmpRle8,      nullptr,  0,          8,  false, Path::kRuns,      1, Rle8Data,      5, 4},
    {"RLE8 expanded",              8,  kBmpRle8,      nullptr,  0xFF000001, 32, false, Path::kRuns,      1, Rle8Data,      5, 4},
    {"RLE4",                       4,  kBmpRle4,      nullptr,  0,          8,  false, Path::kRuns,      1, Rle4Data,      5, 4},
    {"RLE4 expanded",              4,  kBmpRle4,      nullptr,  0x30000001, 32, false, Path::kRuns,      1, Rle4Data,      5, 4},
    {"1-bit expanded, 33 wide",    1,  kBmpRgb,       nullptr,  0xFF000001, 32, false, Path::kConverted, 1, nullptr,       33, 3},
    {"8-bit expanded, one row",    8,  kBmpRgb,       nullptr,  0xFF000001, 32, true,  Path::kConverted, 1, nullptr,       5, 1},
    {"16-bit, no width",           16, kBmpRgb,       nullptr,  0,          24, false, Path::kConverted, 2, nullptr,       0, 4},
    {"24-bit raw, no rows",        24, kBmpRgb,       nullptr,  0,          24, true,  Path::kRaw,       0, nullptr,       5, 0},
    {"RLE4, no rows",              4,  kBmpRle4,      nullptr,  0,          8,  false, Path::kRuns,      1, Rle4Data,      5, 0},
    {"RLE8 over 64 KB blocks",     8,  kBmpRle8,      nullptr,  0,          8,  false, Path::kRuns,      1, LongRle8Data,  kLongWidth, kLongHeight},
};
// clang-format on

uint32_t StoredRowBytes(const Kind& k) {
  return (k.bpp * k.width + 7) / 8;
}
int32_t Stride(const Kind& k) {
  if (k.runs) return 0;
  const int32_t padded = static_cast<int32_t>((StoredRowBytes(k) + 3) & ~3u);
  return k.topFirst ? -padded : padded;
}

// The kind's input: its run-length data, or stored rows of noise ending with the last row's
// bytes, so that any shorter stream ends inside a row.
Bytes Input(const Kind& k) {
  if (k.runs) return k.runs();
  XorShift next(k.bpp * 131 + k.flags);
  const size_t stride = static_cast<size_t>(std::abs(Stride(k)));
  Bytes data(k.height ? stride * (k.height - 1) + StoredRowBytes(k) : 0);
  for (uint8_t& b : data) b = static_cast<uint8_t>(next());
  return data;
}

RGBQUAD* Palette() {
  static RGBQUAD palette[256];
  static const bool made = [] {
    XorShift next(3);
    for (RGBQUAD& q : palette) q = {uint8_t(next()), uint8_t(next()), uint8_t(next()), 0};
    return true;
  }();
  (void)made;
  return palette;
}

// A frame buffer counting the rows it hands out.
class WatchedFrame : public DFrameBuffer {
 public:
  unsigned char* LockRow(int32_t row, int32_t mode, DBitsData* bits, int32_t* status) override {
    ++locks;
    return DFrameBuffer::LockRow(row, mode, bits, status);
  }
  int64_t locks = 0;
};

class TickSum : public DCallback {
 public:
  int32_t Tick(int32_t count) override {
    rows += count;
    return 0;
  }
  int64_t rows = 0;
};

struct Decoded {
  int32_t code;
  Bytes pixels;
  int64_t rowsDone;  // the rows progress heard of
  int64_t locks;
};

// BMPDecodeEx of `k` from `in` (at position 0) into a fresh frame buffer; `call` wraps the
// call itself, so a limit applies to it alone.
template <class Call>
Decoded DecodeEx(const Kind& k, DSIO* in, Call call) {
  WatchedFrame frame;
  EXPECT_EQ(kOk, frame.Create(k.width, k.height, k.frameBits));
  TickSum progress;
  const int32_t code = call([&] {
    return BMPDecodeEx(k.bpp, k.width, k.height, in, Stride(k), &frame, k.compression, k.masks,
                       progress, k.flags, Palette());
  });
  Bytes pixels(frame.pixels, frame.pixels + size_t{frame.stride} * frame.height);
  return {code, std::move(pixels), progress.rows, frame.locks};
}

Decoded DecodeEx(const Kind& k, DSIO* in) {
  return DecodeEx(k, in, [](auto decode) { return decode(); });
}

Decoded CleanDecodeEx(const Kind& k) {
  FailingStream in(Input(k));
  const Decoded clean = DecodeEx(k, &in);
  EXPECT_EQ(0, clean.code) << k.name;
  return clean;
}

// A decoding that stopped early: the rows it finished (the bottom ones, as progress heard)
// are the clean rows, the rows above the one it was in are untouched.
void ExpectFinishedRowsKept(const Kind& k, const Decoded& clean, const Decoded& cut) {
  if (k.height == 0) return;
  const size_t rowBytes = clean.pixels.size() / k.height;
  const int64_t done = std::min<int64_t>(cut.rowsDone, k.height);
  for (int64_t y = 0; y < int64_t{k.height}; ++y) {
    const auto row = cut.pixels.begin() + y * rowBytes;
    if (y >= k.height - done) {
      EXPECT_TRUE(std::equal(row, row + rowBytes, clean.pixels.begin() + y * rowBytes))
          << "finished row " << y << " lost";
    } else if (y < k.height - 1 - done) {
      EXPECT_TRUE(std::all_of(row, row + rowBytes, [](uint8_t b) { return b == 0; }))
          << "row " << y << " written after the stop";
    }
  }
}

// Where the `index`-th call of kind `op` comes in a journal; a run failing it made the same
// calls before it.
size_t InjectedAt(const std::vector<StreamEvent>& clean, char op, int64_t index) {
  for (size_t at = 0; at < clean.size(); ++at)
    if (clean[at].op == op && index-- == 0) return at;
  return clean.size();
}

// ---------------------------------------------------------------------------------------
// Allocation limits.

// Each kind fails with -1 until it has its work memory, then decodes as without a limit; a
// failed run has read nothing and touched no row. Raw rows need no memory at all.
TEST(RasterContract, DecodeExUnderEveryAllocationLimit) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const Decoded clean = CleanDecodeEx(k);
    const int64_t needed = SweepAllocations(0, kBmpFailed, [&](const Limited& limited) {
      FailingStream in(Input(k));
      const Decoded got = DecodeEx(k, &in, limited);
      if (got.code == 0) {
        EXPECT_EQ(clean.pixels, got.pixels);
        EXPECT_EQ(clean.rowsDone, got.rowsDone);
      } else {
        EXPECT_EQ(0, in.reads) << "read before the work memory was had";
        EXPECT_EQ(0, got.locks);
        EXPECT_EQ(Bytes(clean.pixels.size(), 0), got.pixels);
      }
      return got.code;
    });
    EXPECT_EQ(k.allocations, needed);
  }
}

// The memory decoder allocates nothing.
TEST(RasterContract, DecodeNeedsNoAllocation) {
  for (const Kind& k : kKinds) {
    if (k.topFirst) continue;
    SCOPED_TRACE(k.name);
    const Bytes in = Input(k);
    const size_t size = BMPOutputRowBytes(k.bpp, k.width) * k.height;
    auto decode = [&](Bytes* out) {
      out->assign(size, 0);
      return BMPDecode(k.bpp, k.width, k.height, in.data(), Stride(k), out->data(), k.compression,
                       k.masks, in.data(), in.size());
    };
    Bytes clean;
    ASSERT_EQ(0, decode(&clean));
    const int64_t needed = SweepAllocations(0, kBmpFailed, [&](const Limited& limited) {
      Bytes out;
      const int32_t code = limited([&] { return decode(&out); });
      EXPECT_EQ(clean, out);
      return code;
    });
    EXPECT_EQ(0, needed);
  }
}

struct Measured {
  int32_t code;
  uint32_t rows = 0xDEAD;
  int32_t complete = -7;
  std::vector<StreamEvent> journal;
};

Measured Measure(const Kind& k, const Bytes& data, FailAt what = FailAt::kNothing,
                 int64_t index = 0, const Limited& limited = Limited(-1)) {
  Measured m;
  FailingStream in(&m.journal, data);
  if (what == FailAt::kRead) in.failReadAt = index;
  m.code = limited(
      [&] { return BMPMeasureRuns(k.bpp, k.compression, k.height, &in, &m.rows, &m.complete); });
  return m;
}

// BMPMeasureRuns needs its one block: without it -1, nothing read and nothing reported.
TEST(RasterContract, MeasureRunsUnderEveryAllocationLimit) {
  for (const Kind& k : kKinds) {
    if (!k.runs) continue;
    SCOPED_TRACE(k.name);
    const Measured clean = Measure(k, k.runs());
    ASSERT_EQ(0, clean.code);
    const int64_t needed = SweepAllocations(0, kBmpFailed, [&](const Limited& limited) {
      const Measured m = Measure(k, k.runs(), FailAt::kNothing, 0, limited);
      if (m.code == 0) {
        EXPECT_EQ(clean.rows, m.rows);
        EXPECT_EQ(clean.complete, m.complete);
      } else {
        EXPECT_TRUE(m.journal.empty());
        EXPECT_EQ(0xDEADu, m.rows);
        EXPECT_EQ(-7, m.complete);
      }
      return m.code;
    });
    EXPECT_EQ(1, needed);
  }
}

// A list with every type, nested groups of both kinds, and types that carry no data.
struct ParameterSample {
  char16_t name[3] = u"ab";
  uint8_t bytes[4] = {1, 2, 3, 4};
  uint16_t u16[2] = {5, 6};
  uint32_t u32[3] = {7, 8, 9};
  uint64_t u64[2] = {10, 11};
  uint32_t ref32 = 12;
  uint64_t ref64 = 13;
  uint64_t u128[4] = {14, 15, 16, 17};
  char16_t x[2] = u"x";
  char16_t yz[3] = u"yz";
  char16_t* strings[3] = {x, nullptr, yz};
  FormatParameterLabel labels[2] = {{1, x}, {2, nullptr}};
  FormatParameter inner[2] = {{20, 3, kParamUInt32, &u32[2], u32, yz},
                              {21, 3, kParamStrings, nullptr, strings, nullptr}};
  FormatParameterGroup groups[2] = {{30, 2, inner}, {31, 0, nullptr}};
  FormatParameterNamedGroup named[1] = {{40, 1, inner, yz}};
  // clang-format off
  FormatParameter params[14] = {
      {1,  4, kParamBytes,        &bytes[1], bytes,   name},
      {2,  3, kParamStrings,      x,         strings, nullptr},
      {3,  2, kParamUInt16,       nullptr,   u16,     name},
      {4,  3, kParamUInt32,       &u32[1],   u32,     nullptr},
      {5,  2, kParamUInt64,       &u64[0],   u64,     nullptr},
      {6,  2, kParamUInt64Ref32,  &ref32,    u64,     nullptr},
      {7,  2, kParamUInt128Ref64, &ref64,    u128,    nullptr},
      {8,  2, kParamLabels,       &labels[1], labels, name},
      {9,  2, kParamGroups,       nullptr,   groups,  nullptr},
      {10, 1, kParamNamedGroups,  nullptr,   named,   name},
      {11, 4, kParamBlob,         nullptr,   bytes,   nullptr},
      {12, 0, 0,                  &ref32,    u32,     name},
      {13, 9, 12,                 &ref32,    u32,     nullptr},
      {14, 0, kParamGroups,       nullptr,   nullptr, nullptr},
  };
  // clang-format on
};

// Measuring and filling take no memory: under no allowance at all the block is the same.
TEST(RasterContract, FillFormatParametersNeedsNoAllocation) {
  ParameterSample sample;
  const uint32_t count = 14;
  const int32_t need = Fill_FormatParameters(nullptr, sample.params, count, 0);
  ASSERT_GT(need, 0);
  // Filled with a mark: a block with groups is shorter than the size measured.
  std::vector<unsigned char> buffer(static_cast<size_t>(need), 0xCD);
  auto* list = reinterpret_cast<FormatParameterList*>(buffer.data());
  ASSERT_EQ(need, Fill_FormatParameters(list, sample.params, count, need));
  const std::vector<unsigned char> clean = buffer;
  const int64_t needed = SweepAllocations(need, kErrNoMemory, [&](const Limited& limited) {
    std::fill(buffer.begin(), buffer.end(), 0xCD);
    const int32_t measured =
        limited([&] { return Fill_FormatParameters(nullptr, sample.params, count, 0); });
    EXPECT_EQ(need, measured);
    const int32_t code =
        limited([&] { return Fill_FormatParameters(list, sample.params, count, need); });
    EXPECT_TRUE(clean == buffer) << "a different block";
    return code;
  });
  EXPECT_EQ(0, needed);
}

// ---------------------------------------------------------------------------------------
// Failing streams.

struct Journaled {
  Decoded decoded;
  std::vector<StreamEvent> journal;
};

Journaled DecodeJournaled(const Kind& k, FailAt what, int64_t index) {
  Journaled run;
  FailingStream in(&run.journal, Input(k));
  if (what == FailAt::kSeek) in.failSeek = index;
  if (what == FailAt::kRead) in.failReadAt = index;
  run.decoded = DecodeEx(k, &in);
  return run;
}

// A failed seek or read at any call ends the decoding at once: raw rows give its code,
// converted rows and runs 0, except the seek to the last of several rows stored top first,
// whose code always comes back. The rows finished before stay.
TEST(RasterContract, DecodeExStopsAtAFailingStreamCall) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const Journaled clean = DecodeJournaled(k, FailAt::kNothing, 0);
    ASSERT_EQ(0, clean.decoded.code);
    for (FailAt what : {FailAt::kSeek, FailAt::kRead}) {
      const char op = what == FailAt::kSeek ? 's' : 'r';
      for (int64_t i : FailureIndices(CountOps(clean.journal, op))) {
        SCOPED_TRACE(std::string(1, op) + " " + std::to_string(i));
        const Journaled run = DecodeJournaled(k, what, i);
        const bool initialSeek = what == FailAt::kSeek && i == 0 && Stride(k) < 0 && k.height > 1;
        const bool reported = k.path == Path::kRaw || initialSeek;
        EXPECT_EQ(reported ? kErrStreamIO : 0, run.decoded.code);
        ASSERT_FALSE(run.journal.empty());
        EXPECT_EQ(InjectedAt(clean.journal, op, i) + 1, run.journal.size())
            << "stream calls after the failure";
        EXPECT_TRUE(run.journal.back().failed);
        ExpectFinishedRowsKept(k, clean.decoded, run.decoded);
      }
    }
  }
}

// A failed read ends the measuring like the end of the stream: 0, not complete, no further
// read, and no more rows than the whole data reaches.
TEST(RasterContract, MeasureRunsStopsAtAFailingRead) {
  for (const Kind& k : kKinds) {
    if (!k.runs) continue;
    SCOPED_TRACE(k.name);
    const Measured clean = Measure(k, k.runs());
    for (int64_t i : FailureIndices(CountOps(clean.journal, 'r'))) {
      const Measured m = Measure(k, k.runs(), FailAt::kRead, i);
      EXPECT_EQ(0, m.code) << "read " << i;
      EXPECT_EQ(0, m.complete) << "read " << i;
      EXPECT_LE(m.rows, clean.rows) << "read " << i;
      EXPECT_TRUE(m.journal.back().failed) << "read " << i << ": reads after the failure";
    }
  }
}

// ---------------------------------------------------------------------------------------
// Short input.

// A stream that ends anywhere before the data does: raw rows report the end of the data,
// the other paths stop quietly; the rows finished stay.
TEST(RasterContract, DecodeExOnInputCutAtEveryLength) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const Decoded clean = CleanDecodeEx(k);
    const Bytes whole = Input(k);
    for (int64_t cut : FailureIndices(static_cast<int64_t>(whole.size()))) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      FailingStream in(Bytes(whole.begin(), whole.begin() + cut));
      const Decoded got = DecodeEx(k, &in);
      EXPECT_EQ(k.path == Path::kRaw ? kErrEndOfData : 0, got.code);
      ExpectFinishedRowsKept(k, clean, got);
    }
  }
}

// Run-length data cut short is never complete and reaches no further than the whole.
TEST(RasterContract, MeasureRunsOnInputCutAtEveryLength) {
  for (const Kind& k : kKinds) {
    if (!k.runs) continue;
    SCOPED_TRACE(k.name);
    const Bytes whole = k.runs();
    const Measured clean = Measure(k, whole);
    ASSERT_EQ(1, clean.complete);
    for (int64_t cut : FailureIndices(static_cast<int64_t>(whole.size()))) {
      const Measured m = Measure(k, Bytes(whole.begin(), whole.begin() + cut));
      EXPECT_EQ(0, m.code) << "cut at " << cut;
      EXPECT_EQ(0, m.complete) << "cut at " << cut;
      EXPECT_LE(m.rows, clean.rows) << "cut at " << cut;
    }
  }
}

}  // namespace
