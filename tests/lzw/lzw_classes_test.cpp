// LZW_Encoder and LZW_Decoder: their result codes, resuming at any chunking, libtiff.
#include <gtest/gtest.h>

#include <string>

#include "filters/filter_harness.h"
#include "lzw/lzw_harness.h"
#include "lzw/lzw_reference.h"
#include "lzw/tiff_peer.h"
#include "pdfcodecs/lzw.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Runs LZW_Encoder and LZW_Decoder through their buffer protocol. The caller starts an object,
// hands it input and output areas, and calls again for as long as the result says the output is
// full, taking GetUsedOut bytes before it gives a new area. Streams are checked against known
// bytes, against the filters in both directions and against libtiff, and copies made midway must
// go on from the same point. The sample text is built on the first call and kept for the whole
// run, so pointers into it stay valid.
const Bytes& Text() {
  static const Bytes text = TextLikeData(30000, 12);
  return text;
}

TEST(LzwClasses, UseBeforeStartIsRefusedAndWritesNothing) {
  unsigned char in[2] = {'a', 'b'}, out[8] = {};
  LZW_Encoder e;
  e.SetInBuffer(in, 2);
  e.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kErrNotStarted, e.Compress());
  EXPECT_EQ(kErrNotStarted, e.FinishCompress());
  EXPECT_EQ(0u, e.GetUsedOut());
  EXPECT_EQ(0u, e.GetUsedIn());
  LZW_Decoder d;
  d.SetInBuffer(in, 2);
  d.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kErrNotStarted, d.Decompress());
  EXPECT_EQ(0u, d.GetUsedOut());
}

TEST(LzwClasses, BufferAccounting) {
  unsigned char in[5] = {}, out[7] = {};
  LZW_Decoder d;
  d.SetInBuffer(in, 5);
  d.SetOutBuffer(out, 7);
  EXPECT_EQ(5u, d.GetAvailableIn());
  EXPECT_EQ(7u, d.GetAvailableOut());
  EXPECT_EQ(0u, d.GetUsedIn());
  EXPECT_EQ(0u, d.GetUsedOut());
}

TEST(LzwClasses, FinishingEmptyInput) {
  unsigned char out[8];
  LZW_Encoder e;
  ASSERT_EQ(kOk, e.StartCompress(1));
  e.SetInBuffer(nullptr, 0);
  e.SetOutBuffer(out, sizeof out);
  // Compress puts out the clear code even without input, and FinishCompress adds the end code. In
  // nine-bit codes 256, 257 and 0 are 27 bits, 100000000 100000001 000000000, which give 80 40 40
  // with the last three bits dropped.
  EXPECT_EQ(kWarnLzwInputUsed, e.Compress());
  EXPECT_EQ(kWarnLzwFinished, e.FinishCompress());
  EXPECT_EQ((Bytes{0x80, 0x40, 0x40}), Bytes(out, out + e.GetUsedOut()));  // 256, 257, padding

  ASSERT_EQ(kOk, e.StartCompress(1));  // a restarted encoder writes a whole stream again
  e.SetOutBuffer(out, sizeof out);
  // Without a Compress call no clear code is written: 257 and the padding code are 18 bits, giving
  // 80 80 with two bits dropped.
  EXPECT_EQ(kWarnLzwFinished, e.FinishCompress());
  EXPECT_EQ((Bytes{0x80, 0x80}), Bytes(out, out + e.GetUsedOut()));  // 257 alone
  EXPECT_EQ(kWarnLzwFinished, e.Compress());
}

TEST(LzwClasses, EarlyChangeAboveOneIsOne) {
  EXPECT_EQ(ClassEncode(Text(), 100, 100, 1).out, ClassEncode(Text(), 100, 100, 5).out);
  const Bytes lzw = ClassEncode(Text(), 100, 100, 1).out;
  EXPECT_EQ(Text(), ClassDecode(lzw, 100, 100, 7).out);
}

TEST(LzwClasses, SameOutputForEveryChunking) {
  for (uint32_t early : {0u, 1u}) {
    const std::string what = "early " + std::to_string(early);
    const CodecRun enc = ExpectEveryChunkingAlike(
        Text(), [&](size_t in, size_t out) { return ClassEncode(Text(), in, out, early); },
        what + " encode");
    ASSERT_EQ(kWarnLzwFinished, enc.code);
    const CodecRun dec = ExpectEveryChunkingAlike(
        enc.out, [&](size_t in, size_t out) { return ClassDecode(enc.out, in, out, early); },
        what + " decode");
    EXPECT_EQ(kWarnLzwFinished, dec.code);
    EXPECT_EQ(Text(), dec.out);
  }
}

