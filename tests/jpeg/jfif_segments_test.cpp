// Marker-segment records from hand-made segments: each kind's fields, the segments that are
// too short or malformed, and what the decoder learns from them.
#include <gtest/gtest.h>

#include "jfif_test_support.h"

namespace pdfcodecs {
namespace {

using namespace jfif_test;

const Bytes kSOI = {0xFF, 0xD8};
const Bytes kEOI = {0xFF, 0xD9};

// Builds an APP0 payload of 14 fixed bytes: the identifier with its closing zero, version 1.2, the
// units, both densities high byte first (300 becomes 0x01, 0x2C) and the thumbnail's size. Nothing
// ties tw and th to the thumbnail's bytes, so a caller wanting a well-formed segment passes 3 * tw
// * th of them.
Bytes Jfif(uint8_t units, uint16_t x, uint16_t y, const Bytes& thumbnail = {}, uint8_t tw = 0,
           uint8_t th = 0) {
  Bytes p = {'J',
             'F',
             'I',
             'F',
             0,
             1,
             2,
             units,
             static_cast<uint8_t>(x >> 8),
             static_cast<uint8_t>(x),
             static_cast<uint8_t>(y >> 8),
             static_cast<uint8_t>(y),
             tw,
             th};
  p.insert(p.end(), thumbnail.begin(), thumbnail.end());
  return Seg(0xE0, p);
}
// A 12-byte payload: the identifier has no closing zero here, and the version 100 follows it high
// byte first. The transform is the last byte, so a segment even one byte shorter has none.
Bytes Adobe(uint8_t transform) {
  return Seg(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform});
}

// Keeps the decoder state beside the outcome of feeding it. The tests hold on to it while they use
// references that Record takes from d.
struct Parsed {
  DJFIFDecoderState d;
  FeedOutcome o;
};
// Parses the stream twice, in one piece and then byte by byte into a second state, and expects the
// same records and results. Each test built on it thereby also covers fields cut at every buffer
// end. A mismatch is only an EXPECT, so the caller still gets the one-piece parse to examine.
std::unique_ptr<Parsed> Parse(const Bytes& stream, uint32_t flags = 0) {
  auto p = std::make_unique<Parsed>();
  p->d.userFlags = flags;
  p->o = Feed(p->d, stream, Whole());
  // Split feeding finds the same.
  DJFIFDecoderState one;
  // Both states need the same flags, because decode mode can end in other results than parsing
  // alone.
  one.userFlags = flags;
  const FeedOutcome bytes = Feed(one, stream, EveryByte());
  EXPECT_EQ(bytes.records, p->o.records);
  EXPECT_EQ(bytes.results, p->o.results);
  return p;
}

// Finds the nth record of a kind, counting from 0. The kind is compared first, so records of other
// kinds do not use up nth: with nth 1 the first match lowers it to 0 and the second is returned.
// The cast is unchecked, so T must be the type that belongs to the kind.
template <class T>
const T& Record(const DJFIFDecoderState& d, JfifSegmentKind kind, int nth = 0) {
  for (const DJFIFSegment* s : d.segments)
    if (s->kind == kind && nth-- == 0) return static_cast<const T&>(*s);
  // ADD_FAILURE does not leave the function, so a reference is still needed. The static object
  // outlives the call and lets the test go on to report its other checks.
  ADD_FAILURE() << "no record of kind " << static_cast<int>(kind);
  static T none(0, 0);
  return none;
}

TEST(JfifSegments, ResolutionFromJfifApp0) {
  // Units 1 and 0 pass the densities through unchanged. Units 2 is per centimetre, and the
  // expected values follow a factor of 5/2 rounded down, not 2.54: 28 gives 70, 1 gives 2 and 3
  // gives 7.
  struct Case {
    uint8_t units;
    uint16_t x, y;
    uint32_t dpiX, dpiY;
  } cases[] = {{2, 28, 28, 70, 70}, {1, 300, 300, 300, 300}, {0, 1, 2, 1, 2}, {2, 1, 3, 2, 7}};
  for (const Case& c : cases) {
    auto p = Parse(Cat({kSOI, Jfif(c.units, c.x, c.y), kEOI}));
    EXPECT_EQ(p->d.xResolution, c.dpiX) << int{c.units};
    EXPECT_EQ(p->d.yResolution, c.dpiY) << int{c.units};
    EXPECT_TRUE(p->d.frameType & kJfifSeenApp0);
  }
}

// Both segments are APP0 and give records of the same kind, so the extension is record 1 of that
// kind. It carries no density, and the 72 x 96 read before it must survive.
TEST(JfifSegments, JfxxAfterJfifLeavesTheResolution) {
  auto p =
      Parse(Cat({kSOI, Jfif(1, 72, 96), Seg(0xE0, {'J', 'F', 'X', 'X', 0, 0x10, 1, 2, 3}), kEOI}));
  EXPECT_EQ(p->d.xResolution, 72u);
  EXPECT_EQ(p->d.yResolution, 96u);
  const auto& jfxx = Record<DJFIFApp0>(p->d, JfifSegmentKind::kApp0, 1);
  EXPECT_EQ(jfxx.extensionCode, 0x10);
  EXPECT_EQ(p->d.segments.back()->kind, JfifSegmentKind::kEndOfImage);
  EXPECT_EQ(p->d.segments.size(), 4u);
}

TEST(JfifSegments, ThumbnailIsSkippedToItsExactEnd) {
  // 2 x 1 RGB thumbnail whose bytes look like markers.
  const Bytes thumb = {0xFF, 0xD9, 0xFF, 0xC0, 0xFF, 0xDA};
  // 2 x 1 pixels of 3 bytes make the 6 bytes of thumb. A reader that looked for markers inside
  // them would take FF D9 as the end of the image and never reach the COM segment.
  auto p = Parse(Cat({kSOI, Jfif(1, 10, 20, thumb, 2, 1), Seg(0xFE, {'x'}), kEOI}));
  ASSERT_EQ(p->d.segments.size(), 4u) << p->o.records;
  EXPECT_EQ(p->d.segments[2]->marker, 0xFE);
  EXPECT_EQ(p->d.segments[3]->kind, JfifSegmentKind::kEndOfImage);
  EXPECT_EQ(Record<DJFIFApp0>(p->d, JfifSegmentKind::kApp0).Xthumbnail, 2);
}

TEST(JfifSegments, ShortApp0SegmentsTakeNothingBeyondThemselves) {
  // A JFIF identifier in a segment too short for its fields, a JFXX without its code, and a
  // length below the identifier: each is skipped and the next segment read as it is.
  const Bytes next = Seg(0xFE, {'c'});
  // The payloads are 7, 5 and 2 bytes long, against 14 for a full JFIF header and 5 for the
  // identifier alone. Reading a field past the end would eat into the COM segment, which is why
  // its marker is checked.
  for (const Bytes& app0 : {Seg(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2}),
                            Seg(0xE0, {'J', 'F', 'X', 'X', 0}), Seg(0xE0, {'J', 'F'})}) {
    auto p = Parse(Cat({kSOI, app0, next, kEOI}));
    ASSERT_EQ(p->d.segments.size(), 4u) << p->o.records;
    EXPECT_EQ(p->d.segments[2]->marker, 0xFE) << p->o.records;
    EXPECT_EQ(p->d.xResolution, 0u);
    // The first segment does carry the JFIF identifier, yet it must not count as JFIF when its
    // fields are incomplete.
    EXPECT_FALSE(Record<DJFIFApp0>(p->d, JfifSegmentKind::kApp0).IsJfif());
  }
}

