// The Huffman layer: every standard table at its range boundaries on data from a small
// encoder built from the same lines, a few codes written out by hand from T.88 Annex B,
// hostile line sets, custom tables from tables-segment data, the bit reader at the end of
// its data, and every allocation failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "huffman_test_writer.h"
#include "jbig2/huffman_bit_reader.h"
#include "jbig2/huffman_custom_table.h"
#include "jbig2/huffman_standard_tables.h"
#include "jbig2/huffman_table.h"
#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_factory.h"
#include "jbig2/tables_segment.h"
#include "support/alloc_limit.h"

using namespace pdfcodecs;

namespace {

using test::BitWriter;
using TestEncoder = test::HuffmanTestEncoder;

// Feeds bits of known meaning to the Huffman code and compares what comes out, the result code
// first and then the value. Tests fill a BitWriter, build a Jbig2HuffmanTable from standard lines,
// hand-made lines or tables-segment data, and pass both to ExpectDecodes with Expected entries in
// stream order. A table must be built before it can decode, and a refused build has to leave the
// earlier table usable. The bit reader, the tables segment, the decoder state's table cache and
// the out-of-memory paths have tests of their own.
struct Expected {
  int32_t result;
  int32_t value;
};

// Decodes all entries with one reader, so a code that takes too many or too few bits upsets the
// entries after it. The closing check lets less than one byte remain, which is the padding a
// BitWriter leaves in its last byte.
void ExpectDecodes(const Jbig2HuffmanTable& table, const std::vector<uint8_t>& data,
                   const std::vector<Expected>& expected) {
  Jbig2HuffmanBitReader reader(data.data(), data.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    int32_t value = 0;
    // A wrong result ends the helper at once, since the reader's position no longer matches the
    // list. ASSERT returns from this function only, so the calling test goes on.
    ASSERT_EQ(expected[i].result, table.Decode(&reader, &value));
    if (expected[i].result == kJbig2HuffmanValue) {
      EXPECT_EQ(expected[i].value, value);
    }
  }
  EXPECT_LT(reader.BitsLeft(), 8u);
}

TEST(Jbig2Huffman, StandardTablesDecodeEveryRangeBoundaryAndOob) {
  for (uint32_t t = 0; t < kJbig2StandardTableCount; ++t) {
    SCOPED_TRACE("table B." + std::to_string(t + 1));
    const Jbig2StandardTableLines& lines = kJbig2StandardTables[t];
    // The encoder assigns its codes on its own from the prefix lengths, so a wrong assignment in
    // Build shows up as a mismatch. Wrong line data would not, because both sides read the same
    // lines; CodesFromTheAnnex covers that.
    const TestEncoder encoder(lines);
    BitWriter out;
    std::vector<Expected> expected;
    // Values are int64_t so that the encoder can subtract them from rangeLow, or the reverse, at
    // the ends of the 32-bit range without overflow.
    const auto add = [&](size_t line, int64_t value) {
      encoder.Encode(&out, line, value);
      expected.push_back({kJbig2HuffmanValue, static_cast<int32_t>(value)});
    };
    for (size_t i = 0; i < lines.count; ++i) {
      const Jbig2HuffmanLine& l = lines.lines[i];
      // With htoob set the last line is the OOB code. It is tested before the range lengths
      // because it stands for no value.
      if (lines.htoob && i == encoder.oobLine()) {
        encoder.Encode(&out, i, 0);
        expected.push_back({kJbig2HuffmanOob, 0});
      } else if (l.rangeLen == 32) {
        add(i, l.rangeLow);
        // A lower range counts down from rangeLow, so its second value is one less. In B.3 the
        // lower range starts at -257, and range bits of 3 give -260.
        add(i, l.lower ? l.rangeLow - 1 : l.rangeLow + 1);
        add(i, l.lower ? INT32_MIN : INT32_MAX);  // the far end of a 32-bit range
      } else {
        add(i, l.rangeLow);
        // A line with n range bits ends 2^n - 1 above its start: the first line of B.1 has 4 bits
        // from 0 and ends at 15. With no range bits both calls add the same value.
        add(i, l.rangeLow + (int64_t{1} << l.rangeLen) - 1);
      }
    }
    Jbig2HuffmanTable table;
    ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(lines.lines, lines.count, lines.htoob));
    ExpectDecodes(table, out.bytes(), expected);
  }
}

