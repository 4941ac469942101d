// The codec between memory buffers: any split of either buffer gives the same bytes, and
// the edge cases of the code forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "fax/fax_pages.h"
#include "fax/tiff_peer.h"
#include "pdfcodecs/fax.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSCCITTCodec;

constexpr uint32_t kFilterDecodeFlags = DSCCITTCodec::kRowAlign8 | DSCCITTCodec::kNoEolSearch;

uint32_t FormFlags(const FaxForm& f) {
  return (f.endOfLine ? DSCCITTCodec::kEndOfLine : 0) |
         (f.encodedByteAlign ? DSCCITTCodec::kCodedAlign8 : 0) |
         (f.endOfBlock ? DSCCITTCodec::kEndOfBlock : 0);
}

// Decodes `coded` feeding `inChunk` source bytes and `outChunk` destination bytes a call.
Bytes DecodeSplit(const Bytes& coded, const FaxForm& f, uint32_t flags, uint32_t width,
                  size_t inChunk, size_t outChunk, uint32_t* last = nullptr,
                  pdfcodecs::CCITTDamage* damage = nullptr) {
  DSCCITTCodec codec;
  codec.SetFlags(flags | FormFlags(f), 0);
  codec.SetPDFnK(f.k);
  codec.SetSize(width, 0);
  codec.PreDecode();
  Bytes in(coded), out, area(outChunk);
  size_t pos = 0;
  size_t n = std::min(inChunk, in.size());
  codec.SetSrcBuffer(in.data(), static_cast<uint32_t>(n));
  pos = n;
  codec.SetDstBuffer(area.data(), static_cast<uint32_t>(outChunk));
  for (;;) {
    const uint32_t r = codec.Decode();
    if (r == DSCCITTCodec::kDestinationFull) {
      out.insert(out.end(), area.begin(), area.end());
      codec.SetDstBuffer(area.data(), static_cast<uint32_t>(outChunk));
      continue;
    }
    if (r == DSCCITTCodec::kSourceUsed && pos < in.size()) {
      n = std::min(inChunk, in.size() - pos);
      codec.SetSrcBuffer(in.data() + pos, static_cast<uint32_t>(n));
      pos += n;
      continue;
    }
    if (r == DSCCITTCodec::kRowDone) continue;
    if (last) *last = r;
    break;
  }
  out.insert(out.end(), area.begin(), area.begin() + codec.GetEncPosWritten());
  if (damage) *damage = codec.GetDamage();
  return out;
}

Bytes EncodeSplit(const Bytes& rows, const FaxForm& f, uint32_t width, uint32_t height,
                  size_t inChunk, size_t outChunk) {
  DSCCITTCodec codec;
  codec.SetFlags(DSCCITTCodec::kRowAlign8 | FormFlags(f), 0);
  codec.SetPDFnK(f.k);
  codec.SetSize(width, height);
  codec.PreEncode();
  Bytes in(rows), out, area(outChunk);
  size_t pos = std::min(inChunk, in.size());
  codec.SetSrcBuffer(in.data(), static_cast<uint32_t>(pos));
  codec.SetDstBuffer(area.data(), static_cast<uint32_t>(outChunk));
  for (;;) {
    const uint32_t r = codec.Encode();
    if (r == DSCCITTCodec::kDestinationFull) {
      out.insert(out.end(), area.begin(), area.end());
      codec.SetDstBuffer(area.data(), static_cast<uint32_t>(outChunk));
    } else if (r == DSCCITTCodec::kSourceUsed && pos < in.size()) {
      const size_t n = std::min(inChunk, in.size() - pos);
      codec.SetSrcBuffer(in.data() + pos, static_cast<uint32_t>(n));
      pos += n;
    } else {
      EXPECT_EQ(r, DSCCITTCodec::kImageDone);
      break;
    }
  }
  out.insert(out.end(), area.begin(), area.begin() + codec.GetEncPosWritten());
  return out;
}

const FaxForm kForms[] = {
    {-1, false, false, true}, {-1, true, true, true}, {0, true, true, true},
    {0, false, false, false}, {1, true, false, true}, {1, false, true, false},
};