TEST(LzwClasses, OneByteOutputBufferTakesOneByteACall) {
  const Bytes lzw = ClassEncode(ToBytes("ABABABAB"), 8, 64).out;
  unsigned char out[1];
  LZW_Decoder d;
  d.StartDecompress(1);
  d.SetInBuffer(lzw.data(), static_cast<uint32_t>(lzw.size()));
  Bytes got;
  int32_t r;
  for (;;) {
    d.SetOutBuffer(out, 1);
    r = d.Decompress();
    // Taken before the result is tested, because the call that ends the loop may have written a
    // last byte.
    got.insert(got.end(), out, out + d.GetUsedOut());
    if (r != kWarnLzwOutputFull) break;
    EXPECT_EQ(1u, d.GetUsedOut());
  }
  EXPECT_EQ(kWarnLzwFinished, r);
  EXPECT_EQ("ABABABAB", ToString(got));
}

TEST(LzwClasses, TheClassesAndTheFiltersReadEachOther) {
  for (uint32_t early : {0u, 1u}) {
    const Bytes ours = ClassEncode(Text(), 1000, 1000, early).out;
    EXPECT_EQ(Text(), ControlDecode(ours, 1000, 1000, static_cast<int32_t>(early)).out);
    // ControlEncode is given no early change, and its stream is read with early change 1 in both
    // rounds.
    const Bytes control = ControlEncode(Text(), 1000, 1000).out;
    EXPECT_EQ(Text(), ClassDecode(control, 1000, 1000, 1).out);
  }
}

TEST(LzwClasses, AgreeWithLibtiff) {
  const Bytes image = ImageLikeData(256, 300, 3, 5);
  Bytes back;
  ASSERT_TRUE(TiffLzwDecode(ClassEncode(image, 4096, 4096, 1).out, image.size(), &back));
  EXPECT_EQ(image, back);
  EXPECT_EQ(image, ClassDecode(TiffLzwEncode(image), 4096, 4096, 1).out);
  // Every length of random bytes: codes end at every table size of the first widths.
  const Bytes noise = RandomBytes(2100, 13);
  for (size_t n = 1; n <= noise.size(); ++n) {
    const Bytes in(noise.begin(), noise.begin() + n);
    ASSERT_TRUE(TiffLzwDecode(ClassEncode(in, n, 1 << 16, 1).out, n, &back)) << n;
    ASSERT_EQ(in, back) << n;
  }
}

TEST(LzwClasses, EitherRuleForTheOldBitOrderSelectsIt) {
  const Bytes lsb = ReferenceLzw(Text(), BitOrder::kLsbFirst, 0);
  // Least significant bit first, the clear code 256 fills byte 0 with zeros and puts its ninth bit
  // in bit 0 of byte 1, while bit 6 of the next code lands in bit 7. Both together make byte 1
  // match 0x81.
  ASSERT_TRUE(lsb[0] == 0 && (lsb[1] & 0x81) == 0x81) << "both rules hold";
  EXPECT_EQ(Text(), ClassDecode(lsb, 7, 100, 1).out);
  struct Case {
    const char* what;
    Bytes lzw;
    Bytes out;
  };
  // The third case packs to bytes starting 00 96 A0. Taken least significant bit first they give
  // code 0, then 96 shifted right by one, 4B, then A0 shifted right by two, 28, so the expected
  // output is not 1 and Z.
  const Case cases[] = {
      // Clear, then '0' (low bits 0110000): the second byte is odd and below 0x80.
      {"second byte odd", Pack9({256, '0', 257}, BitOrder::kLsbFirst), {'0'}},
      // The literal 0 first, then '@' (bit 6 set): the second byte is 0x80, even.
      {"first nine bits 1", Pack9({0, '@', 257}, BitOrder::kLsbFirst), {0, '@'}},
      // Written most significant bit first, yet its first nine bits read that way are 1.
      {"literal 1 first", Pack9({1, 'Z', 257}), {0x00, 0x4B, 0x28}},
      {"usual order", Pack9({256, 'A', 'B', 258, 257}), {'A', 'B', 'A', 'B'}},
      {"usual order, first byte 0", Pack9({0, 'A', 257}), {0, 'A'}},
  };
  for (const Case& c : cases) {
    // With one byte of input a call, the second byte that the choice of bit order looks at arrives
    // in a later call than the first.
    EXPECT_EQ(c.out, ClassDecode(c.lzw, 1, 1).out) << c.what;
    EXPECT_EQ(c.out, ClassDecode(c.lzw, 64, 64).out) << c.what;
  }
}

