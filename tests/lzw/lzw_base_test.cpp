// The LZW engine: code reading and table rules, the encoder tree, copies.
#include <gtest/gtest.h>

#include <cstring>

#include "filters/filter_harness.h"
#include "lzw/lzw_harness.h"
#include "lzw/lzw_reference.h"
#include "pdfcodecs/lzw.h"
#include "support/sample_data.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// The engine over a byte vector, decoded code by code.
class VectorEngine : public LZW_base {
 public:
  explicit VectorEngine(Bytes in) : in_(std::move(in)) {}
  const unsigned char* GetNextByte() override { return pos_ < in_.size() ? &in_[pos_++] : nullptr; }
  void PutByte(unsigned char b) override { out.push_back(b); }
  void More(const Bytes& b) { in_.insert(in_.end(), b.begin(), b.end()); }
  // Encodes one byte; true when it made the encoder clear its full table.
  bool Take(uint8_t b) {
    More({b});
    CompressNextChar();
    pendingCount = 0;
    return nextCode == kLzwFirstTableCode && firstFlag;
  }
  uint32_t Width() const { return codeWidth; }
  uint32_t Next() const { return nextCode; }
  Bytes out;

  // Decodes until the end code or the input runs dry; returns the last result.
  int32_t DecodeAll() {
    for (;;) {
      const int32_t r = DecompNextCode();
      if (r != kLzwCodeDone) return r;
      for (uint32_t i = 0; i < StringLength(); ++i) PutByte(StringData()[i]);
    }
  }
  // Encodes all input, collecting the pending bytes, until the final codes.
  void EncodeAll() {
    for (;;) {
      const int32_t r = CompressNextChar();
      out.insert(out.end(), PendingBytes(), PendingBytes() + PendingCount());
      pendingCount = 0;
      if (r == kLzwCompressed) return;
    }
  }

 private:
  Bytes in_;
  size_t pos_ = 0;
};

TEST(LzwBase, DecodesTheCodeSequencesOfTheFormat) {
  struct Case {
    std::vector<uint32_t> codes;
    std::string out;
  } cases[] = {
      {{256, 'A', 'B', 258, 257}, "ABAB"},
      {{'A', 258, 257}, "AAA"},           // a code equal to the next code
      {{256, 'A', 256, 'B', 257}, "AB"},  // a clear code restarts the table
      {{'A', 'B', 300, 257}, "ABB"},      // above the next code: the previous string again
      {{256, 257, 'A'}, ""},              // nothing after the end code is read
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    VectorEngine e(Pack9(cases[i].codes));
    e.StartDecompress(1);
    EXPECT_EQ(kLzwAtEnd, e.DecodeAll()) << i;
    EXPECT_EQ(cases[i].out, ToString(e.out)) << i;
  }
}

TEST(LzwBase, WidensOneCodeEarlyOnlyWithEarlyChange) {
  for (int32_t early : {0, 1}) {
    VectorEngine e(Bytes(4096, 0));  // zero codes: a literal 0 each, one new entry each
    e.StartDecompress(early);
    uint32_t widenedAt = 0;
    while (e.Width() == 9 && e.DecompNextCode() == kLzwCodeDone) widenedAt = e.Next();
    EXPECT_EQ(early ? 511u : 512u, widenedAt) << early;
    EXPECT_EQ(10u, e.Width());
  }
}

TEST(LzwBase, ResumesACodeWhoseBytesArriveLater) {
  const Bytes data = Pack9({256, 'x', 'y', 258, 257});
  VectorEngine e(Bytes(data.begin(), data.begin() + 3));
  e.StartDecompress(1);
  EXPECT_EQ(kLzwNoInput, e.DecodeAll());
  e.More(Bytes(data.begin() + 3, data.end()));
  EXPECT_EQ(kLzwAtEnd, e.DecodeAll());
  EXPECT_EQ("xyxy", ToString(e.out));
}

TEST(LzwBase, NeedsTheBytesThatCompleteTheNextCode) {
  VectorEngine e(Pack9({256, 'A', 'B'}));
  e.StartDecompress(1);
  EXPECT_EQ(2u, e.NeedBytesForNextCode());      // 9 bits from none held
  EXPECT_EQ(kLzwCodeDone, e.DecompNextCode());  // 16 bits taken, 7 left
  EXPECT_EQ(1u, e.NeedBytesForNextCode());
  EXPECT_EQ(kLzwCodeDone, e.DecompNextCode());  // 24 taken, 6 left
  EXPECT_EQ(1u, e.NeedBytesForNextCode());
}

TEST(LzwBase, FindsStringsInTheTable) {
  VectorEngine e(Pack9({256, 'A', 'B', 258, 257}));
  e.StartDecompress(1);
  ASSERT_EQ(kLzwCodeDone, e.DecompNextCode());  // clear
  ASSERT_EQ(kLzwCodeDone, e.DecompNextCode());  // A
  ASSERT_EQ(kLzwCodeDone, e.DecompNextCode());  // B; entry 258 = AB
  ASSERT_EQ(kLzwCodeDone, e.DecompNextCode());  // 258: AB; entry 259 = BA
  EXPECT_EQ(258u, e.IsInTable(2));
  EXPECT_EQ(static_cast<uint32_t>('A'), e.IsInTable(1));
  EXPECT_EQ(kLzwNotInTable, e.IsInTable(0));
  EXPECT_EQ(kLzwNotInTable, e.IsInTable(kLzwStringCapacity + 1));
}