TEST(CcittCodec, AnySplitOfEitherBufferGivesTheSameBytes) {
  const FaxPage page = StressPage(29, 18);
  for (const FaxForm& f : kForms) {
    const std::string what = "K " + std::to_string(f.k) + " EOL " + std::to_string(f.endOfLine) +
                             " align " + std::to_string(f.encodedByteAlign);
    const Bytes coded = EncodeSplit(page.rows, f, page.width, page.height, 1 << 20, 1 << 20);
    EXPECT_EQ(EncodeSplit(page.rows, f, page.width, page.height, 1, 1), coded) << what;
    EXPECT_EQ(EncodeSplit(page.rows, f, page.width, page.height, 3, 5), coded) << what;
    const Bytes whole = DecodeSplit(coded, f, kFilterDecodeFlags, page.width, 1 << 20, 1 << 20);
    EXPECT_EQ(PixelsOnly(whole, page.width), page.rows) << what;
    for (size_t in = 1; in <= 7; in += 3)
      for (size_t out = 1; out <= 5; out += 2)
        EXPECT_EQ(DecodeSplit(coded, f, kFilterDecodeFlags, page.width, in, out), whole)
            << what << " chunks " << in << "/" << out;
    // Unpadded rows start inside bytes: whole rows written at once match run-by-run writes.
    const Bytes packed =
        DecodeSplit(coded, f, DSCCITTCodec::kNoEolSearch, page.width, 1 << 20, 1 << 20);
    EXPECT_EQ(packed.size(), (page.width * page.height + 7) / 8) << what;
    EXPECT_EQ(DecodeSplit(coded, f, DSCCITTCodec::kNoEolSearch, page.width, 1, 1), packed) << what;
  }
}

// Mixed data where EOLs follow each other with different tag bits: the row's kind changes
// but the tree in use stays, on the whole-code path as on the bit-by-bit one (found by
// fuzzing: the whole-code path once chose its table from the row's kind).
TEST(CcittCodec, EolsInARowKeepTheTreeWhenTheirTagsChange) {
  const Bytes coded = {0xcc, 0x00, 0x01, 0x67, 0x33, 0x99, 0xc0, 0x01, 0x60, 0x03, 0x00,
                       0x18, 0x3a, 0xd7, 0x5d, 0x75, 0xd7, 0x5d, 0x75, 0xd7, 0x5d, 0x76,
                       0x00, 0x01, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd,
                       0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcd, 0xcc, 0x00, 0x01, 0x67,
                       0x33, 0x99, 0xc0, 0x01, 0x60, 0x03, 0x00, 0x18, 0x00, 0xc0};
  const FaxForm f{1, true, true, false};
  const Bytes whole = DecodeSplit(coded, f, kFilterDecodeFlags, 200, 1 << 20, 1 << 20);
  EXPECT_EQ(whole.size(), 8u * 25);
  for (size_t in : {1, 2, 8})
    EXPECT_EQ(DecodeSplit(coded, f, kFilterDecodeFlags, 200, in, 7), whole) << in;
}

TEST(CcittCodec, EolsSearchedOrTakenAsCodesDecodeAlike) {
  const FaxPage page = TextPage(200, 60, 200);
  for (const FaxForm& f : {FaxForm{0, true, false, true}, FaxForm{1, true, false, true},
                           FaxForm{-1, true, false, true}, FaxForm{0, true, true, true}}) {
    const Bytes coded = EncodeSplit(page.rows, f, page.width, page.height, 1 << 20, 1 << 20);
    uint32_t r1 = 0, r2 = 0;
    const Bytes asCodes =
        DecodeSplit(coded, f, kFilterDecodeFlags, page.width, 1 << 20, 1 << 20, &r1);
    const Bytes searched =
        DecodeSplit(coded, f, DSCCITTCodec::kRowAlign8, page.width, 1 << 20, 1 << 20, &r2);
    EXPECT_EQ(PixelsOnly(asCodes, page.width), page.rows) << "K " << f.k;
    EXPECT_EQ(searched, asCodes) << "K " << f.k;
    // Group 4 data that starts with an EOL turns the EOL search on; the search takes the
    // first EOL of EOFB, which leaves one: the data just ends.
    const uint32_t end = f.k < 0 ? DSCCITTCodec::kSourceUsed : DSCCITTCodec::kEndOfData;
    EXPECT_EQ(r1, end) << "K " << f.k;
    EXPECT_EQ(r2, end) << "K " << f.k;
  }
}

// Bits as text, packed MSB first and padded with 0 bits.
Bytes BitsOf(const std::string& bits) {
  Bytes out((bits.size() + 7) / 8, 0);
  size_t i = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (c == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    ++i;
  }
  out.resize((i + 7) / 8);
  return out;
}

