// The pieces every JBIG2 encoder stands on: the MQ encoder (round trips through our MQ
// decoder, the T.88 H.2 sequence, the 0xFF 0xAC ending), the output buffer that never drops
// bytes, segment headers read back by the decoder's parser, and the layout of the segments.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "jbig2/jbig2_encoding.h"
#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/mq_decoder.h"
#include "jbig2/mq_encoder.h"
#include "jbig2/segment_header_writer.h"
#include "mq_h2_sequence.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

using namespace pdfcodecs;
using pdfcodecs_test::Bytes;

namespace {

// A copy, so it stays valid when the buffer is later cleared or grows.
Bytes BytesOf(const Jbig2OutBuffer& b) {
  return Bytes(b.data(), b.data() + b.size());
}

TEST(Jbig2MqEncoder, ReproducesStandardTestSequence) {
  Jbig2OutBuffer out;
  Jbig2MqEncoder mq;
  mq.Init(&out);
  uint8_t cx = 0;
  const Bytes& plain = pdfcodecs_test::kH2Plain;
  // Feeds the bits of each byte from the highest down, all through the one context cx. Bit 9, for
  // example, is byte 1 shifted right by 6.
  for (size_t i = 0; i < plain.size() * 8; ++i) mq.Encode(plain[i / 8] >> (7 - i % 8) & 1, &cx);
  ASSERT_TRUE(mq.Flush());
  EXPECT_EQ(pdfcodecs_test::kH2Coded, BytesOf(out));
}

// Skews from all 0 to all 1 give long MPS runs (bytes 0xFF, carries) and noise alike.
TEST(Jbig2MqEncoder, RoundTripsThroughDecoderAndEndsWithMarker) {
  // The fixed seed gives the same trials on every run, so a reported trial number can be
  // reproduced.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    // The first two trials code no bits and a single bit, the smallest inputs; the others take 1
    // to 30000.
    const size_t n = trial < 2 ? trial : 1 + rng() % 30000;
    const uint32_t skew = trial % 17;  // 0..16 of 16
    std::vector<uint8_t> bits(n), which(n);
    for (size_t i = 0; i < n; ++i) {
      // Every third trial puts all bits through one context, the others spread them over eight.
      which[i] = static_cast<uint8_t>(rng() % (trial % 3 == 0 ? 1 : 8));
      bits[i] = (rng() % 16) < skew ? 1 : 0;
    }
    Jbig2OutBuffer out, wideOut;
    out.Put(0x5A);  // the coder appends after what the buffer holds
    // The same bits go through two encoders that differ in how a context is stored, as a byte or
    // as a 32-bit word. Both must put out the same bytes.
    Jbig2MqEncoder e, w;
    e.Init(&out);
    w.Init(&wideOut);
    std::vector<uint8_t> enc(8, 0), dec(8, 0);
    std::vector<uint32_t> wide(8, Jbig2MqWide(0));
    for (size_t i = 0; i < n; ++i) {
      e.Encode(bits[i], &enc[which[i]]);
      w.Encode(bits[i], &wide[which[i]]);
    }
    ASSERT_TRUE(e.Flush());
    ASSERT_TRUE(w.Flush());
    const Bytes coded(out.data() + 1, out.data() + out.size());
    EXPECT_EQ(0x5A, out.data()[0]);
    EXPECT_EQ(coded, BytesOf(wideOut)) << trial;
    // Holds for the trial without bits too, as Flush writes the two ending bytes in any case.
    ASSERT_GE(coded.size(), 2u);
    EXPECT_EQ(0xFF, coded[coded.size() - 2]) << trial;
    EXPECT_EQ(0xAC, coded.back()) << trial;
    Jbig2MqDecoder d;
    d.Init(coded.data(), coded.size());
    // Stops at the first wrong bit: the decoder adapts to what it decodes, so everything after
    // that would differ as well.
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(bits[i], d.Decode(&dec[which[i]])) << trial << " " << i;
    // Encoder and decoder must adapt in step, so after the same bits their contexts end in the
    // same states.
    EXPECT_EQ(enc, dec);
    // The low byte of a wide context is the state that the byte form holds.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(enc[i], wide[i] & 0xFF);
  }
}

TEST(Jbig2MqEncoder, FlushFailsWhenTheBufferCannotGrow) {
  Jbig2OutBuffer out;
  Jbig2MqEncoder mq;
  mq.Init(&out);
  uint8_t cx = 0;
  std::mt19937 rng(3);
  {
    pdfcodecs_test::ScopedAllocLimit none(0);
    // Nothing is checked while encoding; the lost bytes have to show at Flush. Random bits hardly
    // compress, so 1000 of them surely force bytes out to the buffer.
    for (int i = 0; i < 1000; ++i) mq.Encode(rng() & 1, &cx);
    EXPECT_FALSE(mq.Flush());
  }
  EXPECT_TRUE(out.empty());
}

