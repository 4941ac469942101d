// The page encoder (DJbig2Codec's encoder side): every stream it writes decodes with our
// decoder and with jbig2dec to exactly the pages encoded, over page modes x organisations
// x page shapes; the segment layout of each organisation; the bounding box; the bits after
// a row's last pixel; failures of arguments, streams and memory.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jbig2/jbig2_encoder_pages.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2/jbig2dec_peer.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;

// The three ways a JBIG2 stream can be laid out. Embedded has no file header, sequential puts each
// segment's data right after its header, and random access puts all the headers before all the
// data.
enum class Org { kEmbedded, kSequential, kRandomAccess };

// Random access asks for the file header alone. Its end-of-file segment is written without
// kEncodeEndOfFile, because that segment is what closes the list of headers.
uint32_t FlagsOf(Org org) {
  switch (org) {
    case Org::kEmbedded:
      return 0;
    case Org::kSequential:
      return DJbig2Codec::kEncodeFileHeader | DJbig2Codec::kEncodeSequential |
             DJbig2Codec::kEncodeEndOfFile;
    default:
      return DJbig2Codec::kEncodeFileHeader;
  }
}

// Encodes the pages through copies made by Dirty, whose bits after each row's last pixel are set,
// so an encoder that took those bits for pixels would give wrong pages or boxes.
Bytes EncodePages(const std::vector<Page>& pages, uint32_t options, uint32_t flags,
                  int32_t* result = nullptr) {
  DJbig2Codec codec;
  codec.InitEncoder(options);
  for (const Page& p : pages) {
    // The copy dies at the end of each turn, before Encode runs, so the encoder must not need the
    // caller's rows once AddPage has returned.
    Page dirty = Dirty(p);
    EXPECT_EQ(0, codec.AddPage(dirty.rows.data(), p.width, p.height, p.RowBytes()));
  }
  pdfcodecs::DSizedMemoryBlock out;
  out.Create(0, 0);
  const int32_t r = codec.Encode(&out, flags);
  if (result) *result = r;
  EXPECT_TRUE(result || r == 0) << std::hex << r;
  return Contents(out);
}

struct Shapes {
  std::string name;
  std::vector<Page> pages;
};

// Sizes such as 13, 99, 203 and 301 are not multiples of 8 and leave unused bits in the last byte
// of a row. The corner page has two black pixels, at (7, 3) and (299, 199), so its bounding box of
// 293 x 197 is almost the page and almost all white.
std::vector<Shapes> AllShapes() {
  Page corner = Uniform(300, 200, false);
  corner.Set(299, 199);
  corner.Set(7, 3);
  return {
      {"13x11 noise", {Noise(13, 11, 1)}},
      {"1x1 white", {Uniform(1, 1, false)}},
      {"1x1 black", {Uniform(1, 1, true)}},
      {"white", {Uniform(100, 50, false)}},
      {"black", {Uniform(99, 40, true)}},
      {"1 wide", {Noise(1, 300, 2)}},
      {"1 tall", {Noise(301, 1, 3)}},
      {"two far pixels", {corner}},
      {"three pages", {Noise(17, 9, 4), Uniform(8, 8, true), Text(203, 150, 200)}},
      {"text 200 dpi", {Text(850, 1100, 200)}},
      {"text 300 dpi", {Text(1275, 1650, 300)}},
      {"noisy scan", {Noise(777, 333, 5)}},
      // Symbols of the components that repeat and a generic region of the others.
      {"glyphs repeated and unique, nested", {GlyphPage(30, 5, true, true)}},
      {"glyphs all repeated", {GlyphPage(30, 0, false, false)}},
      {"glyphs all unique", {GlyphPage(1, 6, false, false)}},
      {"three glyph pages",
       {GlyphPage(30, 0, false, true), GlyphPage(1, 6, true, false),
        GlyphPage(30, 5, true, false)}},
  };
}

