// LZWControl: its results, and the same output for any input and output chunking.
#include <gtest/gtest.h>

#include "lzw/lzw_harness.h"
#include "lzw/lzw_hooks.h"
#include "lzw/lzw_reference.h"
#include "pdfcodecs/lzw.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Built on the first call and kept, so iterators taken from separate calls belong to the same
// buffer.
const Bytes& Text() {
  static const Bytes text = TextLikeData(20000, 2);
  return text;
}

// Takes its bytes by value, so the caller's data stays as it was.
Bytes Mapped(Bytes b, unsigned char (*f)(unsigned char)) {
  for (auto& x : b) x = f(x);
  return b;
}
// XOR with a constant undoes itself: 0x41 becomes 0x1B, and 0x1B becomes 0x41 again. The decoding
// test relies on this to store codes that the input hook turns back.
unsigned char InMap(unsigned char b) {
  return b ^ 0x5A;
}
// The cast makes 255 wrap to 0, so different bytes stay different.
unsigned char OutMap(unsigned char b) {
  return static_cast<unsigned char>(b + 1);
}

// Hooks that change every byte on the way in and out and keep what passed.
class MappingControl : public LZWControl {
 public:
  // Passes a null from the base reader on and counts it in dry. Otherwise it returns a changed
  // copy, leaving the caller's input buffer untouched.
  const unsigned char* GetNextByte() override {
    const unsigned char* p = LZWControl::GetNextByte();
    if (!p) {
      ++dry;
      return nullptr;
    }
    held_ = InMap(*p);
    taken.push_back(held_);
    return &held_;
  }
  // Records the byte before mapping it, so given holds what the codec produced while the output
  // buffer holds the mapped form.
  void PutByte(unsigned char byte) override {
    given.push_back(byte);
    LZWControl::PutByte(OutMap(byte));
  }
  Bytes taken, given;
  int dry = 0;

 private:
  // A member because GetNextByte returns its address; the next call overwrites it.
  unsigned char held_ = 0;
};

TEST(LzwControl, ReportsMissingBuffers) {
  LZWControl c;
  unsigned char byte = 0;
  // Neither buffer is set at the first call, so the result also shows that the input is checked
  // before the output.
  c.StartDecompress(1);
  EXPECT_EQ(kLzwNoInBuffer, c.Decompress());
  c.SetInBuffer(&byte, 1);
  EXPECT_EQ(kLzwNoOutBuffer, c.Decompress());
  LZWControl e;
  e.StartCompress();
  EXPECT_EQ(kLzwNoInBuffer, e.Compress());
  e.SetInBuffer(&byte, 1);
  EXPECT_EQ(kLzwNoOutBuffer, e.Compress());
}

TEST(LzwControl, DecodingResults) {
  // Five 9-bit codes make 45 bits, hence 6 bytes. Code 258 is the first table entry, "AB", so the
  // whole output is "ABAB".
  Bytes data = Pack9({256, 'A', 'B', 258, 257});
  unsigned char out[3];
  LZWControl c;
  c.SetInBuffer(data.data(), 1);
  EXPECT_EQ(kOk, c.StartDecompress(1));
  EXPECT_EQ(kLzwStatusWaitingInput, c.GetStatus());
  c.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kLzwNeedInput, c.Decompress());  // one byte cannot tell the bit order
  EXPECT_EQ(1u, c.GetAvailIn());
  c.SetInBuffer(data.data() + 1, static_cast<uint32_t>(data.size() - 1));
  EXPECT_EQ(kLzwOutputFull, c.Decompress());  // "ABA" fills it in the middle of 258
  EXPECT_EQ(kLzwStatusStringPending, c.GetStatus());
  EXPECT_EQ(3u, c.GetAvailOut());
  EXPECT_EQ("ABA", std::string(out, out + 3));
  c.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kLzwDecodeEnd, c.Decompress());
  EXPECT_EQ("B", std::string(out, out + c.GetAvailOut()));
  // The end code reaches into the sixth byte, so all five bytes of the second piece have been
  // taken; GetAvailIn counts bytes used, not bytes left.
  EXPECT_EQ(data.size() - 1, c.GetAvailIn());
}