// Transform 0 is a value of its own, so adobeMarkerFound is what tells it from a stream with no
// Adobe marker.
TEST(JfifSegments, AdobeTransform) {
  for (uint8_t t : {0, 1, 2}) {
    auto p = Parse(Cat({kSOI, Adobe(t), kEOI}));
    EXPECT_EQ(p->d.adobeMarkerFound, 1);
    EXPECT_EQ(p->d.adobeTransform, t);
    const auto& a = Record<DJFIFApp14>(p->d, JfifSegmentKind::kApp14);
    EXPECT_EQ(a.version, 100);
  }
  // Another identifier, or a segment too short for the transform, is no Adobe marker.
  for (const Bytes& app14 :
       {Seg(0xEE, {'A', 'd', 'o', 'b', 'x', 0, 100, 0, 0, 0, 0, 0}),
        Seg(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0}), Seg(0xEE, {'A', 'd'})}) {
    auto p = Parse(Cat({kSOI, app14, Seg(0xFE, {1}), kEOI}));
    EXPECT_EQ(p->d.adobeMarkerFound, 0);
    EXPECT_EQ(p->d.segments.back()->kind, JfifSegmentKind::kEndOfImage);
  }
}

// The APP1 payload holds FF D9 and FF C0, which must be passed over by length and not read as
// markers. The length counts its own two bytes: 4 bytes of payload give 6, an empty payload gives
// 2.
TEST(JfifSegments, OtherApplicationSegmentsAreSkippedWhatever_TheyHold) {
  auto p = Parse(Cat({kSOI, Seg(0xE1, {0xFF, 0xD9, 0xFF, 0xC0}), Seg(0xED, {}), kEOI}));
  ASSERT_EQ(p->d.segments.size(), 4u) << p->o.records;
  EXPECT_EQ(p->d.segments[1]->length, 6);
  EXPECT_EQ(p->d.segments[2]->length, 2);
}

