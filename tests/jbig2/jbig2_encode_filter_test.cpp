// JBIG2Encode and JBIG2Encode2 with DJBIG2_Codec behind the second: what they write decodes
// with JBIG2Decode and with jbig2dec to the rows given; the buffer codec's pushing and
// segments; failures of arguments, input, output and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jbig2/jbig2_encoder_pages.h"
#include "jbig2/jbig2_segment.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJBIG2_Codec;

using Encoder = int32_t (*)(pdfcodecs::DSIO*, pdfcodecs::DSIO*, uint32_t, uint32_t, uint32_t,
                            uint32_t);

// Gives back what was written even if the encoder failed. The code is in *result, and the caller
// has to look at it before using the bytes.
Bytes EncodeWith(Encoder encode, const Page& p, uint32_t options, int32_t* result) {
  // PDF polarity, with the bits after each row's last pixel set to 0 (black, if they were
  // pixels).
  FailingStream in(PdfRows(p)), out;
  *result = encode(&out, &in, p.width, p.height, 0, options);
  return out.written;
}

Bytes DecodeWithFilter(const Bytes& stream, uint32_t* w, uint32_t* h) {
  pdfcodecs::DSizedMemoryBlock in, out;
  Fill(in, stream);
  out.Create(0, 0);
  // This is an EXPECT because an ASSERT cannot stand in a function that returns a value. After a
  // failed decode the function goes on and returns whatever the output holds.
  EXPECT_EQ(0, pdfcodecs::JBIG2Decode(&out, &in, 0, static_cast<int64_t>(stream.size()), nullptr, 0,
                                      0, *w, *h, 0));
  return Contents(out);
}

struct FilterCase {
  const char* name;
  Encoder encode;
  // The same bits mean different things to the two encoders: 1 and 2 are modes for JBIG2Encode,
  // but for JBIG2Encode2 they are flags for the box and for symbols, which combine to 3.
  uint32_t options;
};

TEST(Jbig2EncodeFilters, WhatTheyWriteDecodesToTheRowsGiven) {
  // A single black pixel in the last column of the last row: x = 69 is bit 0x80 >> 5 of byte 8 in
  // row 19. A box cut one pixel short at the right or at the bottom would lose it.
  Page corner = Uniform(70, 20, false);
  corner.Set(69, 19);
  // Widths 13, 1, 33, 70 and 850 leave unused bits in the last byte of a row, while 40 leaves
  // none. The white pages have no black pixel from which a box could be taken.
  const std::vector<Page> pages = {Noise(13, 11, 1),     Uniform(1, 1, true),
                                   Uniform(1, 1, false), Uniform(40, 9, false),
                                   Uniform(33, 7, true), corner,
                                   Text(850, 1100, 200)};
  const FilterCase cases[] = {{"Encode mode 0", pdfcodecs::JBIG2Encode, 0x00},
                              {"Encode mode 0 end of page", pdfcodecs::JBIG2Encode, 0x10},
                              {"Encode mode 1", pdfcodecs::JBIG2Encode, 0x01},
                              {"Encode2", pdfcodecs::JBIG2Encode2, 0},
                              {"Encode2 box", pdfcodecs::JBIG2Encode2, 1},
                              {"Encode mode 2", pdfcodecs::JBIG2Encode, 0x02},
                              {"Encode2 symbols", pdfcodecs::JBIG2Encode2, 2},
                              {"Encode2 symbols and box", pdfcodecs::JBIG2Encode2, 3}};
  for (const FilterCase& c : cases) {
    for (const Page& p : pages) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(p.width) + "x" +
                   std::to_string(p.height));
      int32_t r = -1;
      const Bytes stream = EncodeWith(c.encode, p, c.options, &r);
      ASSERT_EQ(0, r);
      uint32_t w = 0, h = 0;
      const Bytes rows = DecodeWithFilter(stream, &w, &h);
      EXPECT_EQ(p.width, w);
      EXPECT_EQ(p.height, h);
      // PdfRows has the bits after the last pixel at 0, so the decoded rows are cut the same way
      // before they are compared.
      EXPECT_TRUE(PdfRows(p) == PixelsOnly(rows, w));
      const PeerPage peer = Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
      // The peer's rows have 1 for black, the form of p.rows itself, so they are compared without
      // inverting.
      EXPECT_TRUE(peer.ok && peer.width == p.width && peer.rows == p.rows);
    }
  }
}