// Each standard table fills its code space exactly, a check on the line data itself.
TEST(Jbig2Huffman, StandardTablesAreCompleteCodes) {
  for (uint32_t t = 0; t < kJbig2StandardTableCount; ++t) {
    uint64_t space = 0;
    // A prefix of n bits takes 2^(32-n) of the 2^32 possible 32-bit patterns. For B.1 the lengths
    // 1, 2, 3 and 3 give 2^31 + 2^30 + 2^29 + 2^29 = 2^32. A smaller sum would leave patterns
    // without a code, a larger one could not be a prefix code.
    for (size_t i = 0; i < kJbig2StandardTables[t].count; ++i)
      space += uint64_t{1} << (32 - kJbig2StandardTables[t].lines[i].prefLen);
    EXPECT_EQ(uint64_t{1} << 32, space) << "B." << t + 1;
  }
}

// Codes as T.88 Annex B prints them.
TEST(Jbig2Huffman, CodesFromTheAnnex) {
  struct Case {
    uint32_t table;  // 1-based, as B.n
    const char* bits;
    Expected expected;
  };
  // The first group is the prefix and the second the range bits; Put skips the spaces. In B.1 the
  // prefix 10 starts at 16, so eight one bits give 16 + 255 = 271, and 110 starts at 272, so range
  // bits of 1 give 273.
  const Case cases[] = {
      {1, "0 0000", {kJbig2HuffmanValue, 0}},
      {1, "10 11111111", {kJbig2HuffmanValue, 271}},
      {1, "110 0000000000000001", {kJbig2HuffmanValue, 273}},
      {1, "111 00000000000000000000000000000010", {kJbig2HuffmanValue, 65810}},
      {2, "1110 111", {kJbig2HuffmanValue, 10}},
      {2, "111111", {kJbig2HuffmanOob, 0}},
      {3, "11111111 00000000000000000000000000000011", {kJbig2HuffmanValue, -260}},
      {3, "111110", {kJbig2HuffmanOob, 0}},
      {3, "1111110 00000000000000000000000000000000", {kJbig2HuffmanValue, 75}},
      {3, "11111110 00000000", {kJbig2HuffmanValue, -256}},
      {8, "01", {kJbig2HuffmanOob, 0}},
      {8, "001", {kJbig2HuffmanValue, 1}},
      {14, "100", {kJbig2HuffmanValue, -2}},
      {14, "0", {kJbig2HuffmanValue, 0}},
      {14, "111", {kJbig2HuffmanValue, 2}},
      {15, "1111110 00000000000000000000000000000000", {kJbig2HuffmanValue, -25}},
      {15, "1111111 00000000000000000000000000000100", {kJbig2HuffmanValue, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("B.") + std::to_string(c.table) + " " + c.bits);
    const Jbig2StandardTableLines& lines = kJbig2StandardTables[c.table - 1];
    Jbig2HuffmanTable table;
    ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(lines.lines, lines.count, lines.htoob));
    BitWriter out;
    out.Put(c.bits);
    ExpectDecodes(table, out.bytes(), {c.expected});
  }
}