// Unlike an application segment, COM text is searched for markers, so its stated length does not
// protect what it holds.
TEST(JfifSegments, ComTextWithAMarkerPairEndsThere) {
  auto p = Parse(Cat({kSOI, Seg(0xFE, {'a', 0xFF, 0x00, 'b', 0xFF, 0xFF, 0xC4, 'c'}), kEOI}));
  // FF 00 is passed over; FF FF is a fill byte; FF C4 is read as a DHT marker.
  ASSERT_GE(p->d.segments.size(), 3u) << p->o.records;
  // Only this record is checked. The bytes after FF C4 are 'c' and the 0xFF of the end marker,
  // which as a length make 0x63FF, far more than the stream has left.
  EXPECT_EQ(p->d.segments[2]->marker, 0xC4);
}

TEST(JfifSegments, FillBytesAndStuffedPairsBetweenSegments) {
  auto p = Parse(Cat({{0x00, 0x12, 0xFF, 0xFF, 0xFF, 0xD8, 0xFF, 0x00, 0x33, 0xFF, 0xFF}, kEOI}));
  ASSERT_EQ(p->d.segments.size(), 2u) << p->o.records;
  // An offset is that of the last 0xFF before the code, not of the first fill byte. The run at 2,
  // 3 and 4 puts SOI at 4, and the run at 9, 10 and 11 puts EOI at 11. The stray bytes and the FF
  // 00 pair leave no record.
  EXPECT_EQ(p->d.segments[0]->offset, 4u);
  EXPECT_EQ(p->d.segments[1]->offset, 11u);
}