TEST(Jbig2OutBuffer, FailedGrowthRefusesLaterBytes) {
  Jbig2OutBuffer out;
  // The test relies on 8192 bytes filling the buffer exactly, so that a single further byte has to
  // make it grow.
  const Bytes first(8192, 7);
  ASSERT_TRUE(out.Append(first.data(), first.size()));
  {
    pdfcodecs_test::ScopedAllocLimit none(0);
    EXPECT_FALSE(out.Put(1));
  }
  EXPECT_FALSE(out.ok());
  EXPECT_FALSE(out.Put(2));  // memory is back, but a gap would corrupt the data
  // The failed growth leaves the bytes already held as they were.
  EXPECT_EQ(first, BytesOf(out));
  // Clear also lifts the failed state, so the buffer can be used again.
  out.Clear();
  EXPECT_TRUE(out.ok());
  EXPECT_TRUE(out.PutBE(0x01020304, 4));
  // Overwrites in place: 01 02 03 04 becomes 01 AA BB 04, and dropping one byte from the front
  // leaves AA BB 04.
  out.PatchBE(1, 0xAABB, 2);
  out.DropFront(1);
  EXPECT_EQ(Bytes({0xAA, 0xBB, 0x04}), BytesOf(out));
}

TEST(Jbig2OutBuffer, GrowsPastLargeAppends) {
  Jbig2OutBuffer out;
  Bytes big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(out.Append(big.data(), big.size()));
  ASSERT_EQ(3 * big.size(), out.size());
  // Looks at the third copy, which starts at 200000, so data moved or cut by the growth between
  // appends would show.
  EXPECT_TRUE(std::equal(big.begin(), big.end(), out.data() + 2 * big.size()));
}

struct HeaderCase {
  uint32_t number;
  uint8_t type;
  uint32_t page;
  std::vector<uint32_t> referred;
  size_t size;  // the header's bytes
};

// Writes each header, parses it back and compares the fields. The sizes in the table are worked
// out by hand, so a writer and a parser that agree on a wrong width still fail.
TEST(Jbig2SegmentHeaderWriter, DecoderParsesWhatItWrites) {
  std::vector<uint32_t> seven(7), forty(40);
  for (uint32_t i = 0; i < 7; ++i) seven[i] = i + 1;
  for (uint32_t i = 0; i < 40; ++i) forty[i] = 70000 + i;
  // A size is 4 for the number, 1 for the flags, the count field, the referred numbers, 1 or 4 for
  // the page and 4 for the data length. The width of the referred numbers follows the segment's
  // own number: 256 still uses one byte, 257 two and 65537 four. The long count form takes 4 bytes
  // plus one retention bit for each referred segment and one more, so 40 of them need 41 bits, or
  // 6 bytes.
  const HeaderCase cases[] = {
      {1, 48, 1, {}, 11},                                  // short form, 1-byte page
      {2, 39, 255, {1}, 12},                               // 1-byte referred number
      {256, 6, 300, {1, 2, 3, 4}, 18},                     // four bytes of page, 4 referred
      {257, 6, 1, {1, 256}, 15},                           // 2-byte referred numbers
      {65537, 6, 70000, {65536, 3}, 22},                   // 4-byte numbers and page
      {9, 6, 1, seven, 4 + 1 + 4 + 1 + 7 + 1 + 4},         // long form, 1 retention byte
      {100000, 0, 1, forty, 4 + 1 + 4 + 6 + 160 + 1 + 4},  // long form, 6 retention bytes
      {3, 51, 0, {}, 11},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.number);
    Jbig2SegmentHeader h;
    h.number = c.number;
    h.flags = c.type;
    h.page = c.page;
    h.dataLength = 0x01020304;
    h.referred.Append(c.referred.data(), c.referred.size());
    Jbig2OutBuffer out;
    ASSERT_TRUE(Jbig2WriteSegmentHeader(h, &out));
    EXPECT_EQ(c.size, out.size());
    Jbig2SegmentHeader back;
    // A header cut short gives 0, not a failure code, so a caller can tell it apart from a parsed
    // length.
    EXPECT_EQ(0, ParseSegmentHeader(out.data(), out.size() - 1, &back));  // one byte short
    ASSERT_EQ(static_cast<int64_t>(out.size()), ParseSegmentHeader(out.data(), out.size(), &back));
    EXPECT_EQ(c.number, back.number);
    EXPECT_EQ(c.type, back.type());
    // Bit 0x40 of the flags marks a page number of 4 bytes, used from page 256 on.
    EXPECT_EQ(c.page > 255, (back.flags & 0x40) != 0);
    EXPECT_EQ(c.page, back.page);
    EXPECT_EQ(0x01020304u, back.dataLength);
    EXPECT_EQ(c.referred, std::vector<uint32_t>(back.referred.begin(), back.referred.end()));
  }
}