// The segments DJBIG2_Codec wrote, in order: (number, type, page) and each one's data.
struct Segments {
  std::vector<pdfcodecs::Jbig2SegmentHeader> headers;
  // Entry i belongs to header i; ParseEmbedded adds to both in the same pass.
  std::vector<Bytes> data;
};

Segments ParseEmbedded(const Bytes& s) {
  Segments out;
  size_t at = 0;
  while (at < s.size()) {
    pdfcodecs::Jbig2SegmentHeader h;
    // n is the length of the header. With 0 or less no header could be parsed, and the loop ends
    // with at short of the size.
    const int64_t n = pdfcodecs::ParseSegmentHeader(s.data() + at, s.size() - at, &h);
    if (n <= 0 || at + n + h.dataLength > s.size()) break;
    at += n;
    out.data.emplace_back(s.begin() + at, s.begin() + at + h.dataLength);
    at += h.dataLength;
    // The move comes last because h.dataLength is still needed by the lines above.
    out.headers.push_back(std::move(h));
  }
  // Catches a header that did not parse and data that would run past the end, since both leave at
  // below the size.
  EXPECT_EQ(s.size(), at);
  return out;
}

// Takes the output in pieces, so that a test can choose an area far smaller than the stream. The
// tests call it after Finish, when the closing segments are in the output too.
Bytes Drain(DJBIG2_Codec& codec, size_t piece) {
  Bytes all;
  std::vector<uint8_t> area(piece);
  while (codec.GetAvailOut() > 0) {
    // Read before SetOutBuffer, which uses up what is available. In the last round fewer than
    // piece bytes may be left, and only that many are copied from area.
    const size_t n = std::min<size_t>(piece, codec.GetAvailOut());
    EXPECT_EQ(0, codec.SetOutBuffer(area.data(), static_cast<uint32_t>(piece)));
    all.insert(all.end(), area.begin(), area.begin() + n);
  }
  return all;
}

TEST(Jbig2BufferCodec, SetInBufferWantsEveryRowWhateverTheChunking) {
  const Page p = Noise(29, 17, 3);
  const Bytes rows = PdfRows(p);  // 4 bytes a row, 68 in all
  // The chunks are parts of a row, one row (4), pieces that cross row ends (7), the exact page
  // (68), and the page with its 32 extra bytes in one call (100).
  for (size_t chunk : {1, 3, 4, 7, 68, 100}) {
    SCOPED_TRACE(chunk);
    DJBIG2_Codec codec;
    ASSERT_EQ(0, codec.InitEncoder(1, -1));
    ASSERT_EQ(0, codec.StartPage(p.width, p.height, 0, 0, 0, 0));
    // A call without bytes asks for the state: 1 while rows are missing, 0 once all are in.
    EXPECT_EQ(1, codec.SetInBuffer(nullptr, 0));
    EXPECT_EQ(-1, codec.Encode());  // rows missing
    Bytes input = rows;
    input.resize(rows.size() + 32, 0x00);  // bytes past the page are ignored
    for (size_t at = 0; at < input.size(); at += chunk) {
      const size_t n = std::min(chunk, input.size() - at);
      const int32_t r = codec.SetInBuffer(input.data() + at, static_cast<uint32_t>(n));
      // With chunks of 7, the call at 56 ends at byte 63 and still wants more. The one at 63 ends
      // at 70, past the page's 68 bytes, and must give 0, as must the calls after it.
      ASSERT_EQ(at + n < rows.size() ? 1 : 0, r) << at;
    }
    EXPECT_EQ(0, codec.SetInBuffer(nullptr, 0));
    ASSERT_EQ(0, codec.Encode());
    EXPECT_EQ(-1, codec.Encode());  // once
    ASSERT_EQ(0, codec.EndPage(0));
    ASSERT_EQ(0, codec.Finish(0));
    // Pieces of 5 bytes are shorter than a segment header, so headers are split between calls.
    const Bytes stream = Drain(codec, 5);
    const PeerPage peer = Jbig2decEmbeddedPage(stream.data(), stream.size(), nullptr, 0);
    EXPECT_TRUE(peer.ok && peer.rows == p.rows);
  }
}

