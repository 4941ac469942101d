// DJBIGDecoder beside JBIG-KIT's own tools: entities pbmtojbg writes with every option,
// the public JBIG files, any split of the input, the size limit, and every status.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jpeg/jbig_test_files.h"
#include "pdfcodecs/jbig.h"

namespace {

using jbigtest::Bilevel;
using jbigtest::Decode;
using jbigtest::Decoded;
using pdfcodecs::DJBIGDecoder;

// Has to stand in the test body itself, since GTEST_SKIP returns only from the function it is
// written in.
#define SKIP_WITHOUT_PEER() \
  if (!jbigtest::HavePeer()) GTEST_SKIP() << "pbmtojbg/jbgtopbm (jbigkit-bin) not installed"

// The asserts leave only this helper, so after a size mismatch the rows are not compared but the
// calling test goes on. Rows are compared as packed bytes, padding bits included, and through
// EXPECT_TRUE, which keeps a mismatch from printing whole images.
void ExpectSame(const Bilevel& ours, const Bilevel& peer, const std::string& what) {
  ASSERT_EQ(ours.width, peer.width) << what;
  ASSERT_EQ(ours.height, peer.height) << what;
  EXPECT_TRUE(ours.rows == peer.rows) << what;
}

struct EncodeCase {
  const char* name;
  uint32_t width, height;
  const char* options;
};

// Layers, orders, prediction and template options, stripes, markers, odd sizes.
const EncodeCase kCases[] = {
    {"sequential", 300, 200, "-q"},
    {"three layers", 640, 480, "-d 3"},
    {"five layers of a fax page", 1728, 2200, "-d 5"},
    {"order 0", 500, 300, "-d 2 -o 0"},
    {"ILEAVE", 500, 300, "-d 2 -o 2"},
    {"HITOLO, one layer", 333, 111, "-q -o 8"},
    {"SEQ, one layer", 333, 111, "-q -o 4"},
    {"no prediction", 400, 300, "-d 2 -p 0"},
    {"typical prediction only", 400, 300, "-q -p 8"},
    {"differential TP", 400, 300, "-d 2 -p 16"},
    {"DPON only", 400, 300, "-d 2 -p 4"},
    {"LRLTWO", 400, 300, "-d 1 -p 64"},
    {"VLENGTH with NEWLEN", 300, 200, "-q -p 40 -Y 500"},
    {"VLENGTH with NEWLEN, layers", 400, 300, "-d 2 -p 60 -Y 900"},
    {"small stripes, wide AT", 700, 90, "-q -s 3 -m 32"},
    {"no AT", 700, 90, "-d 1 -s 5 -m 0"},
    {"comment", 64, 64, "-q -C hello"},
    {"SDRST", 256, 256, "-d 2 -r"},
    {"delayed AT", 256, 256, "-q -c"},
    {"1 x 1", 1, 1, "-q"},
    {"odd width", 13, 7, "-q"},
    {"odd width, layers", 1727, 97, "-d 3"},
    {"one column", 1, 300, "-d 2"},
};

class PeerFiles : public ::testing::TestWithParam<EncodeCase> {};

// Takes one page through three steps: pbmtojbg encodes it, jbgtopbm has to give it back, and
// DJBIGDecoder has to give the peer's picture for each piece size. A disagreement between the two
// tools thus shows before the decoder is tried.
TEST_P(PeerFiles, DecodesAsJbgtopbmAtOnceAndByteByByte) {
  SKIP_WITHOUT_PEER();
  const EncodeCase& c = GetParam();
  const Bilevel page = jbigtest::Page(c.width, c.height, c.width ^ c.height);
  const std::vector<uint8_t> entity = jbigtest::Encode(jbigtest::WritePbm(page, "case"), c.options);
  ASSERT_FALSE(entity.empty()) << c.name;
  Bilevel peer;
  ASSERT_TRUE(jbigtest::PeerDecode(entity, &peer)) << c.name;
  ExpectSame(peer, page, std::string(c.name) + ": the peer's round trip");
  // Piece 0 means the whole entity in one call. Pieces of 1 and 7 bytes make calls end inside the
  // 20-byte header, so the decoder's state has to survive between calls.
  for (uint32_t piece : {0u, 1u, 7u, 4096u}) {
    const Decoded ours = Decode(entity, piece);
    EXPECT_EQ(ours.status, pdfcodecs::kJbigComplete) << c.name << " piece " << piece;
    EXPECT_EQ(ours.used, entity.size()) << c.name << " piece " << piece;
    ExpectSame(ours.image, peer, std::string(c.name) + " piece " + std::to_string(piece));
  }
}

INSTANTIATE_TEST_SUITE_P(Jbig, PeerFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                           // gtest allows only letters, digits and underscores here and needs the
                           // names distinct: "1 x 1" becomes 1_x_1, and a new case must still
                           // differ from the others after this replacement.
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// MX above 32 was beyond JBIG-KIT 1.x, and the status says so: the fax profile (MX 127)
// and the public file made to show a large MX.
TEST(JbigDecoder, LargeMxIsNotImplemented) {
  // Either source is enough; the test is skipped only when neither gives an entity. If the tools
  // are there but encoding fails, an empty vector is pushed, which the size check below catches.
  std::vector<std::vector<uint8_t>> entities;
  if (jbigtest::HavePeer())
    entities.push_back(
        jbigtest::Encode(jbigtest::WritePbm(jbigtest::Page(1728, 300, 8), "fax"), "-f"));
  const std::vector<uint8_t> mx =
      jbigtest::ReadFile(std::string(PDFC_TESTDATA_DIR) + "/jbig/mx.jbg");
  if (!mx.empty()) entities.push_back(mx);
  if (entities.empty()) GTEST_SKIP() << "neither pbmtojbg nor the public mx.jbg";
  for (const std::vector<uint8_t>& entity : entities) {
    ASSERT_GT(entity.size(), 20u);
    // Byte 16 of the header is MX, after four single bytes and three 32-bit numbers.
    ASSERT_GT(entity[16], 32);
    const Decoded ours = Decode(entity, 0);
    EXPECT_EQ(ours.status, pdfcodecs::kJbigNotImplemented);
    // The refusal comes from the header alone: its 20 bytes are taken and none of the data after
    // them.
    EXPECT_EQ(ours.used, 20u);
    EXPECT_TRUE(ours.image.rows.empty());
  }
}

// Cuts one entity in two at each offset, including 0 and its full size, with a new decoder each
// time. The entity has layers, 4-line stripes and a comment, so cuts fall inside the header, the
// comment and the coded data.
TEST(JbigDecoder, EverySplitPointGivesTheSameImage) {
  SKIP_WITHOUT_PEER();
  const Bilevel page = jbigtest::Page(97, 61, 5);
  const std::vector<uint8_t> entity =
      jbigtest::Encode(jbigtest::WritePbm(page, "split"), "-d 2 -s 4 -C note");
  ASSERT_FALSE(entity.empty());
  std::vector<uint8_t> data = entity;
  for (size_t split = 0; split <= data.size(); ++split) {
    DJBIGDecoder decoder;
    uint32_t first = 0, second = 0;
    int32_t status = decoder.Decode_in(data.data(), static_cast<uint32_t>(split), &first);
    // A call that asks for more must have taken all it was given, or the second call would skip
    // bytes. At the last split the first call has the whole entity and completes, so `second`
    // stays 0.
    if (status == pdfcodecs::kJbigNeedMore) {
      ASSERT_EQ(first, split);
      status = decoder.Decode_in(data.data() + split, static_cast<uint32_t>(data.size() - split),
                                 &second);
    }
    ASSERT_EQ(status, pdfcodecs::kJbigComplete) << "split " << split;
    EXPECT_EQ(first + second, data.size()) << "split " << split;
    ExpectSame(jbigtest::LayerOf(decoder), page, "split " + std::to_string(split));
  }
}

TEST(JbigDecoder, PublicFilesDecodeAsTheirPictures) {
  const std::string dir = std::string(PDFC_TESTDATA_DIR) + "/jbig";
  int found = 0;
  for (const char* name : {"ccitt1", "xvlogo"}) {
    Bilevel expected;
    if (!jbigtest::ReadPbm(dir + "/" + name + ".pbm", &expected)) continue;
    ++found;
    const std::vector<uint8_t> entity = jbigtest::ReadFile(dir + "/" + name + ".jbg");
    for (uint32_t piece : {0u, 1u, 333u}) {
      const Decoded ours = Decode(entity, piece);
      EXPECT_EQ(ours.status, pdfcodecs::kJbigComplete) << name;
      ExpectSame(ours.image, expected, std::string(name) + " piece " + std::to_string(piece));
    }
    if (jbigtest::HavePeer()) {
      Bilevel peer;
      ASSERT_TRUE(jbigtest::PeerDecode(entity, &peer)) << name;
      ExpectSame(Decode(entity, 0).image, peer, std::string(name) + " beside jbgtopbm");
    }
  }
  if (found == 0) GTEST_SKIP() << "no JBIG test files in " << dir;
}

// Pins down what a decoder without a layer answers: -1 for the sizes and null for the planes, both
// before any input and after a header alone.
TEST(JbigDecoder, NothingBeforeALayer) {
  DJBIGDecoder decoder;
  EXPECT_EQ(decoder.GetWidth(), -1);
  EXPECT_EQ(decoder.GetHeight(), -1);
  EXPECT_EQ(decoder.GetImage(0), nullptr);
  EXPECT_EQ(decoder.GetImage(), nullptr);
  unsigned char byte = 0;
  // Starts at 99 so that the 0 read back shows the count is written even when a call brings no
  // bytes.
  uint32_t used = 99;
  EXPECT_EQ(decoder.Decode_in(&byte, 0, &used), pdfcodecs::kJbigNeedMore);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(decoder.Decode_in(nullptr, 0, nullptr), pdfcodecs::kJbigNeedMore);
  // A whole header and part of the data: still no layer.
  std::vector<uint8_t> bih = jbigtest::Header(0, 0, 1, 100, 100, 10);
  EXPECT_EQ(decoder.Decode_in(bih.data(), 20, &used), pdfcodecs::kJbigNeedMore);
  EXPECT_EQ(used, 20u);
  EXPECT_EQ(decoder.GetWidth(), -1);
  EXPECT_EQ(decoder.GetHeight(), -1);
  EXPECT_EQ(decoder.GetImage(0), nullptr);
  EXPECT_EQ(decoder.GetImage(), nullptr);
}

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bih;
  int32_t status;
};

TEST(JbigDecoder, HeaderChecks) {
  using jbigtest::Header;
  auto withByte3 = [] {
    std::vector<uint8_t> bih = Header(0, 0, 1, 10, 10, 1);
    bih[3] = 1;
    return bih;
  };
  // Several cases stand on both sides of a limit. MX 32 passes and 33 does not; order 12, HITOLO
  // (8) and SEQ (4) together, passes with one layer, while either bit with more layers is refused.
  // The last case begins at layer 1 although no layer 0 came before it, which is a matter of
  // continuation and not of a malformed header.
  const HeaderCase cases[] = {
      {"DL above D", Header(2, 1, 1, 10, 10, 1), pdfcodecs::kJbigInvalid},
      {"fourth byte set", withByte3(), pdfcodecs::kJbigInvalid},
      {"order above 15", Header(0, 0, 1, 10, 10, 1, 0, 0, 16), pdfcodecs::kJbigInvalid},
      {"options bit 7", Header(0, 0, 1, 10, 10, 1, 0, 0, 0, 0x80), pdfcodecs::kJbigInvalid},
      {"MX bit 7", Header(0, 0, 1, 10, 10, 1, 0x80), pdfcodecs::kJbigInvalid},
      {"no planes", Header(0, 0, 0, 10, 10, 1), pdfcodecs::kJbigInvalid},
      {"zero width", Header(0, 0, 1, 0, 10, 1), pdfcodecs::kJbigInvalid},
      {"unknown height", Header(0, 0, 1, 10, 0xFFFFFFFF, 1, 0, 0, 0, 0x20),
       pdfcodecs::kJbigNotImplemented},
      {"MX 33", Header(0, 0, 1, 10, 10, 1, 33), pdfcodecs::kJbigNotImplemented},
      {"MY 1", Header(0, 0, 1, 10, 10, 1, 0, 1), pdfcodecs::kJbigNotImplemented},
      {"layers with HITOLO", Header(0, 2, 1, 40, 40, 1, 0, 0, 8), pdfcodecs::kJbigNotImplemented},
      {"layers with SEQ", Header(0, 1, 1, 40, 40, 1, 0, 0, 4), pdfcodecs::kJbigNotImplemented},
      {"MX 32", Header(0, 0, 1, 10, 10, 1, 32), pdfcodecs::kJbigNeedMore},
      {"one layer with HITOLO and SEQ", Header(0, 0, 1, 40, 40, 1, 0, 0, 12),
       pdfcodecs::kJbigNeedMore},
      {"first entity above layer 0", Header(1, 1, 1, 40, 40, 1), pdfcodecs::kJbigNoContinue},
  };
  for (const HeaderCase& c : cases) {
    // 20 and 1 both divide the header length, so `piece` can be passed as the length without
    // running past the end. The status must not depend on how the header arrives.
    for (uint32_t piece : {20u, 1u}) {
      DJBIGDecoder decoder;
      std::vector<uint8_t> bih = c.bih;
      int32_t status = pdfcodecs::kJbigNeedMore;
      for (size_t at = 0; at < bih.size() && status == pdfcodecs::kJbigNeedMore; at += piece)
        status = decoder.Decode_in(bih.data() + at, piece, nullptr);
      EXPECT_EQ(status, c.status) << c.name << " piece " << piece;
      if (c.status == pdfcodecs::kJbigNeedMore) continue;
      // A refused header ends the image: later data gets the same answer.
      unsigned char more[4] = {0, 0, 0, 0};
      uint32_t used = 9;
      EXPECT_EQ(decoder.Decode_in(more, 4, &used), c.status) << c.name;
      EXPECT_EQ(decoder.GetWidth(), -1) << c.name;
    }
  }
}

// The marker and continuation statuses, on data built around a header pbmtojbg wrote.
TEST(JbigDecoder, MarkerAndContinuationStatuses) {
  SKIP_WITHOUT_PEER();
  const Bilevel page = jbigtest::Page(64, 64, 3);
  const std::string pbm = jbigtest::WritePbm(page, "markers");
  const std::vector<uint8_t> entity = jbigtest::Encode(pbm, "-q -s 8");
  ASSERT_GT(entity.size(), 22u);
  // Keeps the 20 header bytes and puts the given bytes where the coded data would begin, so the
  // marker under test is the first thing met after an accepted header.
  auto afterHeader = [&entity](std::vector<uint8_t> bytes) {
    std::vector<uint8_t> data(entity.begin(), entity.begin() + 20);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
  };
  EXPECT_EQ(Decode(afterHeader({0xFF, 0x04}), 0).status, pdfcodecs::kJbigAbort);
  EXPECT_EQ(Decode(afterHeader({0xFF, 0x10}), 0).status, pdfcodecs::kJbigBadMarker);
  // ATMOVE with a horizontal offset beyond MX.
  EXPECT_EQ(Decode(afterHeader({0xFF, 0x06, 0, 0, 0, 0, 100, 0}), 0).status,
            pdfcodecs::kJbigInvalid);

  // A second entity that starts again at layer 0 does not continue the first.
  std::vector<uint8_t> twice = entity;
  twice.insert(twice.end(), entity.begin(), entity.end());
  DJBIGDecoder decoder;
  uint32_t used = 0;
  ASSERT_EQ(decoder.Decode_in(twice.data(), static_cast<uint32_t>(twice.size()), &used),
            pdfcodecs::kJbigComplete);
  // More bytes follow, yet the count stops at the first entity's end; the next call finds the
  // second entity by that count.
  EXPECT_EQ(used, entity.size());
  EXPECT_EQ(
      decoder.Decode_in(twice.data() + used, static_cast<uint32_t>(twice.size() - used), nullptr),
      pdfcodecs::kJbigNoContinue);
  ExpectSame(jbigtest::LayerOf(decoder), page, "the first entity's image stays");
}

// Spreads layers 0 to 3 over two entities and gives both to one decoder, which has to keep layer 1
// as the base for layers 2 and 3. Each layer doubles the size of the one below, so the first
// entity ends at 800 / 4 = 200 by 600 / 4 = 150 pixels and the second at 800 x 600.
TEST(JbigDecoder, LayersInTwoEntities) {
  SKIP_WITHOUT_PEER();
  const Bilevel page = jbigtest::Page(800, 600, 9);
  const std::string pbm = jbigtest::WritePbm(page, "two");
  const std::vector<uint8_t> low = jbigtest::Encode(pbm, "-d 3 -l 0 -h 1");
  const std::vector<uint8_t> high = jbigtest::Encode(pbm, "-d 3 -l 2 -h 3");
  const std::vector<uint8_t> lowOnly = jbigtest::Encode(pbm, "-d 3 -h 1");
  ASSERT_FALSE(low.empty() || high.empty() || lowOnly.empty());
  Bilevel layer1;
  ASSERT_TRUE(jbigtest::PeerDecode(lowOnly, &layer1));
  DJBIGDecoder decoder;
  std::vector<uint8_t> a = low, b = high;
  ASSERT_EQ(decoder.Decode_in(a.data(), static_cast<uint32_t>(a.size()), nullptr),
            pdfcodecs::kJbigComplete);
  ExpectSame(jbigtest::LayerOf(decoder), layer1, "after the first entity");
  ASSERT_EQ(decoder.Decode_in(b.data(), static_cast<uint32_t>(b.size()), nullptr),
            pdfcodecs::kJbigComplete);
  ExpectSame(jbigtest::LayerOf(decoder), page, "after the second entity");
}

// With five doublings up to 1728 x 2200, layer 0 is 1728 / 32 = 54 by 2200 / 32 = 68.75, rounded
// up to 69. Layer 1, at 108 x 138, is beyond 100 x 100, so layer 0 must be what remains, in each
// of the three orders and for whole and bytewise input.
TEST(JbigDecoder, MaxSizeStopsAfterTheLargestLayerWithin) {
  SKIP_WITHOUT_PEER();
  const Bilevel page = jbigtest::Page(1728, 2200, 1);
  const std::string pbm = jbigtest::WritePbm(page, "fax");
  for (const char* order : {"-o 3", "-o 2", "-o 0"}) {
    const std::vector<uint8_t> entity = jbigtest::Encode(pbm, std::string("-d 5 ") + order);
    Bilevel layer0;
    ASSERT_TRUE(
        jbigtest::PeerDecode(jbigtest::Encode(pbm, std::string("-d 5 -h 0 ") + order), &layer0));
    for (uint32_t piece : {0u, 1u}) {
      DJBIGDecoder decoder;
      decoder.SetMaxSize(100, 100);
      std::vector<uint8_t> data = entity;
      int32_t status = pdfcodecs::kJbigNeedMore;
      size_t at = 0;
      while (status == pdfcodecs::kJbigNeedMore && at < data.size()) {
        uint32_t used = 0;
        const size_t len = piece == 0 ? data.size() - at : 1;
        status = decoder.Decode_in(data.data() + at, static_cast<uint32_t>(len), &used);
        // Advances by what was taken, not by what was offered, since the decoder may stop in the
        // middle of a piece.
        at += used;
      }
      EXPECT_EQ(status, pdfcodecs::kJbigStoppedEarly) << order;
      EXPECT_EQ(decoder.GetWidth(), 54) << order;
      EXPECT_EQ(decoder.GetHeight(), 69) << order;
      ExpectSame(jbigtest::LayerOf(decoder), layer0, order);
      EXPECT_EQ(decoder.Decode_in(data.data() + at, 1, nullptr), pdfcodecs::kJbigStoppedEarly);
    }
  }
}

// Where the entity cannot end early (planes outside the layer loop, or a NEWLEN giving the
// full height), the limit stops it before any layer rather than decode beyond the limit.
TEST(JbigDecoder, MaxSizeStopsBeforeAnEntityThatCannotEndEarly) {
  SKIP_WITHOUT_PEER();
  const std::string pbm = jbigtest::WritePbm(jbigtest::Page(400, 300, 6), "early");
  const std::vector<uint8_t> vlength = jbigtest::Encode(pbm, "-d 2 -p 60 -Y 900");
  ASSERT_FALSE(vlength.empty());
  // Layer 1 would be 200 x 150 and within the limit, yet only the header is taken and no image is
  // given. The height limit of 1000 is above the announced 900, so the width alone decides: 200
  // stops, 400 completes.
  const Decoded ours = Decode(vlength, 0, 200, 1000);
  EXPECT_EQ(ours.status, pdfcodecs::kJbigStoppedEarly);
  EXPECT_EQ(ours.used, 20u);
  EXPECT_TRUE(ours.image.rows.empty());
  EXPECT_EQ(Decode(vlength, 0, 400, 1000).status, pdfcodecs::kJbigComplete);
}

TEST(JbigDecoder, MaxSizeHoldsForTheFirstLayerToo) {
  SKIP_WITHOUT_PEER();
  const std::vector<uint8_t> entity =
      jbigtest::Encode(jbigtest::WritePbm(jbigtest::Page(300, 200, 2), "big"), "-q");
  // The limit is inclusive and one pixel decides: a width of 300 against 299 stops, while 300 x
  // 200 against exactly 300 x 200 completes. The last check limits only the height, as a 0 leaves
  // that side open.
  const Decoded ours = Decode(entity, 0, 299, 1000);
  EXPECT_EQ(ours.status, pdfcodecs::kJbigStoppedEarly);
  EXPECT_EQ(ours.used, 20u);
  EXPECT_TRUE(ours.image.rows.empty());
  EXPECT_EQ(Decode(entity, 0, 300, 200).status, pdfcodecs::kJbigComplete);
  EXPECT_EQ(Decode(entity, 0, 0, 199).status, pdfcodecs::kJbigStoppedEarly);
}

// Headers announcing planes no heap gives: refused before JBIG-KIT makes room for them.
TEST(JbigDecoder, HostileSizesAreRefusedBeforeAllocation) {
  using jbigtest::Header;
  struct Case {
    std::vector<uint8_t> bih;
    uint32_t xmax, ymax;
    int32_t status;
  };
  // A width of 0xFFFFFFF0 needs 536870910 bytes a row, so even 4096 rows take about 2 TiB a plane;
  // with the full height and 255 planes the byte count no longer fits in 64 bits. The case with
  // 1000 x 1000 shows that the size limit is looked at before the memory, and the last one that a
  // width limit of 0 does not limit the width.
  const Case cases[] = {
      {Header(0, 0, 255, 0xFFFFFFF0, 0xFFFFFFF0, 1), 0, 0, pdfcodecs::kJbigNoMemory},
      {Header(0, 0, 1, 0xFFFFFFF0, 0xFFFFFFF0, 1), 0, 0, pdfcodecs::kJbigNoMemory},
      {Header(0, 3, 1, 0xFFFFFFF0, 0xFFFFFFF0, 1, 0, 0, 3), 0, 0, pdfcodecs::kJbigNoMemory},
      {Header(0, 0, 1, 0xFFFFFFF0, 0xFFFFFFF0, 1), 1000, 1000, pdfcodecs::kJbigStoppedEarly},
      {Header(0, 0, 1, 0xFFFFFFF0, 4096, 1), 0, 4096, pdfcodecs::kJbigNoMemory},
  };
  for (const Case& c : cases) {
    DJBIGDecoder decoder;
    if (c.xmax != 0 || c.ymax != 0) decoder.SetMaxSize(c.xmax, c.ymax);
    std::vector<uint8_t> data = c.bih;
    data.insert(data.end(), 64, 0);
    EXPECT_EQ(decoder.Decode_in(data.data(), static_cast<uint32_t>(data.size()), nullptr),
              c.status);
    EXPECT_EQ(decoder.GetWidth(), -1);
    EXPECT_EQ(decoder.GetImage(0), nullptr);
  }
}

TEST(JbigDecoder, AllPlanesOfTheLayer) {
  SKIP_WITHOUT_PEER();
  // A 3-plane grey picture (PGM in, one plane a bit).
  const std::string pgm = jbigtest::TempDir() + "/grey.pgm";
  {
    FILE* f = std::fopen(pgm.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Maxval 7 takes three bits a sample, hence the three planes expected below; the samples
    // written next cover 0 to 7.
    std::fprintf(f, "P5\n37 21\n7\n");
    for (int i = 0; i < 37 * 21; ++i) std::fputc((i * 5 + i / 37) % 8, f);
    std::fclose(f);
  }
  const std::vector<uint8_t> entity = jbigtest::Encode(pgm, "-d 1 -b");
  ASSERT_FALSE(entity.empty());
  std::vector<uint8_t> data = entity;
  DJBIGDecoder decoder;
  ASSERT_EQ(decoder.Decode_in(data.data(), static_cast<uint32_t>(data.size()), nullptr),
            pdfcodecs::kJbigComplete);
  EXPECT_EQ(decoder.GetPlanes(), 3);
  unsigned char** planes = decoder.GetImage();
  ASSERT_NE(planes, nullptr);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(planes[p], decoder.GetImage(p)) << p;
  EXPECT_EQ(decoder.GetImage(3), nullptr);
  EXPECT_EQ(decoder.GetImage(-1), nullptr);
  // Binary coded: plane 0 holds the most significant bit of each sample.
  const unsigned char* msb = planes[0];
  // Checks the top row, where i / 37 is 0. Pixel 1 has the sample 5, binary 101, so its top bit is
  // 1 and is read from bit 6 of byte 0; pixel 8 has 40 % 8 = 0 and is bit 7 of byte 1.
  for (int i = 0; i < 37; ++i)
    EXPECT_EQ((msb[i / 8] >> (7 - i % 8)) & 1, ((i * 5) % 8) >> 2) << "pixel " << i;
}

TEST(JbigDecoder, CopyGetsTheLimitsAndStartsFresh) {
  SKIP_WITHOUT_PEER();
  const Bilevel page = jbigtest::Page(1728, 2200, 4);
  std::vector<uint8_t> entity = jbigtest::Encode(jbigtest::WritePbm(page, "copy"), "-d 5");
  ASSERT_FALSE(entity.empty());
  DJBIGDecoder live;
  live.SetMaxSize(600, 600);
  // Leaves `live` in the middle of the entity, so that the copies are made from a decoder with
  // input behind it. The entity has to be longer than 5000 bytes.
  ASSERT_EQ(live.Decode_in(entity.data(), 5000, nullptr), pdfcodecs::kJbigNeedMore);

  // The copy takes the 600 x 600 limit but not the progress, so it needs the entity again from its
  // first byte.
  DJBIGDecoder copy(live);
  EXPECT_EQ(copy.GetWidth(), -1);
  EXPECT_EQ(copy.Decode_in(entity.data(), static_cast<uint32_t>(entity.size()), nullptr),
            pdfcodecs::kJbigStoppedEarly);
  // Layer 3 of 5 is 1728 / 4 = 432 by 2200 / 4 = 550; the next one, 864 wide, is beyond 600.
  EXPECT_EQ(copy.GetWidth(), 432);

  DJBIGDecoder assigned;
  // No limit was set here, so the full page is decoded; the assignment has to drop that image as
  // well as bring the limit in.
  ASSERT_EQ(assigned.Decode_in(entity.data(), static_cast<uint32_t>(entity.size()), nullptr),
            pdfcodecs::kJbigComplete);
  assigned = live;
  EXPECT_EQ(assigned.GetImage(0), nullptr);
  EXPECT_EQ(assigned.Decode_in(entity.data(), static_cast<uint32_t>(entity.size()), nullptr),
            pdfcodecs::kJbigStoppedEarly);
  // Self-assignment must leave the image in place, whereas assigning from another decoder clears
  // it.
  assigned = assigned;
  EXPECT_EQ(assigned.GetWidth(), 432);

  // The codec class carries one decoder and copies it the same way.
  auto codec = std::unique_ptr<pdfcodecs::DJbigCodec>(new pdfcodecs::DJbigCodec);
  ASSERT_NE(codec, nullptr);
  pdfcodecs::DJbigCodec other;
  other.decoder = live;
  *codec = other;
  EXPECT_EQ(codec->decoder.Decode_in(entity.data(), static_cast<uint32_t>(entity.size()), nullptr),
            pdfcodecs::kJbigStoppedEarly);
  ExpectSame(jbigtest::LayerOf(codec->decoder), jbigtest::LayerOf(copy), "codec copy");
}

}  // namespace