TEST(LzwClasses, ATableCodeFirstIsMinusThree) {
  // 258 opens the first stream; in the second, 300 comes first after a clear code, when the A
  // decoded earlier no longer counts as a previous string. Either way the code has no string to
  // build on.
  for (const auto& codes : {std::vector<uint32_t>{258, 257}, {256, 'A', 256, 300}}) {
    const Bytes lzw = Pack9(codes);
    unsigned char out[8];
    LZW_Decoder d;
    d.StartDecompress(1);
    d.SetInBuffer(lzw.data(), static_cast<uint32_t>(lzw.size()));
    d.SetOutBuffer(out, sizeof out);
    int32_t r;
    while ((r = d.Decompress()) == kWarnLzwOutputFull) d.SetOutBuffer(out, sizeof out);
    EXPECT_EQ(kLzwBadFirstCode, r);
    // 0xFFFFFFFD is -3 as a signed 32-bit value, and a further call without a new start gives it
    // again.
    EXPECT_EQ(static_cast<int32_t>(0xFFFFFFFD), d.Decompress()) << "it stays there";
  }
}

TEST(LzwClasses, MalformedCodesAreNotReported) {
  // A code above the next one stands for it; a table never cleared stops growing.
  EXPECT_EQ("ABBB", ToString(ClassDecode(Pack9({256, 'A', 'B', 400, 257}), 64, 64).out));
  CodePacker p(BitOrder::kMsbFirst);
  p.Put(256, 9);
  // The first literal adds no entry and each later one adds one, so after literal i the next code
  // is 258 + i. With early change the width grows when that reaches 511, 1023 and 2047, that is
  // after i = 253, 765 and 1789; from there it stays at 12 bits however many codes follow.
  for (uint32_t i = 0; i < 6000; ++i)
    p.Put(i % 200, i < 254 ? 9 : i < 766 ? 10 : i < 1790 ? 11 : 12);
  const CodecRun run = ClassDecode(p.Finish(), 100, 100);
  // No end code was packed, so the decoder stops for lack of input. The codes after the clear are
  // literals below 200, one output byte each.
  EXPECT_EQ(kWarnLzwInputUsed, run.code);
  EXPECT_EQ(6000u, run.out.size());
}

TEST(LzwClasses, FinishingWithOutputPendingLosesNothing) {
  // The output fills with input left: finishing encodes the rest before the end code.
  for (size_t room : {1u, 2u, 7u, 100u}) {
    LZW_Encoder e;
    e.StartCompress(1);
    e.SetInBuffer(Text().data(), static_cast<uint32_t>(Text().size()));
    Bytes out, area(room);
    e.SetOutBuffer(area.data(), static_cast<uint32_t>(room));
    ASSERT_EQ(kWarnLzwOutputFull, e.Compress());
    int32_t r;
    do {
      // GetUsedOut counts within the current area and is 0 again once SetOutBuffer replaces it.
      // The loop body thus stores the bytes of the previous call, and those of the last call are
      // added after the loop.
      out.insert(out.end(), area.begin(), area.begin() + e.GetUsedOut());
      e.SetOutBuffer(area.data(), static_cast<uint32_t>(room));
    } while ((r = e.FinishCompress()) == kWarnLzwOutputFull);
    EXPECT_EQ(kWarnLzwFinished, r);
    out.insert(out.end(), area.begin(), area.begin() + e.GetUsedOut());
    EXPECT_EQ(Text(), ClassDecode(out, 999, 999).out) << room;
  }
}