TEST(Jbig2PageEncoder, EveryStreamDecodesToThePagesWithOursAndJbig2dec) {
  const std::vector<Shapes> shapes = AllShapes();
  // The mode goes into the options from bit 4 up, and 0x100 asks for end-of-page segments: mode 2
  // with three pages gives 0x120.
  for (uint32_t mode : {0u, 1u, 2u}) {
    for (Org org : {Org::kEmbedded, Org::kSequential, Org::kRandomAccess}) {
      for (const Shapes& s : shapes) {
        // Several pages in an embedded stream need their end-of-page segments.
        const uint32_t options = mode << 4 | (s.pages.size() > 1 ? 0x100 : 0);
        SCOPED_TRACE(s.name + " mode " + std::to_string(mode) + " org " +
                     std::to_string(static_cast<int>(org)));
        const Bytes stream = EncodePages(s.pages, options, FlagsOf(org));
        const bool embedded = org == Org::kEmbedded;
        // Neither decoder can tell from the pages alone that the file header is absent, so both
        // are told when the stream is embedded.
        ExpectSamePages(s.pages, DecodeOurs(stream, embedded), "ours");
        ExpectSamePages(s.pages, Jbig2decPages(stream.data(), stream.size(), embedded), "jbig2dec");
      }
    }
  }
}

// The segments of a stream, read back with the decoder's header parser.
struct Parsed {
  // Both header fields stay 0 when the stream is parsed without a file header.
  uint8_t fileFlags = 0;
  uint32_t filepages = 0;
  std::vector<pdfcodecs::Jbig2SegmentHeader> headers;
  std::vector<Bytes> data;
};

// Splits a stream into headers and data so that headers[i] and data[i] belong together in either
// layout. It trusts the data lengths to lie inside the stream, so it is only for streams the
// encoder has just written.
Parsed Parse(const Bytes& s, bool fileHeader, bool sequential) {
  Parsed p;
  size_t at = 0;
  if (fileHeader) {
    // The flags follow the 8 identifying bytes and the page count takes the next 4, so the first
    // segment header starts at 8 + 1 + 4 = 13.
    p.fileFlags = s[8];
    p.filepages = pdfcodecs::Jbig2ReadBE(s.data(), s.size(), 9, 4);
    at = 13;
  }
  for (;;) {
    pdfcodecs::Jbig2SegmentHeader h;
    if (at >= s.size()) break;
    const int64_t n = pdfcodecs::ParseSegmentHeader(s.data() + at, s.size() - at, &h);
    // Stopping at a header that does not parse leaves `at` short of the end, which the check after
    // the loops reports.
    if (n <= 0) break;
    at += n;
    // Taken now because the header is moved from before the type is tested below.
    const uint8_t type = h.type();
    if (sequential) {
      p.data.emplace_back(s.begin() + at, s.begin() + at + h.dataLength);
      at += h.dataLength;
    }
    p.headers.push_back(std::move(h));
    // In random access the end-of-file header is the last one. Reading on would take the data of
    // the first segment for a header.
    if (!sequential && type == 51) break;
  }
  // The data parts follow in the order of their headers, so the lengths alone find them.
  for (size_t i = 0; !sequential && i < p.headers.size(); ++i) {
    p.data.emplace_back(s.begin() + at, s.begin() + at + p.headers[i].dataLength);
    at += p.headers[i].dataLength;
  }
  // Every byte must belong to a header or to data, which also catches anything written after the
  // last segment.
  EXPECT_EQ(s.size(), at);
  return p;
}

// Gathers one header field over all segments in stream order, so that a test compares a whole
// layout with one list.
std::vector<uint32_t> Field(const Parsed& p,
                            uint32_t (*get)(const pdfcodecs::Jbig2SegmentHeader&)) {
  std::vector<uint32_t> v;
  for (const auto& h : p.headers) v.push_back(get(h));
  return v;
}
uint32_t TypeOf(const pdfcodecs::Jbig2SegmentHeader& h) {
  return h.type();
}
uint32_t NumberOf(const pdfcodecs::Jbig2SegmentHeader& h) {
  return h.number;
}
uint32_t PageOf(const pdfcodecs::Jbig2SegmentHeader& h) {
  return h.page;
}

const Bytes kMagic = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