TEST(Jbig2BufferCodec, TwoPagesWithEndsAndResolutions) {
  DJBIG2_Codec codec;
  // AddInfo is refused here, yet the pages after it must be coded as usual.
  EXPECT_EQ(-1, codec.AddInfo(u"Title", u"x"));
  const Page a = Noise(20, 5, 1), b = Uniform(9, 3, false);
  for (const Page* p : {&a, &b}) {
    // Flag 1 asks for the box, 300 and 600 are the two resolutions, and 0x04 goes into the flags
    // byte of the page information.
    ASSERT_EQ(0, codec.StartPage(p->width, p->height, 1, 300, 600, 0x04));
    Bytes rows = PdfRows(*p);
    ASSERT_EQ(0, codec.SetInBuffer(rows.data(), static_cast<uint32_t>(rows.size())));
    ASSERT_EQ(0, codec.Encode());
    ASSERT_EQ(0, codec.EndPage(1));
  }
  ASSERT_EQ(0, codec.Finish(1));
  const Segments s = ParseEmbedded(Drain(codec, 16384));
  ASSERT_EQ(7u, s.headers.size());
  const uint32_t types[] = {48, 39, 49, 48, 39, 49, 51}, pages[] = {1, 1, 1, 2, 2, 2, 0};
  // The numbers run from 1 to 7 across both pages. The end of file belongs to no page, so its page
  // is 0.
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(i + 1, s.headers[i].number);
    EXPECT_EQ(types[i], s.headers[i].type());
    EXPECT_EQ(pages[i], s.headers[i].page);
  }
  // Width 20 and height 5, then 0x012C = 300 and 0x0258 = 600. The flags byte is 0x05: the 0x04
  // passed to StartPage with bit 0 set as well. The last two bytes are 0 for a page without
  // stripes.
  EXPECT_EQ(Bytes({0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 1, 0x2C, 0, 0, 2, 0x58, 0x05, 0, 0}), s.data[0]);
  // The box of a page without black pixels is the whole page.
  EXPECT_EQ(Bytes({0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            Bytes(s.data[4].begin(), s.data[4].begin() + 17));
  // Arithmetic coded data closes with the marker FF AC, so its second byte is the last of the
  // segment.
  EXPECT_EQ(0xAC, s.data[4].back());
}

// Flag 2: a symbol dictionary and a text region referring to it, numbered on from the
// page information, then a generic region of the components seen once when they are many
// pixels; a page more than half black, or where little repeats, is a generic region.
TEST(Jbig2BufferCodec, SymbolCodingWritesDictionaryAndTextRegion) {
  // The text page, the black page and unique, with one ring and six different bars, each end as
  // one generic region. The 30 equal rings of repeated need no generic region, while mixed also
  // has components seen once and gets a dictionary, a text region and a generic region.
  const Page text = Text(400, 300, 200), black = Uniform(30, 10, true);
  const Page mixed = GlyphPage(30, 5, true, true), repeated = GlyphPage(30, 0, false, false);
  const Page unique = GlyphPage(1, 6, false, false);
  struct Case {
    // A reference, so the pages declared above have to outlive the cases.
    const Page& page;
    std::vector<uint32_t> types;
  } cases[] = {{mixed, {48, 0, 6, 39, 49, 48, 0, 6, 39, 49, 51}},
               {text, {48, 39, 49, 48, 39, 49, 51}},
               {repeated, {48, 0, 6, 49, 48, 0, 6, 49, 51}},
               {unique, {48, 39, 49, 48, 39, 49, 51}},
               {black, {48, 39, 49, 48, 39, 49, 51}}};
  for (const Case& c : cases) {
    DJBIG2_Codec codec;
    // The same page is coded twice to show that segment numbers run on and that a second page
    // coded with symbols gets a dictionary of its own.
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(0, codec.StartPage(c.page.width, c.page.height, DJBIG2_Codec::kSymbols, 0, 0, 0));
      Bytes rows = PdfRows(c.page);
      ASSERT_EQ(0, codec.SetInBuffer(rows.data(), static_cast<uint32_t>(rows.size())));
      ASSERT_EQ(0, codec.Encode());
      ASSERT_EQ(0, codec.EndPage(1));
    }
    ASSERT_EQ(0, codec.Finish(1));
    const Bytes stream = Drain(codec, 4096);
    const Segments s = ParseEmbedded(stream);
    ASSERT_EQ(c.types.size(), s.headers.size());
    for (size_t i = 0; i < s.headers.size(); ++i) {
      EXPECT_EQ(i + 1, s.headers[i].number);
      EXPECT_EQ(c.types[i], s.headers[i].type());
      const std::vector<uint32_t> referred(s.headers[i].referred.begin(),
                                           s.headers[i].referred.end());
      // A text region refers to the dictionary just before it. Numbers start at 1, so the segment
      // before index i has number i: in mixed, index 2 refers to segment 2 and, on the second
      // page, index 7 to segment 7. The other segments refer to nothing.
      EXPECT_EQ(c.types[i] == 6 ? std::vector<uint32_t>{uint32_t(i)} : std::vector<uint32_t>{},
                referred);
    }
    // jbig2dec reads the stream as well as our decoder, so a mistake shared by our encoder and
    // decoder would still show.
    const std::vector<PeerPage> peer = Jbig2decPages(stream.data(), stream.size(), true);
    ASSERT_EQ(2u, peer.size());
    for (const PeerPage& got : peer) EXPECT_TRUE(got.rows == c.page.rows);
    const std::vector<PeerPage> ours = DecodeOurs(stream, true);
    ASSERT_EQ(2u, ours.size());
    for (const PeerPage& got : ours) EXPECT_TRUE(got.rows == c.page.rows);
  }
}

