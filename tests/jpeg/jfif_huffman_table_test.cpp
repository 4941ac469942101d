// The Huffman decoding table against code sets built here by the canonical rule: every code
// of every length, codes longer than the look-up, held bits too few to settle a code, sets
// with unused codes, and the sets that are refused. The standard tables come from the DHT
// segments cjpeg writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg/jfif_huffman_table.h"
#include "jpeg_test_files.h"

namespace pdfcodecs {
namespace {

struct Code {
  uint32_t bits;
  int32_t length;
  uint8_t value;
};

// Canonical codes: consecutive within a length, doubled from one length to the next.
std::vector<Code> CanonicalCodes(const uint8_t counts[16], const uint8_t* values) {
  std::vector<Code> codes;
  uint32_t code = 0;
  size_t k = 0;
  for (int32_t l = 1; l <= 16; ++l) {
    for (int32_t i = 0; i < counts[l - 1]; ++i) {
      codes.push_back({code++, l, values[k++]});
    }
    code <<= 1;
  }
  return codes;
}

// Every code decodes from the top of a window, whatever bits follow it, and a window that
// holds only part of it never settles as a shorter code.
void ExpectDecodesAll(const uint8_t counts[16], const uint8_t* values, uint32_t valueCount) {
  JfifHuffmanTable table;
  ASSERT_EQ(table.Build(counts, values, valueCount), kDone);
  ASSERT_TRUE(table.HasTable());
  uint32_t seed = 12345;
  for (const Code& code : CanonicalCodes(counts, values)) {
    const uint32_t top = code.bits << (16 - code.length);
    for (uint32_t trial = 0; trial < 8; ++trial) {
      seed = seed * 1103515245 + 12345;
      const uint32_t tail = code.length == 16 ? 0 : (seed >> 8) & ((1u << (16 - code.length)) - 1);
      const JfifHuffmanCode got = table.Decode(top | tail);
      ASSERT_EQ(got.length, code.length) << "code " << code.bits;
      ASSERT_EQ(got.value, code.value) << "code " << code.bits;
    }
    for (int32_t held = 0; held < code.length; ++held) {
      const uint32_t partial = held == 0 ? 0 : (top >> (16 - held)) << (16 - held);
      EXPECT_GT(table.Decode(partial).length, held)
          << "code " << code.bits << " of " << code.length << " bits, " << held << " held";
    }
  }
}

TEST(JfifHuffmanTable, OneCodeOfEveryLength) {
  // 0, 10, 110, ..., fifteen 1s then 0, and the all-ones 16-bit code: a complete set.
  uint8_t counts[16];
  for (int32_t l = 0; l < 15; ++l) {
    counts[l] = 1;
  }
  counts[15] = 2;
  uint8_t values[17];
  for (int32_t i = 0; i < 17; ++i) {
    values[i] = static_cast<uint8_t>(200 - 7 * i);
  }
  ExpectDecodesAll(counts, values, 17);
}

TEST(JfifHuffmanTable, HandBuiltSets) {
  struct Set {
    uint8_t counts[16];
  };
  const Set sets[] = {
      {{2}},                                   // 0, 1
      {{0, 4}},                                // four 2-bit codes
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},  // only long codes
      {{0, 0, 0, 0, 0, 0, 0, 255}},            // all 8-bit but one
      {{0, 0, 0, 0, 0, 0, 0, 250, 1, 2}},      // across the look-up width
      {{0, 1, 5, 1, 1, 1, 1, 1, 1}},           // the default luminance DC table
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Set& set : sets) {
    uint32_t total = 0;
    for (uint8_t c : set.counts) {
      total += c;
    }
    std::vector<uint8_t> values(total);
    for (uint32_t i = 0; i < total; ++i) {
      values[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    }
    SCOPED_TRACE(total);
    ExpectDecodesAll(set.counts, values.data(), total);
  }
}

TEST(JfifHuffmanTable, UnusedCodesAreInvalidAndDropTheirBits) {
  // Codes 00 and 010; everything from 011 on begins no code.
  const uint8_t counts[16] = {0, 1, 1};
  const uint8_t values[2] = {5, 6};
  JfifHuffmanTable table;
  ASSERT_EQ(table.Build(counts, values, 2), kDone);
  EXPECT_EQ(table.Decode(0x6000).value, kJfifHuffInvalid);
  EXPECT_EQ(table.Decode(0x6000).length, 8);
  EXPECT_EQ(table.Decode(0xFFFF).value, kJfifHuffInvalid);
  // Eight 1-bits that begin no code drop 8 bits.
  EXPECT_EQ(table.Decode(0xFF00).length, 8);

  // A long code just past the last one: 9-bit codes 0..2, then nothing.
  const uint8_t longCounts[16] = {0, 0, 0, 0, 0, 0, 0, 0, 3};
  const uint8_t longValues[3] = {1, 2, 3};
  ASSERT_EQ(table.Build(longCounts, longValues, 3), kDone);
  EXPECT_EQ(table.Decode(2u << 7).value, 3);
  const JfifHuffmanCode past = table.Decode(3u << 7);
  EXPECT_EQ(past.value, kJfifHuffInvalid);
  EXPECT_GE(past.length, 9);
  EXPECT_LE(past.length, 16);
}

TEST(JfifHuffmanTable, RefusedSetsDecodeNothing) {
  const uint8_t values[256] = {};
  struct Case {
    const char* what;
    uint8_t counts[16];
    uint32_t valueCount;
  };
  const Case cases[] = {
      {"three 1-bit codes", {3}, 3},
      {"five 2-bit codes", {0, 5}, 5},
      {"one too many at 16 bits", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, 18},
      {"over-subscribed at 9 bits after 8", {0, 0, 0, 0, 0, 0, 0, 255, 3}, 256},
      {"no codes", {}, 0},
      {"more codes than values", {0, 4}, 3},
  };
  for (const Case& c : cases) {
    JfifHuffmanTable table;
    EXPECT_EQ(table.Build(c.counts, values, c.valueCount), kWarnJpegBadTable) << c.what;
    EXPECT_FALSE(table.HasTable()) << c.what;
    for (uint32_t window : {0u, 0x8000u, 0xFFFFu, 0x1234u}) {
      EXPECT_EQ(table.Decode(window).value, kJfifHuffInvalid) << c.what;
    }
  }
  // A refused build leaves no trace of the table built before.
  JfifHuffmanTable table;
  const uint8_t good[16] = {2};
  ASSERT_EQ(table.Build(good, values, 2), kDone);
  const uint8_t bad[16] = {3};
  EXPECT_EQ(table.Build(bad, values, 3), kWarnJpegBadTable);
  EXPECT_EQ(table.Decode(0).value, kJfifHuffInvalid);
}

TEST(JfifHuffmanTable, StandardTablesOfCjpeg) {
  const std::string file = jpegtest::MakeJpeg(jpegtest::Picture(32, 32, 3), "-baseline");
  ASSERT_FALSE(file.empty());
  const std::vector<jpegtest::HuffmanSpec> tables = jpegtest::HuffmanTablesOf(file);
  ASSERT_EQ(tables.size(), 4u);  // DC and AC, luminance and chrominance
  for (const jpegtest::HuffmanSpec& spec : tables) {
    SCOPED_TRACE(spec.tcth);
    ExpectDecodesAll(spec.counts, spec.values.data(), static_cast<uint32_t>(spec.values.size()));
  }
}

}  // namespace
}  // namespace pdfcodecs