TEST(LzwControl, ReaderRunningDryWhileFinishingIsMinusOne) {
  Bytes data = Pack9({256, 'A', 'B', 257});
  unsigned char out[8];
  LZWControl c;
  c.FinishCompress();  // the flag stays set for a decoder: its reader gets no byte
  c.SetInBuffer(data.data(), static_cast<uint32_t>(data.size()));
  c.SetOutBuffer(out, sizeof out);
  c.StartDecompress(1);
  EXPECT_EQ(kLzwReaderDry, c.Decompress());
}

TEST(LzwControl, EncodingResults) {
  unsigned char in[4] = {'A', 'B', 'A', 'B'};
  // Room for a single byte makes the encoder stop again and again, which exercises its resuming.
  unsigned char out[1];
  LZWControl c;
  EXPECT_EQ(kOk, c.StartCompress());
  EXPECT_EQ(kLzwStatusEncoding, c.GetStatus());
  // A buffer of length 0 still counts as set: the answer is a request for input, not the
  // missing-buffer error.
  c.SetInBuffer(in, 0);
  c.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(kLzwNeedInput, c.Compress());
  c.SetInBuffer(in, sizeof in);
  Bytes all;
  int32_t r;
  while ((r = c.Compress()) == kLzwOutputFull) {
    all.insert(all.end(), out, out + c.GetAvailOut());
    c.SetOutBuffer(out, sizeof out);
  }
  EXPECT_EQ(kLzwNeedInput, r);
  EXPECT_EQ(kOk, c.FinishCompress());
  // The output buffer was neither emptied nor replaced at kLzwNeedInput, so bytes already in it
  // are collected here; taking them earlier too would double them.
  while ((r = c.Compress()) == kLzwEncodeEndPending) {
    EXPECT_EQ(kLzwStatusEndWritten, c.GetStatus());
    all.insert(all.end(), out, out + c.GetAvailOut());
    c.SetOutBuffer(out, sizeof out);
  }
  EXPECT_EQ(kLzwEncodeEnd, r);
  all.insert(all.end(), out, out + c.GetAvailOut());
  // The six codes take 54 bits, which fill 6 whole bytes and leave 6 bits over. The end code
  // finishes at bit 45, so it is complete without them.
  EXPECT_EQ(Pack9({256, 'A', 'B', 258, 257, 0}).size() - 1, all.size());  // last bits dropped
  EXPECT_EQ("ABAB", ToString(ControlDecode(all, 64, 64).out));
}

TEST(LzwControl, SameOutputForEveryChunking) {
  const CodecRun enc = ExpectEveryChunkingAlike(
      Text(), [](size_t in, size_t out) { return ControlEncode(Text(), in, out); }, "encode");
  ASSERT_EQ(kLzwEncodeEnd, enc.code);
  const CodecRun dec = ExpectEveryChunkingAlike(
      enc.out, [&](size_t in, size_t out) { return ControlDecode(enc.out, in, out); }, "decode");
  EXPECT_EQ(kLzwDecodeEnd, dec.code);
  EXPECT_EQ(Text(), dec.out);
}

TEST(LzwControl, ACodeStraddlingTwoInputBuffersAtEveryBoundary) {
  const Bytes text(Text().begin(), Text().begin() + 600);
  const Bytes lzw = ControlEncode(text, text.size(), 1 << 16).out;
  // Both ends are included, so the first piece is empty once and the second piece is empty once.
  for (size_t cut = 0; cut <= lzw.size(); ++cut) {
    LZWControl c;
    Bytes first(lzw.begin(), lzw.begin() + cut), second(lzw.begin() + cut, lzw.end());
    // The extra byte gives an empty piece a real address; the lengths passed below leave it out.
    first.push_back(0);
    second.push_back(0);
    Bytes out(text.size() + 16);
    c.StartDecompress(1);
    c.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
    c.SetInBuffer(first.data(), static_cast<uint32_t>(cut));
    int32_t r = c.Decompress();
    // A late cut can leave the end code complete in the first piece, and then there is no second
    // call.
    if (r == kLzwNeedInput) {
      c.SetInBuffer(second.data(), static_cast<uint32_t>(lzw.size() - cut));
      r = c.Decompress();
    }
    EXPECT_EQ(kLzwDecodeEnd, r) << cut;
    EXPECT_EQ(text, Bytes(out.begin(), out.begin() + c.GetAvailOut())) << cut;
  }
}