TEST(Jbig2BufferCodec, RefusesPagesItCannotCode) {
  DJBIG2_Codec codec;
  uint8_t byte = 0;
  EXPECT_EQ(-1, codec.SetInBuffer(&byte, 1));  // no page
  EXPECT_EQ(-1, codec.Encode());
  {
    // No allocation is allowed in this block. Together with the later check that OutOfMemory is
    // false, this shows that the sizes are refused before memory is asked for.
    ScopedAllocLimit none(0);
    EXPECT_EQ(-1, codec.StartPage(0, 5, 0, 0, 0, 0));
    EXPECT_EQ(-1, codec.StartPage(5, 0, 0, 0, 0, 0));
    // 70000 x 70000 is 4.9 * 10^9 pixels, more than 32 bits can count.
    EXPECT_EQ(-1, codec.StartPage(70000, 70000, 0, 0, 0, 0));
  }
  // A refused StartPage must not leave a page open.
  EXPECT_EQ(-1, codec.SetInBuffer(&byte, 1));
  EXPECT_EQ(0, codec.GetAvailOut());
  EXPECT_FALSE(codec.OutOfMemory());
  // The refusals must not spoil the codec: a page of 8 x 1 pixels is accepted afterwards, and a
  // single byte completes it.
  ASSERT_EQ(0, codec.StartPage(8, 1, DJBIG2_Codec::kSymbols, 0, 0, 0));
  EXPECT_EQ(0, codec.SetInBuffer(&byte, 1));
}