// Apart from 0xC0, which has bit 0x10 to itself, the type is the code less 0xC1: 0xC2 gives 0x01
// and 0xCF gives 0x0E.
TEST(JfifSegments, FrameHeaderFieldsAndTypes) {
  struct Case {
    uint8_t code;
    uint32_t type;
  } cases[] = {{0xC0, 0x10}, {0xC1, 0x00}, {0xC2, 0x01}, {0xC3, 0x02}, {0xC5, 0x04},
               {0xC6, 0x05}, {0xC7, 0x06}, {0xC9, 0x08}, {0xCA, 0x09}, {0xCB, 0x0A},
               {0xCD, 0x0C}, {0xCE, 0x0D}, {0xCF, 0x0E}};
  for (const Case& c : cases) {
    auto p = Parse(Cat({kSOI, Sof(c.code, 8, 300, 500, {1, 0x22, 0, 2, 0x11, 1}), kEOI}));
    // frameType also holds flags for the segments seen, such as kJfifSeenApp0, so the mask keeps
    // the type bits alone.
    EXPECT_EQ(p->d.frameType & 0x3F, c.type) << std::hex << int{c.code};
    EXPECT_EQ(p->d.width, 500u);
    EXPECT_EQ(p->d.height, 300u);
    const auto& f = Record<DJFIFFrameHeader>(p->d, JfifSegmentKind::kFrameHeader);
    EXPECT_EQ(f.Nf, 2);
    EXPECT_EQ(f.H(0), 2);
    EXPECT_EQ(f.V(1), 1);
    EXPECT_EQ(f.components[1].quant, 1);
  }
  // A DHP segment has the layout of a frame header but sets a type bit of its own, 0x20.
  auto dhp = Parse(Cat({kSOI, Seg(0xDE, {8, 0, 1, 0, 1, 1, 1, 0x11, 0}), kEOI}));
  EXPECT_EQ(dhp->d.frameType & 0x3F, 0x20u);
}

// Ids are tracked by bit, and ids 32 apart share one, so 33 clashes with 1. The first holder of an
// id keeps it and later ones move to a free value: 1, 1, 1 becomes 1, 2, 3. The free 0 is not
// handed out there.
TEST(JfifSegments, DuplicateComponentIdsAreRenumbered) {
  struct Case {
    Bytes ids, expected;
    bool renumbered;
  } cases[] = {{{1, 1, 1}, {1, 2, 3}, true},
               {{0, 0, 0}, {0, 1, 2}, true},
               {{1, 2, 3}, {1, 2, 3}, false},
               {{33, 1, 2}, {33, 3, 2}, true}};  // 33 and 1 share a bit: 1 becomes 3? see below
  for (const Case& c : cases) {
    Bytes comps;
    for (uint8_t id : c.ids) comps.insert(comps.end(), {id, 0x11, 0});
    auto p = Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, comps), kEOI}));
    const auto& f = Record<DJFIFFrameHeader>(p->d, JfifSegmentKind::kFrameHeader);
    Bytes got;
    for (uint32_t i = 0; i < f.Nf; ++i) got.push_back(f.components[i].id);
    if (c.ids[0] == 33) {
      // 33 takes bit 1; the second component's 1 is taken, the smallest free value is 2; the
      // third's 2 is then taken too and becomes 3.
      EXPECT_EQ(got, (Bytes{33, 2, 3}));
    } else {
      EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(f.idsRenumbered, c.renumbered);
  }
}

// With 32 bits to mark used ids, 40 components cannot all get a free one. The search for a free
// value must give up at some point, and the frame header keeps all 40 components.
TEST(JfifSegments, ThirtyThreeEqualIdsEndWithoutEndlessSearch) {
  Bytes comps;
  for (int i = 0; i < 40; ++i) comps.insert(comps.end(), {7, 0x11, 0});
  auto p = Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, comps), kEOI}));
  const auto& f = Record<DJFIFFrameHeader>(p->d, JfifSegmentKind::kFrameHeader);
  EXPECT_EQ(f.Nf, 40);
  EXPECT_TRUE(f.idsRenumbered);
}