TEST(LzwControl, OldStyleDataIsReadLeastSignificantBitFirstWithoutEarlyChange) {
  const Bytes lsb = ReferenceLzw(Text(), BitOrder::kLsbFirst, 0);
  // The clear code 256 sent low bit first puts eight zero bits in the first byte and its one set
  // bit at the bottom of the second.
  ASSERT_EQ(0x00, lsb[0]);
  ASSERT_EQ(1, lsb[1] & 1);
  for (int32_t early : {0, 1}) EXPECT_EQ(Text(), ControlDecode(lsb, 5, 100, early).out) << early;
  // The two bytes 0x00 0x01 exactly: clear, then a code whose low 7 bits are 0.
  const Bytes zeros = ReferenceLzw(Bytes{0, 0, 0}, BitOrder::kLsbFirst, 0);
  ASSERT_EQ((Bytes{0x00, 0x01}), Bytes(zeros.begin(), zeros.begin() + 2));
  EXPECT_EQ((Bytes{0, 0, 0}), ControlDecode(zeros, 1, 1).out);
}

// The setting moves the point where codes widen: 10 bits start when the next entry is 511 with
// early change 1, but 512 with 0. The text is long enough to pass that point, so the wrong setting
// garbles it.
TEST(LzwControl, EitherEarlyChangeDecodesWhatItDescribes) {
  for (uint32_t early : {0u, 1u}) {
    const Bytes lzw = ReferenceLzw(Text(), BitOrder::kMsbFirst, early);
    EXPECT_EQ(Text(), ControlDecode(lzw, 9, 100, static_cast<int32_t>(early)).out) << early;
    EXPECT_NE(Text(), ControlDecode(lzw, 9, 100, static_cast<int32_t>(1 - early)).out) << early;
  }
}

struct Chunking {
  size_t in, out;
};
// The first pair holds the whole sample in one buffer, the second goes byte by byte, and the
// others cut at uneven places.
constexpr Chunking kChunkings[] = {{1u << 20, 1u << 20}, {1, 1}, {7, 13}, {4099, 777}};

TEST(LzwControl, DecodingCallsOverriddenHooksForEveryByte) {
  const Bytes lzw = ControlEncode(Text(), Text().size(), 1 << 16).out;
  // The input hook undoes the mapping, so the codes read are those written.
  const Bytes stored = Mapped(lzw, InMap);
  for (const Chunking& k : kChunkings) {
    MappingControl c;
    const CodecRun run = ControlDecode(c, stored, k.in, k.out);
    EXPECT_EQ(kLzwDecodeEnd, run.code) << k.in;
    EXPECT_EQ(Mapped(Text(), OutMap), run.out) << k.in;
    EXPECT_EQ(Text(), c.given) << k.in;
    // Each byte once, in order, up to the end code (the padding after it may stay unread).
    ASSERT_GE(c.taken.size() + 1, lzw.size()) << k.in;
    EXPECT_EQ(Bytes(lzw.begin(), lzw.begin() + c.taken.size()), c.taken) << k.in;
  }
}