TEST(Jbig2EncodeFilters, BadSizesAndShortInput) {
  const Page p = Noise(16, 4, 2);
  // All the calls below write to this one stream, so the check at the end covers each of them.
  FailingStream out;
  for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 4}, {16, 0}, {70000, 70000}}) {
    FailingStream in(PdfRows(p));
    ScopedAllocLimit none(0);  // refused before anything is allocated
    EXPECT_EQ(pdfcodecs::kErrLimits, pdfcodecs::JBIG2Encode(&out, &in, w, h, 0, 0));
  }
  for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 4}, {16, 0}, {70000, 70000}}) {
    FailingStream in(PdfRows(p));
    // JBIG2Encode2 answers with the same code whether the size is refused or, as below, the input
    // is too short; JBIG2Encode tells the two apart.
    EXPECT_EQ(pdfcodecs::kErrCodecUnfinished, pdfcodecs::JBIG2Encode2(&out, &in, w, h, 0, 0));
  }
  // 16 x 4 pixels are 8 bytes, so with 7 the last row is incomplete.
  Bytes shortRows = PdfRows(p);
  shortRows.pop_back();
  FailingStream in1(shortRows), in2(shortRows), empty;
  EXPECT_EQ(pdfcodecs::kErrCodecUnfinished, pdfcodecs::JBIG2Encode2(&out, &in1, 16, 4, 0, 0));
  EXPECT_EQ(pdfcodecs::kErrCodecUnfinished, pdfcodecs::JBIG2Encode2(&out, &empty, 16, 4, 0, 0));
  EXPECT_EQ(pdfcodecs::kErrEndOfData, pdfcodecs::JBIG2Encode(&out, &in2, 16, 4, 0, 0));
  FailingStream in3(PdfRows(p));
  EXPECT_EQ(-1, pdfcodecs::JBIG2Encode(&out, &in3, 16, 4, 0, 3));  // mode 3
  EXPECT_TRUE(out.written.empty());
}

TEST(Jbig2EncodeFilters, StreamFailuresAreReturned) {
  const Page p = Text(300, 200, 200);
  for (Encoder encode : {pdfcodecs::JBIG2Encode, pdfcodecs::JBIG2Encode2}) {
    FailingStream seekFails(PdfRows(p)), readFails(PdfRows(p)), out;
    seekFails.failSeek = 0;
    readFails.failReadAt = 0;
    // The code is set on the stream, so finding it in the result shows that the encoder passes on
    // what the stream gave.
    seekFails.failCode = readFails.failCode = 0x82020999u;
    EXPECT_EQ(int32_t(0x82020999u), encode(&out, &seekFails, p.width, p.height, 0, 0));
    EXPECT_EQ(int32_t(0x82020999u), encode(&out, &readFails, p.width, p.height, 0, 0));
    FailingStream goodIn(PdfRows(p)), good;
    // The clean run counts the writes, so that the loop below can fail each of them in turn.
    ASSERT_EQ(0, encode(&good, &goodIn, p.width, p.height, 0, 0));
    for (int64_t at = 0; at < good.writes; ++at) {
      FailingStream in(PdfRows(p)), failing;
      failing.failWriteAt = at;
      failing.failCode = pdfcodecs::kErrStreamIO;
      EXPECT_EQ(pdfcodecs::kErrStreamIO, encode(&failing, &in, p.width, p.height, 0, 0));
      // The failing write has to be the last one: an encoder that went on writing would raise the
      // count.
      EXPECT_EQ(at + 1, failing.writes);
    }
  }
}

TEST(Jbig2EncodeFilters, MemoryFailuresWriteNothingAndLeakNothing) {
  const Page p = Text(300, 200, 200);
  const struct {
    Encoder encode;
    // The two encoders report a memory failure with different codes, so the sweep has to be told
    // which to expect.
    int32_t noMemory;
  } cases[] = {{pdfcodecs::JBIG2Encode, pdfcodecs::kErrNoMemory},
               {pdfcodecs::JBIG2Encode2, pdfcodecs::kErrNoMemoryF4}};
  for (const auto& c : cases) {
    // For JBIG2Encode these are modes 0 to 2; for JBIG2Encode2 they are no flag, the box, and
    // symbols.
    for (uint32_t options : {0u, 1u, 2u}) {
      SweepAllocations(pdfcodecs::kOk, c.noMemory, [&](const Limited& limited) {
        FailingStream in(PdfRows(p)), out;
        const int32_t r =
            limited([&] { return c.encode(&out, &in, p.width, p.height, 0, options); });
        if (r != 0) {
          // This holds for a failure at any allocation, even the last, so an encoder must not
          // write until it has all its memory.
          EXPECT_TRUE(out.written.empty());
        }
        return r;
      });
    }
  }
}

}  // namespace
}  // namespace pdfcodecs_test