// The types are combined: 0x10 from 0xC0 and 0x01 from 0xC2 give 0x11. Size and precision stay
// those of the first header.
TEST(JfifSegments, SecondFrameHeaderOnlyAddsItsTypeBits) {
  auto p = Parse(
      Cat({kSOI, Sof(0xC0, 8, 10, 20, {1, 0x11, 0}), Sof(0xC2, 12, 30, 40, {1, 0x11, 0}), kEOI}));
  EXPECT_EQ(p->d.width, 20u);
  EXPECT_EQ(p->d.height, 10u);
  EXPECT_EQ(p->d.bitsPerChannel, 8u);
  EXPECT_EQ(p->d.frameType & 0x3F, 0x11u);
}

// Pins both limits from each side: a precision of 16 passes and 17 fails, 64 components pass and
// 65 fail. These hold even when the stream is only parsed.
TEST(JfifSegments, FrameHeaderFailures) {
  struct Case {
    Bytes sof;
    int32_t expected;
  } cases[] = {
      {Sof(0xC0, 17, 8, 8, {1, 0x11, 0}), kErrJpegUnsupported},
      {Sof(0xC0, 16, 8, 8, {1, 0x11, 0}), kImageComplete},
  };
  for (const Case& c : cases) {
    auto p = Parse(Cat({kSOI, c.sof, kEOI}));
    EXPECT_EQ(p->o.results.back(), c.expected);
  }
  Bytes many;
  for (int i = 0; i < 65; ++i) many.insert(many.end(), {static_cast<uint8_t>(i), 0x11, 0});
  EXPECT_EQ(Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, many), kEOI}))->o.results.back(),
            kErrJpegUnsupported);
  // Drops the last of the 65 three-byte component entries, leaving exactly the largest accepted
  // count.
  many.resize(64 * 3);
  EXPECT_EQ(Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, many), kEOI}))->o.results.back(), kImageComplete);
}

// Lays out one table: the class and slot byte, the 16 counts of codes per length, then the values.
// The counts are not compared with the values, so that tests can build tables that contradict
// themselves.
Bytes HuffTable(uint8_t tcth, const Bytes& counts, const Bytes& values) {
  Bytes t = {tcth};
  t.insert(t.end(), counts.begin(), counts.end());
  t.insert(t.end(), values.begin(), values.end());
  return t;
}

TEST(JfifSegments, DecodeModeFailures) {
  // A scan without a frame header: no frame.
  const Bytes sos = Seg(0xDA, {1, 1, 0x00, 0, 63, 0});
  EXPECT_EQ(Parse(Cat({kSOI, sos, {0x12, 0x34}, kEOI}), 0x04)->o.results.back(), kErrArgument);
  // Sampling factors of 0, and ratios that are not whole: unsupported.
  for (const Bytes& comps :
       {Bytes{1, 0x01, 0}, Bytes{1, 0x31, 0, 2, 0x21, 0}, Bytes{1, 0x13, 0, 2, 0x12, 0}})
    EXPECT_EQ(Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, comps), kEOI}), 0x04)->o.results.back(),
              kErrJpegUnsupported);
  // Ratios of 3 and 4 are whole.
  for (const Bytes& comps : {Bytes{1, 0x33, 0, 2, 0x11, 0}, Bytes{1, 0x41, 0, 2, 0x11, 0}})
    EXPECT_EQ(Parse(Cat({kSOI, Sof(0xC0, 8, 8, 8, comps), kEOI}), 0x04)->o.results.back(),
              kImageComplete);
}

// The counts add up to 12 and 3. The second table starts right after the 1 + 16 + 12 bytes of the
// first, so its slot and values come out right only if the first was measured exactly.
TEST(JfifSegments, HuffmanTables) {
  const Bytes counts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const Bytes values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Bytes acCounts = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes two = HuffTable(0x00, counts, values);
  const Bytes second = HuffTable(0x11, acCounts, {0x01, 0x00, 0xF0});
  two.insert(two.end(), second.begin(), second.end());
  auto p = Parse(Cat({kSOI, Seg(0xC4, two), Seg(0xFE, {1}), kEOI}));
  const auto& dht = Record<DJFIFHuffmanSegment>(p->d, JfifSegmentKind::kHuffmanTables);
  ASSERT_EQ(dht.tables.size(), 2u);
  EXPECT_EQ(dht.tables[0].valueCount, 12);
  EXPECT_TRUE(dht.tables[1].hasValues);
  EXPECT_TRUE(dht.tables[1].isAC());
  EXPECT_EQ(dht.tables[1].slot(), 1);
  EXPECT_EQ(dht.tables[1].values[2], 0xF0);
  EXPECT_EQ(p->d.segments[2]->marker, 0xFE);
}

