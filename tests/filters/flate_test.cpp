/*
 * Checks the zlib-format deflate and inflate filters, and the CRC function beside them, against
 * zlib itself. Helpers load bytes into a memory stream, run a filter and return its code together
 * with what it wrote, so that a test can compare both with a reference made by calling zlib
 * directly. Later tests run the codecs with one-byte areas, limit the allocations and fail single
 * stream calls, checking which code comes back and how much output was left behind. Several
 * expected sizes rest on the filters writing in areas of 16384 bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "filters/flate_codec.h"
#include "filters/zlib_peer.h"
#include "pdfcodecs/filters.h"
#include "support/filter_contract.h"
#include "support/sample_data.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Code and output travel together because a damaged stream can give both: a warning code and the
// bytes decoded before the damage.
struct Outcome {
  int32_t code;
  Bytes out;
};

// The length is passed apart from in.size(), so a case can promise more bytes than the stream
// holds, or fewer, or a negative count.
Outcome RunInflate(const Bytes& in, int32_t length, int64_t start = 0) {
  DSizedMemoryBlock src, dst;
  Fill(src, in);
  dst.Create(0, 0);
  const int32_t code = InflateBuff(&dst, &src, length, start);
  return {code, Contents(dst)};
}
Outcome RunInflate(const Bytes& in) {
  return RunInflate(in, static_cast<int32_t>(in.size()));
}

Outcome RunDeflate(const Bytes& in, int32_t level) {
  DSizedMemoryBlock src, dst;
  Fill(src, in);
  dst.Create(0, 0);
  // DeflateBuff takes the level before the length. Both are int32_t, so swapping them would
  // compile and fail only at run time.
  const int32_t code = DeflateBuff(&dst, &src, level, static_cast<int32_t>(in.size()), 0);
  return {code, Contents(dst)};
}

// The pump over a codec with chosen area sizes.
template <class Codec>
Outcome RunPump(Codec& codec, const Bytes& in, size_t inCap, size_t outCap) {
  DSizedMemoryBlock src, dst;
  Fill(src, in);
  dst.Create(0, 0);
  // The run uses the caller's own codec object, and callers here build a fresh one for each run.
  // With both capacities at 1, input and output are handed over a byte at a time.
  PumpConfig config;
  config.inputCapacity = inCap;
  config.outputCapacity = outCap;
  const int32_t code = RunChunkPump(codec, &dst, &src, static_cast<int64_t>(in.size()), 0, config);
  return {code, Contents(dst)};
}

// Everything zlib itself decodes from `packed`, and its last result.
Bytes ZlibInflateAll(const Bytes& packed, int* result) {
  z_stream z{};
  EXPECT_EQ(Z_OK, inflateInit(&z));
  Bytes out;
  uint8_t area[4096];
  z.next_in = const_cast<uint8_t*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  int r;
  do {
    z.next_out = area;
    z.avail_out = sizeof area;
    r = inflate(&z, Z_NO_FLUSH);
    // The bytes are appended before r is looked at, since a call that ends in an error may have
    // decoded some first. Cut input ends the loop too: inflate answers Z_BUF_ERROR once it can
    // make no progress.
    out.insert(out.end(), area, area + (sizeof area - z.avail_out));
  } while (r == Z_OK);
  inflateEnd(&z);
  *result = r;
  return out;
}

// deflate with the filter's settings, all input at once.
Bytes ZlibDeflateLikeFilter(const Bytes& data, int level) {
  z_stream z{};
  // Window bits 15 and memory level 9 have to match the filter's own set-up. Both influence the
  // matches and block boundaries zlib chooses, so other values could give valid but different
  // bytes and break the exact comparison.
  EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY));
  // The single Z_FINISH call below must reach Z_STREAM_END, so the buffer has to hold the whole
  // result from the start; total_out then trims it.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DsCrc32, KnownValues) {
  const unsigned char check[] = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits. The array also holds a
  // terminating zero, which the length of 9 leaves out.
  EXPECT_EQ(0xCBF43926u, DS_crc32(0, check, 9));
  // No bytes leave the running value as it was, while a null pointer gives 0 whatever value was
  // passed in. Feeding the result of the first 4 bytes into a call for the other 5 must equal one
  // call over all 9.
  EXPECT_EQ(0x12345678u, DS_crc32(0x12345678u, check, 0));
  EXPECT_EQ(0u, DS_crc32(0x12345678u, nullptr, 9));
  EXPECT_EQ(0xCBF43926u, DS_crc32(DS_crc32(0, check, 4), check + 4, 5));
}

TEST(InflateBuff, DecodesWhatZlibEncodesAtEveryLevel) {
  const Bytes sizes[] = {TextLikeData(1), TextLikeData(16384, 2), TextLikeData(100000, 3),
                         ImageLikeData(300, 200, 3)};
  for (const Bytes& data : sizes) {
    for (int level = -1; level <= 9; ++level) {
      const Outcome r = RunInflate(ZlibCompress(data, level));
      EXPECT_EQ(kOk, r.code) << data.size() << " level " << level;
      EXPECT_TRUE(r.out == data) << data.size() << " level " << level;
    }
  }
}

TEST(DeflateBuff, WritesWhatZlibInflatesAtEveryLevel) {
  // The lengths sit one below, at and one above the 16384-byte area, at exactly two areas, and at
  // four areas plus 4465 bytes.
  const size_t lengths[] = {1, 16383, 16384, 16385, 32768, 70001};
  const Bytes text = TextLikeData(70001, 7);
  for (size_t length : lengths) {
    const Bytes data(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    for (int level = -1; level <= 9; ++level) {
      const Outcome r = RunDeflate(data, level);
      ASSERT_EQ(kOk, r.code) << length << " level " << level;
      // The same bytes zlib writes given all input at once: chunking changes nothing, but
      // for the stored blocks of level 0, which end where the input chunks end.
      if (level != 0) {
        EXPECT_TRUE(r.out == ZlibDeflateLikeFilter(data, level)) << length << " level " << level;
      }
      // This check covers level 0 as well, where the exact comparison is skipped.
      EXPECT_TRUE(ZlibUncompress(r.out, data.size()) == data) << length << " level " << level;
    }
  }
}

TEST(InflateBuff, EdgeCases) {
  const Bytes text = TextLikeData(40000, 9);
  const Bytes packed = ZlibCompress(text, 6);
  const Bytes hello = ZlibCompress(ToBytes("hello"), 9);
  // A stream asking for a preset dictionary: header 78 BB, dictionary id, then data.
  const Bytes needsDict = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x4B, 0x04, 0x00};
  struct Case {
    const char* what;
    Bytes input;
    int32_t length;
    int64_t start;
    int32_t code;
    Bytes out;
  };
  // Damage met before any output is an error, as with the bad or cut header. Once data has come
  // out it is only a warning: without its 4-byte Adler-32 trailer the stream still yields all of
  // "hello". Asking for one byte more than the stream holds gives kErrEndOfData and no output,
  // even though the compressed data itself is complete.
  const Case cases[] = {
      {"length 0", packed, 0, 0, kErrDamaged, {}},
      {"negative length", packed, -5, 0, kErrDamaged, {}},
      {"trailing bytes ignored", Concat(hello, ToBytes("junk after the end")),
       static_cast<int32_t>(hello.size() + 18), 0, kOk, ToBytes("hello")},
      {"start position", Concat(ToBytes("xyz"), hello), static_cast<int32_t>(hello.size()), 3, kOk,
       ToBytes("hello")},
      {"bad header", ToBytes("not zlib at all"), 15, 0, kErrDamaged, {}},
      {"cut in the header", Bytes(hello.begin(), hello.begin() + 1), 1, 0, kErrDamaged, {}},
      {"trailer missing", Bytes(hello.begin(), hello.end() - 4),
       static_cast<int32_t>(hello.size() - 4), 0, kWarnDamaged, ToBytes("hello")},
      {"preset dictionary", needsDict, static_cast<int32_t>(needsDict.size()), 0, kOk, {}},
      {"more owed than held", hello, static_cast<int32_t>(hello.size() + 1), 0, kErrEndOfData, {}},
  };
  for (const Case& c : cases) {
    const Outcome r = RunInflate(c.input, c.length, c.start);
    EXPECT_EQ(c.code, r.code) << c.what;
    EXPECT_EQ(c.out, r.out) << c.what;
  }
}

TEST(InflateBuff, DamageWritesExactlyWhatZlibDecodesBeforeIt) {
  const Bytes text = Concat(TextLikeData(60000, 11), ImageLikeData(200, 100, 3));
  const Bytes packed = ZlibCompress(text, 6);
  Bytes corrupt = packed;
  // XOR with a nonzero value is sure to change the byte, so both neighbours differ from the packed
  // original.
  corrupt[corrupt.size() / 2] ^= 0x55;
  corrupt[corrupt.size() / 2 + 1] ^= 0xFF;
  // Three kinds of damage: the last third cut off, only the final trailer byte missing, and two
  // changed bytes in the middle.
  const Bytes damaged[] = {Bytes(packed.begin(), packed.begin() + packed.size() * 2 / 3),
                           Bytes(packed.begin(), packed.end() - 1), corrupt};
  for (size_t i = 0; i < sizeof damaged / sizeof damaged[0]; ++i) {
    int zr = 0;
    const Bytes expected = ZlibInflateAll(damaged[i], &zr);
    // Guards the sample itself: if zlib reached the stream end, the input would not be damaged and
    // the comparison would prove nothing.
    ASSERT_NE(Z_STREAM_END, zr) << i;
    // More than one full area must come out before the damage, so the test covers both areas
    // already written and the partly filled one that follows.
    ASSERT_GT(expected.size(), 16384u) << i;
    const Outcome r = RunInflate(damaged[i]);
    EXPECT_EQ(kWarnDamaged, r.code) << i;
    EXPECT_EQ(expected.size(), r.out.size()) << i;
    EXPECT_TRUE(expected == r.out) << i;
  }
}

TEST(DeflateBuff, EdgeCases) {
  const Bytes text = TextLikeData(1000, 13);
  struct Case {
    const char* what;
    int32_t level;
    int32_t length;
    int32_t code;
  };
  // zlib accepts levels -1 to 9, so 10 and -2 are the nearest values outside. The text has 1000
  // bytes, which makes 1001 the smallest length it cannot supply.
  const Case cases[] = {
      {"length 0", 6, 0, kErrDamaged},
      {"negative length", 6, -1, kErrDamaged},
      {"level out of range", 10, 1000, kErrDamaged},
      {"level below -1", -2, 1000, kErrDamaged},
      {"more owed than held", 6, 1001, kErrEndOfData},
  };
  for (const Case& c : cases) {
    DSizedMemoryBlock src, dst;
    Fill(src, text);
    dst.Create(0, 0);
    EXPECT_EQ(c.code, DeflateBuff(&dst, &src, c.level, c.length, 0)) << c.what;
    EXPECT_EQ(0, dst.GetSize()) << c.what;
  }
}

TEST(FlateCodecs, ByteAtATimeGivesTheSameResult) {
  const Bytes text = TextLikeData(40000, 17);
  const Bytes packed = ZlibCompress(text, 6);
  // A complete stream, one cut in half and one with bytes after its end: the code must match the
  // normal run as well as the output.
  const Bytes inputs[] = {packed, Bytes(packed.begin(), packed.begin() + packed.size() / 2),
                          Concat(packed, ToBytes("tail"))};
  for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; ++i) {
    const Outcome whole = RunInflate(inputs[i]);
    InflateCodec codec;
    const Outcome bytewise = RunPump(codec, inputs[i], 1, 1);
    EXPECT_EQ(whole.code, bytewise.code) << i;
    EXPECT_TRUE(whole.out == bytewise.out) << i;
  }
  for (int level : {0, 1, 6, 9}) {
    const Bytes data(text.begin(), text.begin() + 5000);
    DeflateCodec codec(level);
    const Outcome bytewise = RunPump(codec, data, 1, 1);
    EXPECT_EQ(kOk, bytewise.code) << level;
    EXPECT_TRUE(RunDeflate(data, level).out == bytewise.out) << level;
  }
}

// Every failure under an allocation limit says so and frees all it took; only the
// filter's own allocations count, as the output holds room beforehand. What a failed
// inflate wrote is a prefix of the full output; a failed deflate writes nothing.
TEST(FlateBuffs, AllocationFailuresAreReportedAndFreed) {
  const Bytes text = TextLikeData(50000, 19);
  const Bytes packed = ZlibCompress(text, 6);
  // These adapters give both filters the same four parameters, with the level fixed at 6. Inside
  // this test their names hide zlib's own inflate and deflate.
  auto inflate = [](DSIO* out, DSIO* in, int32_t length, int64_t start) {
    return InflateBuff(out, in, length, start);
  };
  auto deflate = [](DSIO* out, DSIO* in, int32_t length, int64_t start) {
    return DeflateBuff(out, in, 6, length, start);
  };
  // The unlimited runs come first to show that both filters succeed on this data, so a failure in
  // the sweeps below comes from the limit.
  const FilterRun inflated = RunFilter(inflate, packed);
  ASSERT_EQ(kOk, inflated.code);
  ASSERT_EQ(text, inflated.out);
  const FilterRun deflated = RunFilter(deflate, text);
  ASSERT_EQ(kOk, deflated.code);
  ASSERT_EQ(RunDeflate(text, 6).out, deflated.out);
  ExpectAllocFailuresClean(inflate, packed, {kErrNoMemory, true, FilterSweep::Left::kPrefix});
  ExpectAllocFailuresClean(deflate, text, {kErrNoMemory, true, FilterSweep::Left::kNothing});
}

// zlib's own allocations failing, whichever result zlib then gives: its set-up (the next
// call answers Z_STREAM_ERROR) or inflate's window after a first full output area
// (Z_MEM_ERROR).
TEST(FlateBuffs, ZlibOutOfMemoryIsAFailure) {
  const Bytes text = TextLikeData(60000, 29);
  const Bytes packed = ZlibCompress(text, 6);
  struct Case {
    const char* what;
    bool inflate;
    int64_t allocations;  // the work block is the first
    size_t written;
  };
  // The count is how many allocations may succeed. With 1, the work block is granted and zlib's
  // first request fails; with 2, inflate gets its state but not its window, by which time 16384
  // bytes have gone out.
  const Case cases[] = {
      {"inflate set-up", true, 1, 0},
      {"inflate window", true, 2, 16384},
      {"deflate set-up", false, 1, 0},
      {"deflate buffers", false, 3, 0},
  };
  for (const Case& c : cases) {
    const Bytes& input = c.inflate ? packed : text;
    DSizedMemoryBlock src, dst;
    Fill(src, input);
    // Room for the output is taken before the limit is set, so growing dst does not use up the
    // count meant for the filter and zlib.
    dst.Create(0, static_cast<uint32_t>(text.size()));
    const int32_t length = static_cast<int32_t>(input.size());
    MKSetAllocLimit(c.allocations);
    const int32_t r =
        c.inflate ? InflateBuff(&dst, &src, length, 0) : DeflateBuff(&dst, &src, 6, length, 0);
    // The limit is lifted before the checks, so that it cannot disturb their own allocations.
    MKSetAllocLimit(-1);
    EXPECT_EQ(kErrNoMemory, r) << c.what << " " << std::hex << r;
    const Bytes out = Contents(dst);
    EXPECT_EQ(c.written, out.size()) << c.what;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin())) << c.what;
  }
}

// Fails the stream call with each index in turn: the filter returns that code at once and
// what it wrote before is a prefix of the full output.
template <class Filter>
void CheckStreamFailures(const Bytes& input, const Bytes& full, Filter filter) {
  // The loop has no fixed end. It stops at the first index that lies beyond both the input calls
  // and the writes of a full run.
  for (int64_t i = 0;; ++i) {
    FailingStream in(input), out;
    // On the input side index 0 is the seek and index i is read i - 1, so i = 3 fails the third
    // read; -1 means no failure.
    in.failSeek = i == 0 ? 0 : -1;
    in.failReadAt = i - 1;
    bool failed = false;
    const int32_t r = filter(&out, &in);
    // True only if the run got as far as call i; otherwise no failure was triggered and r belongs
    // to a complete run.
    if (in.seeks + in.reads > i) {
      EXPECT_EQ(kErrStreamIO, r) << "read call " << i;
      // Only whole areas went out before the failure; nothing after it.
      EXPECT_EQ(0u, out.written.size() % 16384) << "read call " << i;
      if (i == 0) {
        EXPECT_TRUE(out.written.empty());
      }
      EXPECT_TRUE(std::equal(out.written.begin(), out.written.end(), full.begin()));
      failed = true;
    }
    // Fresh streams restart the call counts, so the write failure is tested apart from the input
    // failure.
    FailingStream in2(input), out2;
    out2.failWriteAt = i;
    const int32_t w = filter(&out2, &in2);
    if (out2.writes > i) {
      EXPECT_EQ(kErrStreamIO, w) << "write call " << i;
      // The failed write adds nothing: when write 2 fails, writes 0 and 1 have left 32768 bytes.
      EXPECT_EQ(static_cast<size_t>(i) * 16384, out2.written.size()) << "write call " << i;
      EXPECT_TRUE(std::equal(out2.written.begin(), out2.written.end(), full.begin()));
      failed = true;
    }
    // Neither run met its failure, so the first one must have produced the full output.
    if (!failed) {
      EXPECT_EQ(kOk, r);
      EXPECT_TRUE(out.written == full);
      break;
    }
  }
}

TEST(FlateBuffs, StreamFailuresAtEveryCall) {
  const Bytes text = Concat(TextLikeData(30000, 23), ImageLikeData(200, 200, 2));
  const Bytes packed = ZlibCompress(text, 6);
  const int32_t packedLength = static_cast<int32_t>(packed.size());
  const int32_t textLength = static_cast<int32_t>(text.size());
  CheckStreamFailures(packed, text,
                      [&](DSIO* out, DSIO* in) { return InflateBuff(out, in, packedLength, 0); });
  // The reference and the filter must use the same level, because the prefix comparison is byte
  // for byte.
  CheckStreamFailures(text, RunDeflate(text, 1).out,
                      [&](DSIO* out, DSIO* in) { return DeflateBuff(out, in, 1, textLength, 0); });
}

}  // namespace