TEST(LzwControl, EncodingCallsOverriddenHooksForEveryByte) {
  // The hooked encoder sees its input through InMap, so a plain control given the mapped text
  // yields the codes to expect.
  const Bytes mapped = Mapped(Text(), InMap);
  const Bytes lzw = ControlEncode(mapped, mapped.size(), 1 << 16).out;
  for (const Chunking& k : kChunkings) {
    MappingControl c;
    const CodecRun run = ControlEncode(c, Text(), k.in, k.out);
    EXPECT_EQ(kLzwEncodeEnd, run.code) << k.in;
    EXPECT_EQ(Mapped(lzw, OutMap), run.out) << k.in;
    EXPECT_EQ(mapped, c.taken) << k.in;
    EXPECT_EQ(lzw, c.given) << k.in;
    // Running out between pieces does not reach the hook; a null comes back once, after
    // FinishCompress.
    EXPECT_EQ(1, c.dry) << k.in << ": asked once more while finishing";
  }
}

}  // namespace

namespace {

// Which objects may move bytes past the hooks in blocks: only those whose two hooks are
// LZWControl's own, whatever their type.
class PlainSubclass : public LZWControl {};
// Behaves just like the base, yet must count as overridden: the test is which function is in
// place, not what it does.
class TakesOnly : public LZWControl {
 public:
  const unsigned char* GetNextByte() override { return LZWControl::GetNextByte(); }
};
class GivesOnly : public LZWControl {
 public:
  void PutByte(unsigned char byte) override { LZWControl::PutByte(byte); }
};
// Overrides nothing itself but inherits both hooks from a class in between.
class BelowMapping : public MappingControl {};

TEST(LzwControl, HooksAreOwnOnlyWhereNeitherIsOverridden) {
  const LZWControl plain;
  const PlainSubclass subclass;
  // Copying into a plain LZWControl leaves the hooks of the base class, whatever the source's
  // type.
  const LZWControl copy(subclass);
  const TakesOnly takes;
  const GivesOnly gives;
  const MappingControl mapping;
  const BelowMapping below;
  EXPECT_TRUE(HooksAreOwn(&plain));
  EXPECT_TRUE(HooksAreOwn(&subclass));
  EXPECT_TRUE(HooksAreOwn(&copy));
  EXPECT_FALSE(HooksAreOwn(&takes));
  EXPECT_FALSE(HooksAreOwn(&gives));
  EXPECT_FALSE(HooksAreOwn(&mapping));
  EXPECT_FALSE(HooksAreOwn(&below));
}

// Stopped before the width first grows, and with the table's second generation under way;
// each copy replaces one used the other way.
TEST(LzwControl, CopiesMadeMidwayGoOnAsTheOriginal) {
  Bytes text = TextLikeData(30000, 12);
  Bytes lzw = ControlEncode(text, text.size(), 1 << 16).out;
  // 101 bytes hold at most 89 whole 9-bit codes, far too few table entries to need 10 bits.
  for (size_t stop : {size_t{101}, lzw.size() / 2}) {
    LZWControl e, usedE;
    usedE.StartDecompress(0);
    e.StartCompress();
    // The input is set once. The copies are given none of their own, so they must carry on from
    // the original's place in this same buffer.
    e.SetInBuffer(text.data(), static_cast<uint32_t>(text.size()));
    const Bytes out = ExpectCopiesGoOnAlike(
        e, usedE, stop, kLzwOutputFull,
        [](LZWControl& c, int32_t last) {
          // All the text was supplied at the start, so a request for input means it is time to
          // finish.
          if (last == kLzwNeedInput) c.FinishCompress();
          return c.Compress();
        },
        [](int32_t r) {
          return r == kLzwOutputFull || r == kLzwNeedInput || r == kLzwEncodeEndPending;
        });
    EXPECT_EQ(lzw, out) << stop;
  }
  for (size_t stop : {size_t{101}, text.size() / 2}) {
    LZWControl d, usedD;
    usedD.StartCompress();
    d.SetInBuffer(lzw.data(), static_cast<uint32_t>(lzw.size()));
    d.StartDecompress(1);
    const Bytes out = ExpectCopiesGoOnAlike(
        d, usedD, stop, kLzwOutputFull, [](LZWControl& c, int32_t) { return c.Decompress(); },
        [](int32_t r) { return r == kLzwOutputFull; });
    EXPECT_EQ(text, out) << stop;
  }
}

}  // namespace