TEST(CcittCodec, OneDimensionalCodesAndDamage) {
  const FaxForm g3{0, false, false, false};
  const struct {
    const char* bits;
    uint32_t width;
    Bytes rows;
    uint32_t invalidCodes, damagedRows;  // what the decoder says it repaired
  } cases[] = {
      // 1728 white: make-up 1728, terminating white 0.
      {"010011011 00110101", 1728, Bytes(216, 0xFF), 0, 0},
      // White 0 first: the row starts black (3 black, 5 white).
      {"00110101 10 1100", 8, {0x1F}, 0, 0},
      // 2560 + 64 + 3 white = 2627, cut at a width of 16.
      {"000000011111 11011 1000", 16, {0xFF, 0xFF}, 0, 1},
      // An invalid 8-zeros-then-1 inside a white run is dropped: 4 white, 4 black.
      {"000000001 1011 011", 8, {0xF0}, 1, 1},
      // Two of them, then a clean row.
      {"000000001 0000000001 1011 011 10011", 8, {0xF0, 0xFF}, 2, 1},
      // An EOL cuts a row short: the rest is black (the next colour), the next row decodes.
      {"0111 000000000001 1000 010 1110", 10, {0xC0, 0x00, 0xEF, 0xC0}, 0, 1},
      // An EOL between rows is no damage.
      {"10011 000000000001 10011", 8, {0xFF, 0xFF}, 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Bytes coded = BitsOf(cases[i].bits);
    for (size_t in : {size_t{1}, size_t{1} << 20}) {
      pdfcodecs::CCITTDamage damage;
      const Bytes out =
          DecodeSplit(coded, g3, kFilterDecodeFlags, cases[i].width, in, 1 << 20, nullptr, &damage);
      EXPECT_EQ(PixelsOnly(out, cases[i].width), cases[i].rows) << "case " << i;
      EXPECT_EQ(damage.invalidCodes, cases[i].invalidCodes) << "case " << i << " chunk " << in;
      EXPECT_EQ(damage.damagedRows, cases[i].damagedRows) << "case " << i << " chunk " << in;
    }
  }
}

// Packed rows (1 white) from runs that alternate white, black, ... and fill each row.
Bytes RowsOfRuns(uint32_t width, std::initializer_list<std::initializer_list<uint32_t>> rows) {
  Bytes out;
  for (const auto& runs : rows) {
    Bytes row((width + 7) / 8, 0);
    uint32_t x = 0, white = 1;
    for (uint32_t run : runs) {
      for (uint32_t i = 0; i < run; ++i, ++x)
        if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      white ^= 1;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Vertical codes that land left of a0 move the position back there; the run is written as
// 0 pixels and the runs after it count from the new position.
TEST(CcittCodec, VerticalCodesLeftOfA0MoveThePositionBack) {
  const FaxForm g4{-1, false, false, true};
  // Reference row W8 B10 W3 B1 W10 in horizontal codes. Then V0 (W8), VR2 (B12 to 20),
  // VL3 (b1 21: a1 18, left of a0 20), VL2 (b1 22: a1 20, a black run of 2 from 18),
  // horizontal W12 B0: 8 + 12 + 2 + 12 pixels, the last run cut at the width.
  const Bytes coded = BitsOf(
      "001 10011 0000100  001 1000 010  001 00111 0000110111 "
      "1 000011 0000010 000010 001 001000 0000110111 "
      "000000000001 000000000001");
  pdfcodecs::CCITTDamage damage;
  const Bytes rows =
      DecodeSplit(coded, g4, kFilterDecodeFlags, 32, 1 << 20, 1 << 20, nullptr, &damage);
  EXPECT_EQ(rows, RowsOfRuns(32, {{8, 10, 3, 1, 10}, {8, 14, 10}}));
  // The second row is damaged: no coder moves a1 left of a0.
  EXPECT_EQ(damage.damagedRows, 1u);
  EXPECT_EQ(damage.invalidCodes, 0u);
  for (size_t in : {1, 2}) {
    EXPECT_EQ(DecodeSplit(coded, g4, kFilterDecodeFlags, 32, in, 1, nullptr, &damage), rows) << in;
    EXPECT_EQ(damage.damagedRows, 1u) << in;
  }
  // Left of the row's start: the reference row B8 W24 (horizontal W0 B8, V0), then VL1 on
  // b1 = 0 puts a1 at 0, not before it (found by fuzzing); V0, V0 end the row as above.
  // Bytes after EOFB give the whole-code path room to run.
  Bytes start = BitsOf("001 00110101 000101 1  010 1 1  000000000001 000000000001 0000");
  start.insert(start.end(), 8, 0x00);
  const Bytes same = RowsOfRuns(32, {{0, 8, 24}, {0, 8, 24}});
  for (size_t in : {size_t{1}, start.size()}) {
    EXPECT_EQ(DecodeSplit(start, g4, kFilterDecodeFlags, 32, in, 64, nullptr, &damage), same) << in;
    EXPECT_EQ(damage.damagedRows, 1u) << in;
  }
}

// Vertical codes that go back and forth gather runs without reaching the row's end; the row
// is ended once it holds more runs than a row of its width can, so memory stays bounded.
TEST(CcittCodec, RowsThatMoveBackAndForthEndBounded) {
  // Reference row: 16 alternating pixels. Then V0 and, over and over, VL2 V0 V0 VL2, which
  // comes back to position 1 with two runs more each time.
  std::string bits;
  for (int i = 0; i < 8; ++i) bits += "001 000111 010 ";
  bits += "1 ";
  for (int i = 0; i < 200; ++i) bits += "000010 1 1 000010 ";
  Bytes coded = BitsOf(bits);
  for (size_t chunk : {size_t{1}, coded.size()}) {
    DSCCITTCodec codec;
    codec.SetFlags(kFilterDecodeFlags | DSCCITTCodec::kRowMode, 0);
    codec.SetPDFnK(-1);
    codec.SetSize(16, 0);
    codec.PreDecode();
    Bytes out(1024);
    codec.SetDstBuffer(out.data(), static_cast<uint32_t>(out.size()));
    uint32_t most = 0, rows = 0;
    for (size_t at = 0;;) {
      const uint32_t r = codec.Decode();
      most = std::max(most, codec.currentRuns->Size());
      if (r == DSCCITTCodec::kRowDone) {
        ++rows;
      } else if (r == DSCCITTCodec::kSourceUsed && at < coded.size()) {
        codec.SetSrcBuffer(coded.data() + at, static_cast<uint32_t>(chunk));
        at += chunk;
      } else {
        break;
      }
    }
    EXPECT_LE(most, 16u + 5) << chunk;
    // The first row, then rows ended by the bound.
    EXPECT_GT(rows, 2u) << chunk;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), (Bytes{0xAA, 0xAA})) << chunk;
  }
}

TEST(CcittCodec, EncoderCodesAsT4Says) {
  const FaxForm g3{0, false, false, false};
  // 1728 white.
  EXPECT_EQ(EncodeSplit(Bytes(216, 0xFF), g3, 1728, 1, 64, 64), BitsOf("010011011 00110101"));
  // A row starting black codes white 0 first: 3 black then 5 white.
  EXPECT_EQ(EncodeSplit({0x1F}, g3, 8, 1, 64, 64), BitsOf("00110101 10 1100"));
  // 5200 white: 2560, 2560, 64, 16.
  EXPECT_EQ(EncodeSplit(Bytes(650, 0xFF), g3, 5200, 1, 1 << 20, 64),
            BitsOf("000000011111 000000011111 11011 101010"));
  // EndOfBlock: two EOLs end Group 4, six end Group 3.
  const Bytes g4 = EncodeSplit(Bytes(2, 0xFF), {-1, false, false, true}, 8, 2, 64, 64);
  EXPECT_EQ(g4, BitsOf("1 1 000000000001 000000000001"));
  const Bytes rtc = EncodeSplit(Bytes(1, 0xFF), {0, false, false, true}, 8, 1, 64, 64);
  EXPECT_EQ(rtc, BitsOf("10011 000000000001 000000000001 000000000001 000000000001 "
                        "000000000001 000000000001"));
  // With EOL and byte alignment, every EOL ends on a byte boundary.
  const Bytes aligned = EncodeSplit(Bytes(3, 0xFF), {0, true, true, false}, 8, 3, 64, 64);
  EXPECT_EQ(aligned, BitsOf("0000 000000000001 10011 000 0000 000000000001 10011 000 "
                            "0000 000000000001 10011 000 0000"));
}

TEST(CcittCodec, RowPaddingTakesTheColourAfterTheRow) {
  // Width 10, a row ending white then one ending black: pads of 0 and 1 bits.
  const Bytes rows = {0xFF, 0xC0, 0xFF, 0x00};
  const FaxForm g4{-1, false, false, true};
  const Bytes coded = EncodeSplit(rows, g4, 10, 2, 64, 64);
  const Bytes out = DecodeSplit(coded, g4, kFilterDecodeFlags, 10, 64, 64);
  EXPECT_EQ(out, (Bytes{0xFF, 0xC0, 0xFF, 0x3F}));
}

TEST(CcittCodec, EndCodes) {
  uint32_t r = 0;
  // Two EOLs end Group 4 data; what follows is not decoded.
  const FaxForm g4{-1, false, false, true};
  Bytes coded = EncodeSplit(Bytes(8, 0xFF), g4, 16, 4, 64, 64);
  coded.insert(coded.end(), {0x12, 0x34, 0x56});
  EXPECT_EQ(DecodeSplit(coded, g4, kFilterDecodeFlags, 16, 64, 64, &r), Bytes(8, 0xFF));
  EXPECT_EQ(r, DSCCITTCodec::kEndOfData);
  // Mixed data: RTC after the last row decodes no extra row, with EOLs searched or not.
  const FaxForm mixed{1, true, false, true};
  coded = EncodeSplit(Bytes(4, 0xFF), mixed, 16, 2, 64, 64);
  for (uint32_t flags : {kFilterDecodeFlags, DSCCITTCodec::kRowAlign8}) {
    EXPECT_EQ(DecodeSplit(coded, mixed, flags, 16, 64, 64, &r), Bytes(4, 0xFF));
    EXPECT_EQ(r, DSCCITTCodec::kEndOfData);
  }
  // Data that stops inside a row: the complete rows only.
  const FaxPage page = StressPage(40, 6);
  coded = EncodeSplit(page.rows, {0, false, false, false}, 40, 6, 64, 64);
  coded.resize(coded.size() - 3);
  const Bytes cut =
      DecodeSplit(coded, {0, false, false, false}, kFilterDecodeFlags, 40, 64, 64, &r);
  EXPECT_EQ(r, DSCCITTCodec::kSourceUsed);
  ASSERT_EQ(cut.size() % 5, 0u);
  EXPECT_LT(cut.size(), page.rows.size());
  EXPECT_EQ(PixelsOnly(cut, 40), Bytes(page.rows.begin(), page.rows.begin() + cut.size()));
}

TEST(CcittCodec, GroupFourStartingWithAnEolSearchesEolsFromThen) {
  const FaxPage page = TextPage(120, 30, 200);
  const FaxForm f{-1, true, false, true};
  const Bytes coded = EncodeSplit(page.rows, f, page.width, page.height, 64, 64);
  DSCCITTCodec codec;
  codec.SetFlags(kFilterDecodeFlags, 0);
  codec.SetPDFnK(-1);
  codec.SetSize(page.width, 0);
  codec.PreDecode();
  Bytes in(coded), out(page.rows.size() + 16);
  codec.SetSrcBuffer(in.data(), static_cast<uint32_t>(in.size()));
  codec.SetDstBuffer(out.data(), static_cast<uint32_t>(out.size()));
  EXPECT_EQ(codec.Decode(), DSCCITTCodec::kSourceUsed);
  EXPECT_EQ(codec.IsFlag(DSCCITTCodec::kNoEolSearch), 0u);
  out.resize(codec.GetEncPosWritten());
  EXPECT_EQ(PixelsOnly(out, page.width), page.rows);
}

TEST(CcittCodec, SettingsAndCopies) {
  DSCCITTCodec codec;
  for (int32_t k : {-5, 0, 3}) {
    codec.SetPDFnK(k);
    EXPECT_EQ(codec.GetPDFnK(), k < 0 ? -1 : k > 0 ? 1 : 0);
  }
  codec.SetFlags(DSCCITTCodec::kRowAlign32, 0);
  EXPECT_EQ(codec.SetSize(33, 2), pdfcodecs::kDone);
  EXPECT_EQ(codec.rowStride, 8u);
  EXPECT_EQ(codec.SetSize(DSCCITTCodec::kMaxWidth + 1, 2), pdfcodecs::kErrArgument);
  EXPECT_EQ(codec.width, 33u);

  // A copy taken mid-image goes on exactly as the original.
  const FaxPage page = StressPage(50, 8);
  const FaxForm g4{-1, false, false, true};
  const Bytes coded = EncodeSplit(page.rows, g4, page.width, page.height, 64, 64);
  DSCCITTCodec a;
  a.SetFlags(kFilterDecodeFlags, 0);
  a.SetPDFnK(-1);
  a.SetSize(page.width, 0);
  a.PreDecode();
  Bytes in(coded), outA(256), outB(256);
  a.SetSrcBuffer(in.data(), static_cast<uint32_t>(in.size()));
  a.SetDstBuffer(outA.data(), 20);
  EXPECT_EQ(a.Decode(), DSCCITTCodec::kDestinationFull);
  DSCCITTCodec b;
  b = a;
  a.SetDstBuffer(outA.data() + 20, 200);
  b.SetDstBuffer(outB.data() + 20, 200);
  EXPECT_EQ(a.Decode(), DSCCITTCodec::kEndOfData);
  EXPECT_EQ(b.Decode(), DSCCITTCodec::kEndOfData);
  EXPECT_EQ(Bytes(outA.begin() + 20, outA.end()), Bytes(outB.begin() + 20, outB.end()));
}

}  // namespace
}  // namespace pdfcodecs_test