TEST(Jbig2PageEncoder, SequentialFileOfTwoPagesWithEndOfPage) {
  const Bytes s =
      EncodePages({Noise(20, 10, 1), Noise(9, 30, 2)}, 0x100, FlagsOf(Org::kSequential));
  ASSERT_EQ(kMagic, Bytes(s.begin(), s.begin() + 8));
  const Parsed p = Parse(s, true, true);
  // Bit 0 set means sequential organisation; the random-access test expects 0 here.
  EXPECT_EQ(1, p.fileFlags);
  EXPECT_EQ(2u, p.filepages);
  // Page information (48), immediate lossless generic region (39) and end of page (49) for each
  // page, then one end of file (51).
  EXPECT_EQ(std::vector<uint32_t>({48, 39, 49, 48, 39, 49, 51}), Field(p, TypeOf));
  // Numbers run on across pages, and the end-of-file segment belongs to no page, so its page is 0.
  EXPECT_EQ(std::vector<uint32_t>({1, 2, 3, 4, 5, 6, 7}), Field(p, NumberOf));
  EXPECT_EQ(std::vector<uint32_t>({1, 1, 1, 2, 2, 2, 0}), Field(p, PageOf));
  // Page information: size, resolutions 0, eventually lossless, no striping.
  EXPECT_EQ(Bytes({0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}), p.data[0]);
  // Segments 1 and 4 are the two generic regions.
  for (size_t i : {1, 4}) {
    const Bytes& region = p.data[i];
    // 17 bytes of region information, 1 of flags, 8 of AT pixels for template 0 and the 2 of the
    // closing marker make 28.
    ASSERT_GE(region.size(), 28u);
    EXPECT_EQ(0xFF, region[region.size() - 2]);
    EXPECT_EQ(0xAC, region.back());
  }
}

TEST(Jbig2PageEncoder, RandomAccessWritesEveryHeaderFirstEndedByEndOfFile) {
  const Bytes s = EncodePages({Noise(20, 10, 1)}, 0, DJbig2Codec::kEncodeFileHeader);
  ASSERT_EQ(kMagic, Bytes(s.begin(), s.begin() + 8));
  const Parsed p = Parse(s, true, false);
  EXPECT_EQ(0, p.fileFlags);
  EXPECT_EQ(1u, p.filepages);
  // No 49, as 0x100 is not among the options, but a 51 although only the file header was asked
  // for.
  EXPECT_EQ(std::vector<uint32_t>({48, 39, 51}), Field(p, TypeOf));
  // Four 4-byte numbers, one byte of flags and two of striping.
  EXPECT_EQ(19u, p.data[0].size());
}

TEST(Jbig2PageEncoder, EmbeddedStreamHasNoFileHeaderAndEndsAsAsked) {
  const Bytes bare = EncodePages({Noise(20, 10, 1)}, 0, 0);
  EXPECT_EQ(std::vector<uint32_t>({48, 39}), Field(Parse(bare, false, true), TypeOf));
  const Bytes ended = EncodePages({Noise(20, 10, 1)}, 0x100, DJbig2Codec::kEncodeEndOfFile);
  EXPECT_EQ(std::vector<uint32_t>({48, 39, 49, 51}), Field(Parse(ended, false, true), TypeOf));
}

// The region information of an embedded stream's second segment, the first being the page
// information: width, height, x and y in 4 bytes each, then a byte with the operator.
Bytes RegionInfo(const Bytes& stream) {
  const Parsed p = Parse(stream, false, true);
  return Bytes(p.data[1].begin(), p.data[1].begin() + 17);
}