TEST(JfifSegments, MalformedHuffmanTablesAreKeptWithoutValues) {
  const Bytes next = Seg(0xFE, {1});
  // Counts adding up to more than the segment holds; to more than 256; a segment too short
  // for one table header; trailing bytes shorter than a table are skipped.
  const Bytes big(16, 17);
  // One code of length 2, so the table needs one value. Case one gives none; the last case gives
  // it and adds 16 bytes, one fewer than the 17 that another table's header and counts take.
  const Bytes fits = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    Bytes dht;
    size_t tables;
    bool values;
  } cases[] = {
      {Seg(0xC4, HuffTable(0x00, fits, {})), 1, false},
      {Seg(0xC4, HuffTable(0x00, big, Bytes(272, 0))), 1, false},
      {Seg(0xC4, {0x00, 1, 2, 3}), 0, false},
      {Seg(0xC4, Cat({HuffTable(0x00, fits, {5}), Bytes(16, 0)})), 1, true},
  };
  for (const Case& c : cases) {
    auto p = Parse(Cat({kSOI, c.dht, next, kEOI}));
    const auto& dht = Record<DJFIFHuffmanSegment>(p->d, JfifSegmentKind::kHuffmanTables);
    ASSERT_EQ(dht.tables.size(), c.tables) << p->o.records;
    if (c.tables) {
      EXPECT_EQ(dht.tables[0].hasValues, c.values);
    }
    // A single result means that no error was reported on the way: a malformed table does not stop
    // the parse.
    EXPECT_EQ(p->o.results, std::vector<int32_t>{kImageComplete});
    EXPECT_EQ(p->d.segments.back()->kind, JfifSegmentKind::kEndOfImage);
  }
}

TEST(JfifSegments, QuantisationTables) {
  Bytes q8 = {0x01};
  for (int i = 0; i < 64; ++i) q8.push_back(static_cast<uint8_t>(i + 1));
  // The high half of the header byte selects 16-bit entries and the low half is the slot. Entries
  // are stored high byte first, so entry 5 is 0x01, 0x05 and reads as 0x105.
  Bytes q16 = {0x12};
  for (int i = 0; i < 64; ++i) q16.insert(q16.end(), {0x01, static_cast<uint8_t>(i)});
  auto p = Parse(Cat({kSOI, Seg(0xDB, Cat({q8, q16})), kEOI}));
  const auto& dqt = Record<DJFIFQuantSegment>(p->d, JfifSegmentKind::kQuantTables);
  ASSERT_EQ(dqt.tables.size(), 2u);
  EXPECT_EQ(dqt.tables[0].slot(), 1);
  EXPECT_EQ(dqt.tables[0].At(63), 64u);
  EXPECT_TRUE(dqt.tables[1].is16Bit());
  EXPECT_EQ(dqt.tables[1].slot(), 2);
  EXPECT_EQ(dqt.tables[1].At(5), 0x105u);
  EXPECT_FALSE(dqt.droppedIncomplete);
}

