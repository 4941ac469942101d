// Differential tests against libtiff's fax codec: what libtiff writes we decode to its
// pixels, and what we write libtiff decodes to ours.
#include <gtest/gtest.h>

#include <string>

#include "fax/fax_pages.h"
#include "fax/tiff_peer.h"
#include "pdfcodecs/fax.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSizedMemoryBlock;

struct Case {
  FaxForm form;
  const char* name;
  bool peerReads = true;  // libtiff cannot read rows with neither EOLs nor alignment
};

// The form's values are K, EndOfLine, EncodedByteAlign and EndOfBlock. The flipped-byte test picks
// entries 0, 2 and 6 by position, so a new form belongs at the end or those indexes must change.
const Case kForms[] = {
    {{-1, false, false, true}, "G4"},
    {{-1, false, false, false}, "G4 without EOFB"},
    {{0, true, false, true}, "G3 1-D EOL"},
    {{0, true, true, true}, "G3 1-D EOL aligned"},
    {{0, false, true, false}, "G3 1-D aligned (MH)"},
    {{0, false, false, false}, "G3 1-D bare", false},
    {{1, true, false, true}, "G3 2-D EOL"},
    {{1, true, true, true}, "G3 2-D EOL aligned"},
    {{1, true, false, false}, "G3 2-D EOL without RTC"},
};

// The widths cover whole and partial last bytes: 8 leaves no spare bits, 37 leaves 3 and 1 leaves
// 7. Those above 2560 leave room for runs longer than the largest single make-up code.
std::vector<FaxPage> Pages() {
  return {TextPage(1728, 300, 200),       StressPage(37, 40), StressPage(3000, 30),
          TextPage(2560 + 700, 120, 300), StressPage(1, 9),   StressPage(8, 12)};
}

// Clean data must never be reported as damaged: what was repaired goes to `damage`, or
// is expected to be nothing.
Bytes DecodeOurs(const Bytes& coded, const FaxForm& f, uint32_t width, uint32_t height,
                 bool blackIs1, int32_t* result, pdfcodecs::CCITTDamage* damage = nullptr) {
  DSizedMemoryBlock in, out;
  Fill(in, coded);
  out.Create(0, 0);
  pdfcodecs::CCITTDamage repaired;
  *result = pdfcodecs::Decompress_CCITT_2(
      &out, &in, 0, static_cast<int64_t>(coded.size()), f.k, f.endOfLine, f.encodedByteAlign,
      static_cast<int32_t>(width), static_cast<int32_t>(height), f.endOfBlock, blackIs1, &repaired);
  // A caller that passes no `damage` gets the check that nothing was repaired, so each plain
  // decode in these tests also guards against false reports.
  if (damage) {
    *damage = repaired;
  } else {
    EXPECT_EQ(repaired.invalidCodes, 0u);
    EXPECT_EQ(repaired.damagedRows, 0u);
  }
  return Contents(out);
}

Bytes EncodeOurs(const Bytes& rows, const FaxForm& f, uint32_t width, uint32_t height,
                 int32_t* result) {
  DSizedMemoryBlock in, out;
  Fill(in, rows);
  out.Create(0, 0);
  *result = pdfcodecs::Compress_CCITT(&out, &in, width, height, f.k, f.endOfLine,
                                      f.encodedByteAlign, f.endOfBlock);
  return Contents(out);
}