TEST(Jbig2SegmentHeaderWriter, ShortAndLongReferredCountBytes) {
  Jbig2SegmentHeader h;
  h.number = 6;
  h.flags = 6;
  h.page = 1;
  const uint32_t refs[5] = {1, 2, 3, 4, 5};
  h.referred.Append(refs, 4);
  Jbig2OutBuffer out;
  ASSERT_TRUE(Jbig2WriteSegmentHeader(h, &out));
  // Byte 5 follows the 4 bytes of the number and the flags byte.
  EXPECT_EQ(0x80, out.data()[5]);  // 4 << 5
  h.referred.Push(refs[4]);
  out.Clear();
  ASSERT_TRUE(Jbig2WriteSegmentHeader(h, &out));
  // Five no longer fit the short form. The count becomes 4 bytes with the top three bits set, E0
  // 00 00 05, followed by one retention byte for 6 bits.
  EXPECT_EQ(Bytes({0xE0, 0, 0, 5, 0}), Bytes(out.data() + 5, out.data() + 10));
}

// Three segments: file header, then headers and data as the layout says.
struct LayoutFixture {
  Jbig2Encoding encoding;
  LayoutFixture() {
    // Add numbers the segments from 1 in the order of the calls, which is why the second can refer
    // to the first as 1.
    encoding.Add(48, 1)->data.Append("abc", 3);
    const uint32_t one = 1;
    encoding.Add(39, 1, &one, 1)->data.Append("de", 2);
    encoding.Add(51, 0);
  }
  // Gives the bytes expected for one segment's header. The data length has to be set first, since
  // it is part of what is written.
  Bytes Header(size_t i) {
    Jbig2OutBuffer b;
    Jbig2OutSegment& s = encoding.at(i);
    s.header.dataLength = static_cast<uint32_t>(s.data.size());
    Jbig2WriteSegmentHeader(s.header, &b);
    return BytesOf(b);
  }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Jbig2Encoding, WritesSequentialAndRandomAccessLayouts) {
  LayoutFixture f;
  EXPECT_EQ(3u, f.encoding.at(2).header.number);
  const Bytes magic(kJbig2FileMagic, kJbig2FileMagic + 8);
  const Bytes abc{'a', 'b', 'c'}, de{'d', 'e'};
  // The layouts show what the three fields do: the first puts the file header in front, the second
  // places each segment's data right after its header instead of after all headers, and the third
  // is the page count in the file header. Two data parts and three headers make 5 writes, and the
  // file header a sixth, as the third segment has no data.
  struct Case {
    Jbig2Layout layout;
    Bytes expected;
    int64_t writes;
  } cases[] = {
      {{false, true, 0}, Cat({f.Header(0), abc, f.Header(1), de, f.Header(2)}), 5},
      {{true, true, 1},
       Cat({magic, {1, 0, 0, 0, 1}, f.Header(0), abc, f.Header(1), de, f.Header(2)}),
       6},
      {{true, false, 2},
       Cat({magic, {0, 0, 0, 0, 2}, f.Header(0), f.Header(1), f.Header(2), abc, de}),
       6},
  };
  for (const Case& c : cases) {
    pdfcodecs_test::FailingStream out;
    ASSERT_EQ(0, f.encoding.Write(&out, c.layout));
    EXPECT_EQ(c.expected, out.written);
    EXPECT_EQ(c.writes, out.writes);  // one Write per header and per non-empty data
  }
}

TEST(Jbig2Encoding, FailuresStopTheWritingOrWriteNothing) {
  LayoutFixture f;
  for (int64_t at = 0; at < 5; ++at) {
    pdfcodecs_test::FailingStream out;
    out.failWriteAt = at;
    out.failCode = kErrStreamIO;
    EXPECT_EQ(kErrStreamIO, f.encoding.Write(&out, {true, false, 3}));
    // The failing write is the last one made: a failure at index 2 means three calls.
    EXPECT_EQ(at + 1, out.writes);
  }
  pdfcodecs_test::FailingStream out;
  {
    pdfcodecs_test::ScopedAllocLimit none(0);
    // The missing memory has to be noticed before the first write, so the stream does not end up
    // with half a file.
    EXPECT_EQ(kErrNoMemory, f.encoding.Write(&out, {true, true, 3}));
  }
  EXPECT_EQ(0, out.writes);
  // A segment whose data lost bytes is never written as if whole.
  {
    pdfcodecs_test::ScopedAllocLimit none(0);
    Bytes big(9000);
    // The 9000 bytes cannot be stored under the limit. The buffer keeps its failed state after the
    // scope ends, so the Write below fails although memory is back.
    f.encoding.at(0).data.Append(big.data(), big.size());
  }
  EXPECT_EQ(kErrNoMemory, f.encoding.Write(&out, {false, true, 0}));
  // The same stream served both attempts, so neither of them wrote anything.
  EXPECT_EQ(0, out.writes);
}

}  // namespace