TEST(JfifSegments, QuantisationTableBeyondTheSegmentIsDropped) {
  Bytes q8 = {0x00};
  for (int i = 0; i < 64; ++i) q8.push_back(static_cast<uint8_t>(i + 1));
  // The length covers the first table and 10 bytes of a second: the second is dropped and
  // the segment's end kept, so the COM after it is read.
  Bytes second = {0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Bytes com = Seg(0xFE, {'k'});
  auto p = Parse(Cat({kSOI, Seg(0xDB, Cat({q8, second})), com, kEOI}));
  const auto& dqt = Record<DJFIFQuantSegment>(p->d, JfifSegmentKind::kQuantTables);
  EXPECT_EQ(dqt.tables.size(), 1u);
  EXPECT_TRUE(dqt.droppedIncomplete);
  ASSERT_EQ(p->d.segments.size(), 4u) << p->o.records;
  EXPECT_EQ(p->d.segments[2]->marker, 0xFE);
  // A length below 3 holds no table.
  auto empty = Parse(Cat({kSOI, SegL(0xDB, 2, {}), com, kEOI}));
  // SegL writes the length it is given. A length of 2 covers only the length field itself, and 1
  // not even that; the parser must still move on and reach the end of the image.
  EXPECT_EQ(Record<DJFIFQuantSegment>(empty->d, JfifSegmentKind::kQuantTables).tables.size(), 0u);
  auto broken = Parse(Cat({kSOI, SegL(0xDB, 1, {}), com, kEOI}));
  EXPECT_EQ(broken->d.segments.back()->kind, JfifSegmentKind::kEndOfImage);
}

TEST(JfifSegments, RestartIntervalAndScanHeader) {
  auto p = Parse(
      Cat({kSOI, Seg(0xDD, {0x01, 0x02}), Seg(0xDA, {2, 1, 0x00, 2, 0x11, 1, 63, 0x21}), kEOI}));
  // The interval is stored high byte first. In the scan header below, 0x11 splits into Td 1 and Ta
  // 1, and the last byte 0x21 into Ah 2 and Al 1.
  EXPECT_EQ(Record<DJFIFRestartInterval>(p->d, JfifSegmentKind::kRestartInterval).Ri, 0x102);
  const auto& sos = Record<DJFIFScanHeader>(p->d, JfifSegmentKind::kScanHeader);
  EXPECT_EQ(sos.Ns, 2);
  EXPECT_EQ(sos.components[1].selector, 2);
  EXPECT_EQ(sos.components[1].Td(), 1);
  EXPECT_EQ(sos.components[1].Ta(), 1);
  EXPECT_EQ(sos.Ss, 1);
  EXPECT_EQ(sos.Se, 63);
  EXPECT_EQ(sos.Ah(), 2);
  EXPECT_EQ(sos.Al(), 1);
  // 255 scan components: 510 bytes, split over any number of buffers.
  Bytes wide = {255};
  for (int j = 0; j < 255; ++j) wide.insert(wide.end(), {static_cast<uint8_t>(j), 0x00});
  wide.insert(wide.end(), {0, 63, 0});
  // 255 is the most the one-byte count can hold. The last selector is checked because it would be
  // wrong if any earlier pair were lost or read twice.
  auto w = Parse(Cat({kSOI, Seg(0xDA, wide), kEOI}));
  EXPECT_EQ(Record<DJFIFScanHeader>(w->d, JfifSegmentKind::kScanHeader).components[254].selector,
            254);
}

TEST(JfifSegments, RestartMarkersOutsideScansAndInAnyOrder) {
  // In parse-only mode a scan's data and its restart markers are passed over; restart
  // markers between segments are records of the other kind.
  auto p = Parse(Cat({kSOI, {0xFF, 0xD5, 0xFF, 0xD0, 0xFF, 0xD7}, kEOI}));
  // SOI, three restart markers and EOI. Restart markers have no length field; reading one after
  // 0xD5 would swallow the markers that follow.
  ASSERT_EQ(p->d.segments.size(), 5u);
  EXPECT_EQ(p->d.segments[1]->kind, JfifSegmentKind::kOther);
  EXPECT_EQ(p->d.segments[1]->marker, 0xD5);
}

}  // namespace
}  // namespace pdfcodecs