TEST(CcittPeer, LibtiffStripsDecodeToItsPixels) {
  for (const Case& c : kForms) {
    for (const FaxPage& p : Pages()) {
      const std::string what = std::string(c.name) + " width " + std::to_string(p.width);
      Bytes coded;
      // Recorded without leaving the test, so the remaining pages and forms still run.
      if (!TiffEncode(p.rows, p.width, p.height, c.form, &coded)) {
        ADD_FAILURE() << "libtiff cannot write " << what;
        continue;
      }
      Bytes peer;
      if (c.peerReads) {
        // libtiff reads its own strip back first; a wrong form setting or a bad strip then shows
        // up here and is not blamed on our decoder.
        ASSERT_TRUE(TiffDecode(coded, p.width, p.height, c.form, &peer)) << what;
        ASSERT_EQ(PixelsOnly(peer, p.width), p.rows) << "libtiff round trip " << what;
      }
      int32_t r = -1;
      EXPECT_EQ(PixelsOnly(DecodeOurs(coded, c.form, p.width, p.height, false, &r), p.width),
                p.rows)
          << what;
      EXPECT_EQ(r, 0) << what;
      // BlackIs1 gives the inverse pixels; pad bits aside.
      Bytes inverse = DecodeOurs(coded, c.form, p.width, p.height, true, &r);
      // The loop below indexes `p.rows` by positions in `inverse`, so the sizes must agree before
      // it starts.
      ASSERT_EQ(inverse.size(), p.rows.size()) << what;
      // Unused low bits in a row's last byte. Width 37 has a stride of 5 and 3 spare bits, so
      // bytes 4, 9, 14 and so on are compared under 0xF8 and the others under 0xFF.
      const uint32_t spare = p.Stride() * 8 - p.width;
      for (size_t i = 0; i < inverse.size(); ++i) {
        const uint8_t mask = (i % p.Stride() == p.Stride() - 1) ? (0xFF << spare) & 0xFF : 0xFF;
        // `~` widens the byte to int and sets the high bits; the mask takes them off again as well
        // as the pad bits.
        ASSERT_EQ(inverse[i] & mask, ~p.rows[i] & mask) << what << " byte " << i;
      }
    }
  }
}

TEST(CcittPeer, OurStreamsDecodeInLibtiff) {
  for (const Case& c : kForms) {
    for (const FaxPage& p : Pages()) {
      const std::string what = std::string(c.name) + " width " + std::to_string(p.width);
      int32_t r = -1;
      const Bytes coded = EncodeOurs(p.rows, c.form, p.width, p.height, &r);
      ASSERT_EQ(r, 0) << what;
      Bytes peer;
      if (c.peerReads) {
        ASSERT_TRUE(TiffDecode(coded, p.width, p.height, c.form, &peer)) << what;
        EXPECT_EQ(PixelsOnly(peer, p.width), p.rows) << what;
      }
      // For the bare form, which libtiff can't read, this is the only check of what we wrote.
      EXPECT_EQ(PixelsOnly(DecodeOurs(coded, c.form, p.width, p.height, false, &r), p.width),
                p.rows)
          << what;
    }
  }
}

// A real page (CCITT test chart 1) as libtiff codes it, with one byte flipped: the
// decoder repairs what it can and counts it; the same data unflipped counts nothing.
TEST(CcittPeer, AFlippedByteInARealStreamIsCountedAsDamage) {
  FaxPage page;
  const std::string path = std::string(PDFC_TESTDATA_DIR) + "/jbig/ccitt1.pbm";
  if (!ReadPbmPage(path, &page)) GTEST_SKIP() << "no " << path;
  // G4, 1-D and 2-D with EOLs, all unaligned and with an end code.
  for (const Case& c : {kForms[0], kForms[2], kForms[6]}) {
    Bytes coded;
    ASSERT_TRUE(TiffEncode(page.rows, page.width, page.height, c.form, &coded)) << c.name;
    int32_t r = -1;
    // The undamaged stream goes first: with no `damage` passed, the helper expects zero counts, so
    // what is counted later comes from the flipped byte.
    ASSERT_EQ(PixelsOnly(DecodeOurs(coded, c.form, page.width, page.height, false, &r), page.width),
              page.rows)
        << c.name;
    // XOR with 0xFF changes all eight bits, 0x3C becoming 0xC3, so the byte differs whatever it
    // held. The middle keeps the change away from the first rows and the end code.
    coded[coded.size() / 2] ^= 0xFF;
    pdfcodecs::CCITTDamage damage;
    const Bytes rows = DecodeOurs(coded, c.form, page.width, page.height, false, &r, &damage);
    // Damage is not a failure of the filter: the code stays 0 and only the counts tell the caller
    // that rows were repaired.
    EXPECT_EQ(r, 0) << c.name;
    EXPECT_GT(damage.damagedRows, 0u) << c.name;
    EXPECT_LE(damage.damagedRows, page.height) << c.name;
    EXPECT_NE(rows, page.rows) << c.name;
  }
}

}  // namespace
}  // namespace pdfcodecs_test