TEST(LzwBase, EncodesEmptyInputAsEndCodeAndPaddingCode) {
  VectorEngine e({});
  e.StartCompress();
  e.EncodeAll();
  // No clear code here (the control writes it): 257 and 0, the last bits dropped.
  EXPECT_EQ((Bytes{0x80, 0x80}), e.out);
}

TEST(LzwBase, EncoderOutputRoundTripsWhereverTheInputEnds) {
  // Random bytes add about one entry per byte, so these lengths end the data at every
  // table size up to the third width step, and ABABABA is the format's own example.
  const Bytes noise = RandomBytes(2200, 5);
  for (size_t n = 0; n <= noise.size(); ++n) {
    const Bytes in(noise.begin(), noise.begin() + n);
    const CodecRun enc = ControlEncode(in, in.size() + 1, 1 << 16);
    ASSERT_EQ(kLzwEncodeEnd, enc.code);
    const CodecRun dec = ControlDecode(enc.out, enc.out.size() + 1, 1 << 16);
    EXPECT_EQ(kLzwDecodeEnd, dec.code) << n;
    ASSERT_EQ(in, dec.out) << n;
  }
  const CodecRun abab = ControlEncode(ToBytes("ABABABA"), 7, 64);
  EXPECT_EQ("ABABABA", ToString(ControlDecode(abab.out, 64, 64).out));
}

TEST(LzwBase, InputEndingRightAfterAFullTableDoesNotRepeatItsLastByte) {
  // The input positions right after which the encoder cleared its full table.
  const Bytes text = TextLikeData(120000, 3);
  VectorEngine e({});
  e.StartCompress();
  std::vector<size_t> clears;
  for (size_t i = 0; i < text.size(); ++i)
    if (e.Take(text[i])) clears.push_back(i + 1);
  ASSERT_GE(clears.size(), 2u);
  for (size_t n : clears) {
    const Bytes in(text.begin(), text.begin() + n);
    const CodecRun dec = ControlDecode(ControlEncode(in, n, 1 << 20).out, 1 << 20, 1 << 20);
    EXPECT_EQ(in, dec.out) << n;
  }
}

TEST(LzwBase, CopiesHaveTablesOfTheirOwn) {
  VectorEngine a(Pack9({256, 'A', 'B', 258, 257}));
  a.StartDecompress(1);
  ASSERT_EQ(kLzwCodeDone, a.DecompNextCode());
  ASSERT_EQ(kLzwCodeDone, a.DecompNextCode());
  {
    VectorEngine b = a;  // both are destroyed: each frees its own table
    EXPECT_EQ(kLzwAtEnd, b.DecodeAll());
    EXPECT_EQ("BAB", ToString(b.out));
  }
  EXPECT_EQ(kLzwAtEnd, a.DecodeAll());
  EXPECT_EQ("BAB", ToString(a.out));
  LZWControl c, d;
  d = c;
  EXPECT_TRUE(d.HasTables());
  EXPECT_NE(c.StringData(), d.StringData());
}

TEST(LzwBase, WithoutATableCodecOperationsFailUntilAStartAllocatesIt) {
  const Bytes text = TextLikeData(5000, 3);
  const Bytes lzw = ControlEncode(text, text.size(), 1 << 16).out;
  const int64_t live = MKLiveAllocations();
  {
    LZWControl source;
    MKSetAllocLimit(0);
    VectorEngine e(Pack9({256, 'A', 257}));
    LZWControl made, copied = source, assigned;
    assigned = source;
    for (LZWControl* c : {&made, &copied, &assigned}) EXPECT_FALSE(c->HasTables());
    e.StartDecompress(1);
    EXPECT_EQ(kErrNoMemory, e.DecompNextCode());
    e.StartCompress();
    EXPECT_EQ(kErrNoMemory, e.CompressNextChar());
    for (LZWControl* c : {&made, &copied, &assigned}) {
      EXPECT_EQ(kErrNoMemory, ControlDecode(*c, lzw, 100, 100).code);
      EXPECT_EQ(kErrNoMemory, ControlEncode(*c, text, 100, 100).code);
      unsigned char byte = 0;
      c->SetInBuffer(&byte, 1);
      c->SetOutBuffer(&byte, 1);
      EXPECT_EQ(kErrNoMemory, c->Decompress());
      EXPECT_EQ(kErrNoMemory, c->Compress());
    }
    MKSetAllocLimit(-1);
    e.StartDecompress(1);
    EXPECT_EQ(kLzwAtEnd, e.DecodeAll());
    EXPECT_EQ("A", ToString(e.out));
    const CodecRun decoded = ControlDecode(made, lzw, 100, 100);
    EXPECT_EQ(kLzwDecodeEnd, decoded.code);
    EXPECT_EQ(text, decoded.out);
    const CodecRun encoded = ControlEncode(copied, text, 100, 100);
    EXPECT_EQ(kLzwEncodeEnd, encoded.code);
    EXPECT_EQ(lzw, encoded.out);
    EXPECT_EQ(text, ControlDecode(assigned, lzw, 7, 7).out);
  }
  MKSetAllocLimit(-1);
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