TEST(Jbig2Huffman, HostileLinesDoNotBuild) {
  // Fields are prefix length, range length, rangeLow and the lower flag. Three 1-bit codes need
  // 3/2 of the code space; the deeper set needs 1/2 + 1/4 + 3/8 = 9/8, which shows only at length
  // 3.
  const Jbig2HuffmanLine overfull[] = {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  const Jbig2HuffmanLine overfullDeep[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {3, 0, 3}, {3, 0, 4}};
  // These two lines leave plenty of code space free, so it is the length of 17 itself that must be
  // refused.
  const Jbig2HuffmanLine longPrefix[] = {{1, 0, 0}, {17, 0, 1}};
  const Jbig2HuffmanLine prefixPast32[] = {{1, 0, 0}, {33, 0, 1}};
  const Jbig2HuffmanLine negativePrefix[] = {{1, 0, 0}, {-1, 0, 1}};
  const Jbig2HuffmanLine rangePast32[] = {{1, 33, 0}, {1, 0, 1}};
  const Jbig2HuffmanLine negativeRange[] = {{1, -1, 0}, {1, 0, 1}};
  // The last value would be 2 + 2^31 - 1 = 2^31 + 1, two past INT32_MAX. The next set goes wrong
  // the other way, running 2^20 - 1 values down from INT32_MIN + 5.
  const Jbig2HuffmanLine overflowUp[] = {{1, 31, 2}, {1, 0, 0}};
  const Jbig2HuffmanLine overflowDown[] = {{1, 20, INT32_MIN + 5, true}, {1, 0, 0}};
  struct Case {
    const char* name;
    const Jbig2HuffmanLine* lines;
    size_t count;
  };
  const Case cases[] = {
      {"over-full", overfull, 3},
      {"over-full deeper", overfullDeep, 5},
      {"prefix of 17", longPrefix, 2},
      {"prefix of 33", prefixPast32, 2},
      {"negative prefix", negativePrefix, 2},
      {"range of 33", rangePast32, 2},
      {"negative range", negativeRange, 2},
      {"values past 2^31", overflowUp, 2},
      {"values below -2^31", overflowDown, 2},
  };
  const Jbig2StandardTableLines& b1 = kJbig2StandardTables[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jbig2HuffmanTable table;
    // A good table goes in first, so the refused Build below has something to damage. Build may
    // change the table only once the new lines have passed.
    ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(b1.lines, b1.count, false));
    EXPECT_EQ(kJbig2HuffmanBadLines, table.Build(c.lines, c.count, false));
    // The table built before is kept.
    BitWriter out;
    // In B.1 this is 16 + 1 = 17, a value the hostile sets do not give.
    out.Put("10 00000001");
    ExpectDecodes(table, out.bytes(), {{kJbig2HuffmanValue, 17}});
  }
}

TEST(Jbig2Huffman, InvalidCodesAndOverflowFailTheDecode) {
  // An incomplete code: "11" is no code.
  const Jbig2HuffmanLine incomplete[] = {{1, 0, 5}, {2, 0, 6}};
  Jbig2HuffmanTable table;
  // Unused code space is no reason to refuse the lines: 0 and 10 take three quarters of it, and
  // the gap matters only when a decode meets 11.
  ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(incomplete, 2, false));
  BitWriter out;
  out.Put("0 10 11");
  ExpectDecodes(table, out.bytes(),
                {{kJbig2HuffmanValue, 5}, {kJbig2HuffmanValue, 6}, {kJbig2HuffmanInvalid, 0}});

  // An upper range whose range bits reach past 2^31 - 1.
  const Jbig2HuffmanLine upper[] = {{1, 0, 0}, {1, 32, INT32_MAX - 1}};
  // Build accepts a 32-bit range that runs past INT32_MAX, unlike the 31-bit one in
  // HostileLinesDoNotBuild, so Decode has to check the sum. Range bits of 1 give exactly
  // INT32_MAX, and 2 give 2^31, which is invalid.
  ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(upper, 2, false));
  BitWriter far;
  far.Put("1");
  far.Put(1, 32);
  far.Put("1");
  far.Put(2, 32);
  ExpectDecodes(table, far.bytes(), {{kJbig2HuffmanValue, INT32_MAX}, {kJbig2HuffmanInvalid, 0}});

  // An empty table decodes nothing.
  Jbig2HuffmanTable unbuilt;
  int32_t value = 0;
  // The reader has data left, so the failures below come from the table and not from the end of
  // the input.
  Jbig2HuffmanBitReader reader(far.bytes().data(), far.bytes().size());
  EXPECT_EQ(kJbig2HuffmanInvalid, unbuilt.Decode(&reader, &value));
  // Building from no lines succeeds, yet the table still has no code to match.
  ASSERT_EQ(kJbig2HuffmanBuilt, unbuilt.Build(nullptr, 0, false));
  EXPECT_EQ(kJbig2HuffmanInvalid, unbuilt.Decode(&reader, &value));
}

