// LZWDecode and LZWEncode: strips libtiff writes and reads, lengths and start positions,
// stream and allocation failures.
#include <gtest/gtest.h>

#include "filters/filter_harness.h"
#include "lzw/lzw_harness.h"
#include "lzw/lzw_pump_codec.h"
#include "lzw/lzw_reference.h"
#include "lzw/tiff_peer.h"
#include "pdfcodecs/lzw.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

struct Sample {
  const char* name;
  Bytes data;
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    s.push_back({"text", TextLikeData(150000, 4)});
    s.push_back({"image", ImageLikeData(300, 200, 3, 2)});
    s.push_back({"noise", RandomBytes(70000, 6)});
    s.push_back({"runs", Bytes(50000, 'x')});
    s.push_back({"one byte", Bytes{42}});
    return s;
  }();
  return samples;
}

FilterRun Decode(const Bytes& lzw, int32_t early = 1, int64_t start = 0, int64_t length = -1) {
  DSizedMemoryBlock in, out;
  Fill(in, lzw);
  const int32_t code = LZWDecode(&out, &in, start, length, early);
  return {code, Contents(out)};
}

FilterRun Encode(const Bytes& data, int32_t length, int64_t start = 0) {
  DSizedMemoryBlock in, out;
  Fill(in, data);
  const int32_t code = LZWEncode(&out, &in, length, start);
  return {code, Contents(out)};
}

TEST(LzwFilters, DecodeWhatLibtiffWrites) {
  for (const Sample& s : Samples()) {
    const Bytes strip = TiffLzwEncode(s.data);
    ASSERT_FALSE(strip.empty()) << s.name;
    const FilterRun run = Decode(strip);
    EXPECT_EQ(kOk, run.code) << s.name;
    EXPECT_EQ(s.data, run.out) << s.name;
  }
}

TEST(LzwFilters, LibtiffReadsWhatLzwEncodeWrites) {
  for (const Sample& s : Samples()) {
    const FilterRun enc = Encode(s.data, static_cast<int32_t>(s.data.size()));
    ASSERT_EQ(kOk, enc.code) << s.name;
    Bytes back;
    EXPECT_TRUE(TiffLzwDecode(enc.out, s.data.size(), &back)) << s.name;
    EXPECT_EQ(s.data, back) << s.name;
  }
  // Random data of every length ends the codes at every table size of the first widths.
  const Bytes noise = RandomBytes(2100, 8);
  for (size_t n = 1; n <= noise.size(); n += 1) {
    const Bytes in(noise.begin(), noise.begin() + n);
    Bytes back;
    ASSERT_TRUE(TiffLzwDecode(Encode(in, static_cast<int32_t>(n)).out, n, &back)) << n;
    ASSERT_EQ(in, back) << n;
  }
}

TEST(LzwFilters, OldStyleStripsDecodeAsLibtiffReadsThem) {
  for (const Sample& s : Samples()) {
    const Bytes lsb = ReferenceLzw(s.data, BitOrder::kLsbFirst, 0);
    Bytes peer;
    ASSERT_TRUE(TiffLzwDecode(lsb, s.data.size(), &peer)) << s.name;
    ASSERT_EQ(s.data, peer) << s.name;  // the fixture is what libtiff takes it for
    EXPECT_EQ(s.data, Decode(lsb, 1).out) << s.name;
  }
}

TEST(LzwFilters, LengthAndStart) {
  const Bytes text = TextLikeData(40000, 7);
  Bytes lzw = Encode(text, 0).out;  // 0: the whole stream
  ASSERT_EQ(text, Decode(lzw).out);
  Bytes placed = ToBytes("junk");
  placed.insert(placed.end(), lzw.begin(), lzw.end());
  EXPECT_EQ(text, Decode(placed, 1, 4).out) << "-1 from a start: the rest of the stream";
  EXPECT_EQ(text, Decode(placed, 1, 4, static_cast<int64_t>(lzw.size())).out);

  const Bytes cut(lzw.begin(), lzw.begin() + lzw.size() / 2);
  const FilterRun half = Decode(cut);
  EXPECT_EQ(kOk, half.code) << "no end code is no error";
  ASSERT_GT(half.out.size(), 1000u);
  EXPECT_EQ(Bytes(text.begin(), text.begin() + half.out.size()), half.out);

  EXPECT_EQ(kErrArgument, Decode(lzw, 1, 0, -2).code);
  EXPECT_EQ(kErrArgument, Encode(text, -1).code);
  const Bytes tail = Encode(placed, 0, 4).out;  // the rest after the start
  EXPECT_EQ(lzw, Decode(tail).out);
}

TEST(LzwFilters, EmptyInput) {
  const FilterRun enc = Encode({}, 0);
  EXPECT_EQ(kOk, enc.code);
  EXPECT_EQ((Bytes{0x80, 0x40, 0x40}), enc.out);  // 256, 257 and 0 in 9 bits each
  const FilterRun dec = Decode(enc.out);
  EXPECT_EQ(kOk, dec.code);
  EXPECT_TRUE(dec.out.empty());
  EXPECT_EQ(kOk, Decode({}).code);
  EXPECT_EQ(kOk, Decode({0x80}).code);
}

TEST(LzwFilters, RoundTripsFromAnyStart) {
  ExpectRoundTrips(LzwEncode, LzwDecodeEarly);
}

TEST(LzwFilters, StreamFailuresStopAtOnce) {
  const Bytes text = TextLikeData(100000, 9);
  const Bytes lzw = Encode(text, 0).out;
  ExpectStreamFailuresStop(LzwDecodeEarly, lzw);
  ExpectStreamFailuresStop(LzwEncode, text);
  ExpectShortInputEndOfData(LzwDecodeEarly, lzw);
  ExpectShortInputEndOfData(LzwEncode, text);
}

// With n = 0, 1, ... allocations allowed the filters fail with 0x820403e8, write nothing
// and free all they took, until they have what they need.
TEST(LzwFilters, AllocationFailuresAreFacilityFour) {
  const Bytes text = TextLikeData(30000, 10);
  const Bytes lzw = Encode(text, 0).out;
  ASSERT_EQ(kOk, RunFilter(LzwDecodeEarly, lzw).code);
  ASSERT_EQ(kOk, RunFilter(LzwEncode, text).code);
  // The output has its room beforehand, so every failure is the filter's own.
  const FilterSweep ownCode{kErrNoMemoryF4, true, FilterSweep::Left::kNothing};
  ExpectAllocFailuresClean(LzwDecodeEarly, lzw, ownCode);
  ExpectAllocFailuresClean(LzwEncode, text, ownCode);
}

// A decoding control whose reader gets no byte: the pump sees a result it does not expect.
class DryDecodeCodec : public LzwDecodeCodec {
 public:
  DryDecodeCodec() : LzwDecodeCodec(1) { control_.FinishCompress(); }
};

TEST(LzwFilters, AnUnexpectedControlResultIsFacilityFourUnfinished) {
  DryDecodeCodec codec;
  DSizedMemoryBlock in, out;
  Fill(in, Pack9({256, 'A', 257}));
  EXPECT_EQ(kErrCodecUnfinished, RunChunkPump(codec, &out, &in, in.GetSize(), 0, LzwPumpConfig()));
  EXPECT_EQ(0, out.GetSize());
}

}  // namespace