TEST(LzwClasses, CopiesHaveTablesOfTheirOwn) {
  const Bytes lzw = ClassEncode(Text(), 500, 500).out;
  LZW_Decoder a;
  a.StartDecompress(1);
  unsigned char out[100];
  a.SetInBuffer(lzw.data(), static_cast<uint32_t>(lzw.size()));
  a.SetOutBuffer(out, sizeof out);
  ASSERT_EQ(kWarnLzwOutputFull, a.Decompress());
  {
    // The copy takes over the input position along with the tables, so b is given only an output
    // area. The first 100 bytes came out of a, and b goes on with byte 100.
    LZW_Decoder b(a);  // both are destroyed
    Bytes rest;
    b.SetOutBuffer(out, sizeof out);
    int32_t r;
    while ((r = b.Decompress()) == kWarnLzwOutputFull) {
      rest.insert(rest.end(), out, out + b.GetUsedOut());
      b.SetOutBuffer(out, sizeof out);
    }
    rest.insert(rest.end(), out, out + b.GetUsedOut());
    EXPECT_EQ(kWarnLzwFinished, r);
    EXPECT_EQ(Bytes(Text().begin() + 100, Text().end()), rest);
  }
  LZW_Encoder e, f;
  e.StartCompress(1);
  // f was never started itself; its started state comes from e, or Compress would answer
  // kErrNotStarted.
  f = e;
  unsigned char one[1] = {'q'};
  f.SetInBuffer(one, 1);
  f.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kWarnLzwInputUsed, f.Compress());
}

// Stopped before the width first grows, and with the table's second generation under way.
TEST(LzwClasses, CopiesMadeMidwayGoOnAsTheOriginal) {
  const Bytes lzw = ClassEncode(Text(), 4096, 4096).out;
  // 101 bytes hold about 89 nine-bit codes, while the width first grows after some 250.
  for (size_t stop : {size_t{101}, lzw.size() / 2}) {
    LZW_Encoder e, usedE;
    // This one is already running with early change 0, not 1, so it begins in a state different
    // from that of e.
    usedE.StartCompress(0);
    e.StartCompress(1);
    e.SetInBuffer(Text().data(), static_cast<uint32_t>(Text().size()));
    const Bytes out = ExpectCopiesGoOnAlike(
        e, usedE, stop, kWarnLzwOutputFull,
        [](LZW_Encoder& c, int32_t last) {
          // Compress is repeated until it reports the input used; the call after that finishes the
          // stream.
          return last == kWarnLzwInputUsed ? c.FinishCompress() : c.Compress();
        },
        [](int32_t r) { return r == kWarnLzwOutputFull || r == kWarnLzwInputUsed; });
    EXPECT_EQ(lzw, out) << stop;
  }
  for (size_t stop : {size_t{101}, Text().size() / 2}) {
    LZW_Decoder d, usedD;
    usedD.StartDecompress(0);
    d.StartDecompress(1);
    d.SetInBuffer(lzw.data(), static_cast<uint32_t>(lzw.size()));
    const Bytes out = ExpectCopiesGoOnAlike(
        d, usedD, stop, kWarnLzwOutputFull, [](LZW_Decoder& c, int32_t) { return c.Decompress(); },
        [](int32_t r) { return r == kWarnLzwOutputFull; });
    EXPECT_EQ(Text(), out) << stop;
  }
}

TEST(LzwClasses, AllocationFailureLeavesThemUnstarted) {
  const int64_t live = MKLiveAllocations();
  {
    LZW_Encoder e;
    LZW_Decoder d;
    MKSetAllocLimit(0);
    EXPECT_EQ(kErrNoMemory, e.StartCompress(1));
    EXPECT_EQ(kErrNoMemory, d.StartDecompress(1));
    MKSetAllocLimit(-1);
    // A failed start does not leave a half-started object: calls are refused until a later start
    // gets its memory.
    EXPECT_EQ(kErrNotStarted, e.Compress());
    EXPECT_EQ(kErrNotStarted, d.Decompress());
    EXPECT_EQ(kOk, e.StartCompress(1));
    EXPECT_EQ(kOk, d.StartDecompress(1));
    MKSetAllocLimit(0);
    // A copy constructor has no result to return, so the lack of memory shows at the copy's next
    // call, as kErrNotStarted.
    LZW_Encoder copy(e);
    LZW_Decoder dcopy(d);
    MKSetAllocLimit(-1);
    EXPECT_EQ(kErrNotStarted, copy.Compress());
    EXPECT_EQ(kErrNotStarted, dcopy.Decompress());
  }
  // The originals and copies are destroyed at the end of the inner block, so a block one of them
  // kept would show here.
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