TEST(Jbig2Huffman, BitReaderAtTheEndOfItsData) {
  const uint8_t data[] = {0xA5, 0x3C};
  Jbig2HuffmanBitReader reader(data, sizeof data);
  uint32_t bits = 0;
  // 0xA5 is 10100101, so the first three bits are 101, which is 5. SkipToByte then drops the other
  // five bits of that byte.
  ASSERT_TRUE(reader.Read(3, &bits));
  EXPECT_EQ(0x5u, bits);
  reader.SkipToByte();
  EXPECT_EQ(0x3C00u, reader.Peek(16));  // bits past the end peek as 0
  EXPECT_FALSE(reader.Read(9, &bits));  // and cannot be taken
  // A failed Read takes nothing: all 8 bits are still there, and the Read of 8 that follows
  // succeeds.
  EXPECT_EQ(8u, reader.BitsLeft());
  ASSERT_TRUE(reader.Read(8, &bits));
  EXPECT_EQ(0x3Cu, bits);
  EXPECT_FALSE(reader.Read(1, &bits));
  EXPECT_EQ(0u, reader.Peek(32));
  // The reader already stands on a byte boundary, so this must not move it past the two bytes it
  // has.
  reader.SkipToByte();
  EXPECT_EQ(2u, reader.BytesUsed());
  // Reading zero bits succeeds even when none are left.
  EXPECT_TRUE(reader.Read(0, &bits));

  Jbig2HuffmanBitReader empty(nullptr, 0);
  EXPECT_EQ(0u, empty.Peek(32));
  EXPECT_FALSE(empty.Read(1, &bits));

  // Codes and range bits cut by the end fail.
  const Jbig2StandardTableLines& b1 = kJbig2StandardTables[0];
  Jbig2HuffmanTable table;
  ASSERT_EQ(kJbig2HuffmanBuilt, table.Build(b1.lines, b1.count, false));
  const uint8_t cutRange[] = {0xC0};   // "110" and 5 of the 16 range bits
  const uint8_t cutPrefix[] = {0x7F};  // "0 1111", then "111" without its 32 bits
  // The failed decode must still have taken bits: this input is a single byte, and ExpectDecodes
  // wants fewer than 8 left.
  ExpectDecodes(table, std::vector<uint8_t>(cutRange, cutRange + 1), {{kJbig2HuffmanInvalid, 0}});
  ExpectDecodes(table, std::vector<uint8_t>(cutPrefix, cutPrefix + 1),
                {{kJbig2HuffmanValue, 15}, {kJbig2HuffmanInvalid, 0}});
}

using test::TablesSegment;

TEST(Jbig2Huffman, CustomTableFromSegmentData) {
  // HTPS 5, HTRS 6, lines from 0 to 100: (2, 6) for 0-63, (2, 5) for 64-95, (3, 2) for
  // 96-99; then the lower range (3), the upper range (3) and OOB (3).
  BitWriter lines;
  // The ranges cover 64, 32 and 4 values and so reach HTHIGH exactly, 0 + 64 + 32 + 4 = 100. That
  // ends the list of lines, as the data holds no line count.
  const uint32_t pairs[][2] = {{2, 6}, {2, 5}, {3, 2}};
  for (const auto& p : pairs) lines.Put(p[0], 5), lines.Put(p[1], 6);
  // The two range lines and OOB store a prefix length only, with no range length field.
  for (int i = 0; i < 3; ++i) lines.Put(3, 5);
  const std::vector<uint8_t> data = TablesSegment(true, 5, 6, 0, 100, lines);

  Jbig2HuffmanTable table;
  ASSERT_EQ(kJbig2HuffmanBuilt, BuildJbig2CustomTable(data.data(), data.size(), &table));
  // Codes: 00, 01 (length 2); 100, 101, 110, 111 (length 3) in line order.
  BitWriter coded;
  // This reads as 0 + 0, 64 + 31 = 95, 96 + 3 = 99, and then the prefix of the lower range.
  coded.Put("00 000000 01 11111 100 11 101");
  coded.Put(5, 32);  // lower range: -1 - 5
  coded.Put("110");
  coded.Put(0xFFFFFF00u, 32);  // upper range: 100 plus 32 range bits
  // This code is never decoded. The stream has 93 bits padded to 96, so 6 remain after the invalid
  // value, but only if that decode took its 32 range bits.
  coded.Put("111");
  ExpectDecodes(table, coded.bytes(),
                {{kJbig2HuffmanValue, 0},
                 {kJbig2HuffmanValue, 95},
                 {kJbig2HuffmanValue, 99},
                 {kJbig2HuffmanValue, -6},
                 {kJbig2HuffmanInvalid, 0}});
  BitWriter upper;
  upper.Put("110");
  upper.Put(1000, 32);
  upper.Put("111");
  ExpectDecodes(table, upper.bytes(), {{kJbig2HuffmanValue, 1100}, {kJbig2HuffmanOob, 0}});
}