TEST(Jbig2PageEncoder, BoundingBoxRegionOrWholePage) {
  Page p = Uniform(40, 30, false);
  p.Set(5, 7);
  p.Set(20, 12);
  // Mode 1 codes only the box of the black pixels: 20 - 5 + 1 = 16 wide and 12 - 7 + 1 = 6 high,
  // at (5, 7).
  EXPECT_EQ(Bytes({0, 0, 0, 16, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 7, 0}),
            RegionInfo(EncodePages({p}, 0x10, 0)));
  // Bits after the last pixel are set in what is added: they make no box.
  EXPECT_EQ(Bytes({0, 0, 0, 13, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            RegionInfo(EncodePages({Uniform(13, 4, false)}, 0x10, 0)));
  // Mode 0 looks for no box, so the same page gives a region of 40 x 30 at the origin.
  EXPECT_EQ(Bytes({0, 0, 0, 40, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            RegionInfo(EncodePages({p}, 0x00, 0)));
}

TEST(Jbig2PageEncoder, RefusesWhatItCannotEncode) {
  DJbig2Codec none;
  Bytes row(4, 0);
  EXPECT_EQ(-1, none.AddPage(row.data(), 8, 1, 0));
  pdfcodecs::DSizedMemoryBlock out;
  out.Create(0, 0);
  EXPECT_EQ(-1, none.Encode(&out, 0));
  none.InitDecoder(0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(-1, none.Encode(&out, 0));

  DJbig2Codec codec;
  codec.InitEncoder(0);
  EXPECT_EQ(-1, codec.AddPage(nullptr));
  pdfcodecs::DJBig2Image empty;
  empty.width = 8;
  empty.height = 1;
  EXPECT_EQ(-1, codec.AddPage(&empty));  // no bits
  EXPECT_EQ(-1, codec.AddPage(nullptr, 8, 1, 0));
  {
    ScopedAllocLimit none(0);  // refused before anything is allocated
    EXPECT_EQ(-1, codec.AddPage(row.data(), 0, 1, 0));
    EXPECT_EQ(-1, codec.AddPage(row.data(), 8, 0, 0));
    // 4,900,000,000 pixels do not fit 32 bits, and `row` holds only 4 bytes, so the refusal has to
    // come before any row is read.
    EXPECT_EQ(-1, codec.AddPage(row.data(), 70000, 70000, 0));
  }
  pdfcodecs::DJBig2Image image{8, 1, 4, row.data()};
  EXPECT_EQ(0, codec.AddPage(&image));
  // AddPage accepts a page under an unknown mode; the refusal comes from Encode.
  for (uint32_t mode = 3; mode < 16; ++mode) {
    DJbig2Codec m;
    m.InitEncoder(mode << 4);
    ASSERT_EQ(0, m.AddPage(&image));
    EXPECT_EQ(-1, m.Encode(&out, 0)) << mode;
  }
  // All the refused calls shared this block and must have left it empty.
  EXPECT_EQ(0, out.GetSize());
  // The pages refused earlier leave the codec usable with the one it accepted.
  EXPECT_EQ(0, codec.Encode(&out, 0));
  // A decoder made over it leaves no encoder behind.
  codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(-1, codec.AddPage(&image));
}

TEST(Jbig2PageEncoder, FailingWritesEndTheEncoding) {
  const std::vector<Page> pages = {Noise(20, 10, 1), Noise(9, 30, 2)};
  DJbig2Codec codec;
  codec.InitEncoder(0x100);
  for (const Page& p : pages)
    ASSERT_EQ(0, codec.AddPage(Dirty(p).rows.data(), p.width, p.height, p.RowBytes()));
  FailingStream good;
  // A run without failure counts the writes, so the loop can fail each one in turn. The same codec
  // encodes again every time, so Encode must leave its pages in place.
  ASSERT_EQ(0, codec.Encode(&good, FlagsOf(Org::kSequential)));
  for (int64_t at = 0; at < good.writes; ++at) {
    FailingStream out;
    out.failWriteAt = at;
    out.failCode = pdfcodecs::kErrStreamIO;
    EXPECT_EQ(pdfcodecs::kErrStreamIO, codec.Encode(&out, FlagsOf(Org::kSequential))) << at;
    // The failing write is the last one tried.
    EXPECT_EQ(at + 1, out.writes);
  }
}

TEST(Jbig2PageEncoder, MemoryFailuresWriteNothingAndLeakNothing) {
  const Page page = Text(203, 150, 200);
  for (uint32_t options : {0x000u, 0x110u, 0x120u}) {
    SweepAllocations(pdfcodecs::kOk, pdfcodecs::kErrNoMemory, [&](const Limited& limited) {
      DJbig2Codec codec;
      const int32_t added = limited([&] {
        codec.InitEncoder(options);
        // The cast only fits AddPage's signature. The same page serves every run, so its rows must
        // stay unchanged.
        return codec.AddPage(const_cast<uint8_t*>(page.rows.data()), page.width, page.height,
                             page.RowBytes());
      });
      if (added != 0) return added == -1 ? pdfcodecs::kErrNoMemory : added;  // no encoder state
      FailingStream out;
      const int32_t r = limited([&] { return codec.Encode(&out, FlagsOf(Org::kRandomAccess)); });
      if (r != 0) {
        // Holds only if everything Encode allocates is obtained before its first write.
        EXPECT_EQ(0, out.writes);
      }
      return r;
    });
  }
}

}  // namespace
}  // namespace pdfcodecs_test