TEST(Jbig2Huffman, MalformedCustomTablesFail) {
  BitWriter noLines;
  noLines.Put(1, 2), noLines.Put(2, 2);  // lower and upper range lines only
  const std::vector<uint8_t> fine = TablesSegment(false, 2, 1, 5, 5, noLines);
  Jbig2HuffmanTable table;
  EXPECT_EQ(kJbig2HuffmanBuilt, BuildJbig2CustomTable(fine.data(), fine.size(), &table));
  // The flags byte, HTLOW and HTHIGH take 9 bytes, so 8 cut HTHIGH short.
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(fine.data(), 8, &table));

  const std::vector<uint8_t> cut = TablesSegment(false, 2, 1, 5, 5, BitWriter());  // no lines
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(cut.data(), cut.size(), &table));

  BitWriter overfull;
  overfull.Put(1, 2), overfull.Put(1, 2), overfull.Put(1, 2);
  const std::vector<uint8_t> full = TablesSegment(true, 2, 1, 5, 5, overfull);
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(full.data(), full.size(), &table));

  // The lower range starts at HTLOW - 1, which does not fit in int32_t here.
  const std::vector<uint8_t> lowest = TablesSegment(false, 2, 1, INT32_MIN, INT32_MIN, noLines);
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(lowest.data(), lowest.size(), &table));

  BitWriter wideRange;  // RANGELEN 40 read with 6 bits
  wideRange.Put(1, 2), wideRange.Put(40, 6), wideRange.Put(1, 2), wideRange.Put(1, 2);
  const std::vector<uint8_t> wide = TablesSegment(false, 2, 6, 0, 1, wideRange);
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(wide.data(), wide.size(), &table));

  // A range of HTLOW to HTHIGH with lines that never reach it runs out of data.
  BitWriter tiny;
  for (int i = 0; i < 16; ++i) tiny.Put(1, 2), tiny.Put(0, 1);
  // Sixteen lines of one value each cover 16 of almost 2^32 values. HTLOW is one above INT32_MIN,
  // so the lower range still has a valid start and is not the cause of the failure.
  const std::vector<uint8_t> endless = TablesSegment(false, 2, 1, INT32_MIN + 1, INT32_MAX, tiny);
  EXPECT_EQ(kJbig2HuffmanBadLines, BuildJbig2CustomTable(endless.data(), endless.size(), &table));
}

// A tables segment builds its table once from its data and fails on data that does not.
TEST(Jbig2Huffman, TablesSegmentBuildsItsTable) {
  BitWriter lines;
  lines.Put(1, 2), lines.Put(2, 2);
  const std::vector<uint8_t> good = TablesSegment(false, 2, 1, 5, 5, lines);
  const std::vector<uint8_t> bad(good.begin(), good.begin() + 8);
  Jbig2DecoderState state(0, nullptr);
  for (const auto* data : {&good, &bad}) {
    Jbig2SegmentHeader header;
    header.flags = kJbig2Tables;
    header.dataLength = static_cast<uint32_t>(data->size());
    std::unique_ptr<Jbig2Segment> segment(CreateJbig2Segment(&state, std::move(header)));
    ASSERT_NE(nullptr, segment);
    ASSERT_EQ(static_cast<int64_t>(data->size()), segment->ReceiveData(data->data(), data->size()));
    auto* tables = static_cast<Jbig2TablesSegment*>(segment.get());
    // Receiving the data builds nothing; the table appears only after Process.
    EXPECT_EQ(nullptr, tables->table());
    const int32_t result = data == &good ? 0 : -1;
    EXPECT_EQ(result, segment->Process(nullptr));
    // The second call must repeat the first result although the data is gone by then, so the
    // segment has to remember success and failure alike.
    EXPECT_EQ(result, segment->Process(nullptr));
    EXPECT_EQ(0u, segment->received());  // the data is released
    if (data != &good) {
      EXPECT_EQ(nullptr, tables->table());
      continue;
    }
    ASSERT_NE(nullptr, tables->table());
    BitWriter coded;
    coded.Put("0");
    coded.Put(2, 32);  // lower range: 4 - 2
    coded.Put("10");
    coded.Put(7, 32);  // upper range: 5 + 7
    ExpectDecodes(*tables->table(), coded.bytes(),
                  {{kJbig2HuffmanValue, 2}, {kJbig2HuffmanValue, 12}});
  }
}

TEST(Jbig2Huffman, StandardTablesBuiltOncePerState) {
  std::unique_ptr<Jbig2DecoderState> state(new Jbig2DecoderState(0, nullptr));
  ASSERT_NE(nullptr, state);
  for (uint32_t t = 0; t < kJbig2StandardTableCount; ++t) {
    const Jbig2HuffmanTable* table = state->StandardTable(t);
    ASSERT_NE(nullptr, table);
    // Comparing pointers shows that the second request returns the same object and not an equal
    // copy.
    EXPECT_EQ(table, state->StandardTable(t));
  }
  // Indexes start at 0, so the count itself is the first one out of range.
  EXPECT_EQ(nullptr, state->StandardTable(kJbig2StandardTableCount));
}

TEST(Jbig2Huffman, AllocationFailures) {
  const Jbig2StandardTableLines& b6 = kJbig2StandardTables[5];
  EXPECT_LE(0, pdfcodecs_test::SweepAllocations(
                   kJbig2HuffmanBuilt, kJbig2HuffmanNoMemory, [&](pdfcodecs_test::Limited limited) {
                     Jbig2HuffmanTable table;
                     return limited([&] { return table.Build(b6.lines, b6.count, false); });
                   }));

  BitWriter lines;
  // Forty 6-bit codes and two 7-bit ones take 40/64 + 2/128 = 41/64 of the code space, so the
  // lines are valid and only memory can make the build fail.
  for (int i = 0; i < 40; ++i) lines.Put(6, 3), lines.Put(0, 1);  // 40 lines of one value
  for (int i = 0; i < 2; ++i) lines.Put(7, 3);
  const std::vector<uint8_t> data = TablesSegment(false, 3, 1, 0, 40, lines);
  EXPECT_LE(0, pdfcodecs_test::SweepAllocations(
                   kJbig2HuffmanBuilt, kJbig2HuffmanNoMemory, [&](pdfcodecs_test::Limited limited) {
                     Jbig2HuffmanTable table;
                     return limited(
                         [&] { return BuildJbig2CustomTable(data.data(), data.size(), &table); });
                   }));

  // The decoder state: a table that could not be built is built on the next request.
  EXPECT_LE(0, pdfcodecs_test::SweepAllocations(0, -1, [&](pdfcodecs_test::Limited limited) {
              std::unique_ptr<Jbig2DecoderState> state(new Jbig2DecoderState(0, nullptr));
              // -2 is neither of the two results given to the sweep, so it marks a run that went
              // wrong in some other way.
              if (!state) return -2;
              const bool built = limited([&] { return state->StandardTable(7) != nullptr; });
              // This request is made outside `limited` and must succeed, which shows that the
              // state does not hold on to the earlier failure.
              if (!built && !state->StandardTable(7)) return -2;
              return built ? 0 : -1;
            }));
}

}  // namespace
