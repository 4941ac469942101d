// The tool's JBIG2Decode and `info`: embedded streams decoded as the filter writes them and
// as pictures, globals from a file, and the listing of pages and segments.
#include <string>

#include "jbig2/jbig2_writer.h"
#include "support/streams.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// A fixture with small JBIG2 inputs built segment by segment: page.jb2e with its globals.jb2e,
// both embedded streams without a file header, and striped.jbig2, a standalone file. The info
// tests compare complete listings of them, so a change to a segment here changes the expected text
// there.
class Jbig2Tool : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // A 10 x 3 white page whose page information refers to nothing, after an extension
    // segment in the globals.
    Write("globals.jb2e", Stream(Organisation::kEmbedded, {Plain(1, 62, 0, {9, 9})}));
    // Segment 3 refers to segment 1, which lies in globals.jb2e, so the numbers have to run on
    // across the two files. It is an extension segment, and page.jb2e therefore still decodes when
    // no globals are given.
    TestSegment referring = Plain(3, 62, 1);
    referring.referred = {1};
    Write("page.jb2e",
          Stream(Organisation::kEmbedded, {PageInfo(2, 1, PageInfoData(10, 3, 0, 0, 2835, 2835)),
                                           referring, Plain(4, 49, 1)}));
    // In the sequential organisation each segment header is followed directly by its data, as in
    // an embedded stream, so a file header put in front of such segments makes a standalone file.
    Bytes file = FileHeader(true);
    // Height 0xFFFFFFFF marks the height as not known in advance, which JBIG2 permits for striped
    // pages. In 0x8020 the top bit says striped and the rest, 0x20, is the largest stripe, 32
    // rows.
    const Bytes page =
        Stream(Organisation::kEmbedded, {PageInfo(0, 1, PageInfoData(16, 0xFFFFFFFF, 0x04, 0x8020)),
                                         EndOfStripe(1, 1, 31), Plain(2, 49, 1)});
    file.insert(file.end(), page.begin(), page.end());
    Write("striped.jbig2", file);
  }
  // A 13 x 5 PBM page.
  void WriteGlyphs() const {
    const std::string header = "P4\n13 5\n";
    Bytes pbm(header.begin(), header.end());
    // 13 pixels take two bytes, leaving three padding bits. From the third row on some of them are
    // set: the last row's second byte is 0x0F, whose low three bits lie past the width.
    // Comparisons therefore go through PbmPixels.
    for (int y = 0; y < 5; ++y)
      pbm.insert(pbm.end(), {uint8_t(0x81 << (y % 3)), uint8_t(0xF0 >> y)});
    Write("glyphs.pbm", pbm);
  }
};

TEST_F(Jbig2Tool, DecodesAnEmbeddedStreamToTheFiltersBytesOrAPicture) {
  ToolRun run = Tool("decode JBIG2Decode page.jb2e raw");
  ASSERT_EQ(0, run.status) << run.err;
  const Bytes raw = Read("raw");
  ASSERT_EQ(6u, raw.size());  // 2 bytes a row, 0xFF white
  // Looks at the first byte of each row, eight whole pixels. The second byte holds two pixels and
  // six padding bits and is left out.
  for (size_t i = 0; i < raw.size(); i += 2) EXPECT_EQ(0xFF, raw[i]);

  run = Tool("decode JBIG2Decode --JBIG2Globals=globals.jb2e page.jb2e with");
  ASSERT_EQ(0, run.status) << run.err;
  // The globals hold nothing but an extension segment, so supplying them must not change a byte.
  EXPECT_EQ(raw, Read("with"));

  run = Tool("decode JBIG2Decode --format=pnm page.jb2e page.pbm");
  ASSERT_EQ(0, run.status) << run.err;
  const std::string header = "P4\n10 3\n";
  const Bytes pbm = Read("page.pbm");
  ASSERT_EQ(header.size() + 6, pbm.size());
  EXPECT_EQ(header, std::string(pbm.begin(), pbm.begin() + header.size()));
  // The same white pixels are 1 in the filter's bytes and 0 in PBM, so the picture output has to
  // invert them.
  for (size_t i = header.size(); i < pbm.size(); i += 2)
    EXPECT_EQ(0x00, pbm[i]) << "white is 0 in PBM";

  run = Tool("decode JBIG2Decode --format=png page.jb2e page.png");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0x89, Read("page.png").at(0));
}

// The pixels of a PBM file the tool or jbig2dec wrote, bits past the width cleared.
Bytes PbmPixels(const Bytes& file, uint32_t width) {
  size_t at = 0;
  // Skips the magic and the size by counting two newlines. This relies on a header without comment
  // lines, since a comment would be counted as one of the two.
  for (int lines = 0; lines < 2 && at < file.size(); ++at) lines += file[at] == '\n';
  Bytes rows(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  const size_t rowBytes = (size_t{width} + 7) / 8;
  // Keeps the used bits of a row's last byte. For width 13, 13 % 8 is 5, the shift is 3 and the
  // mask is 0xF8. For 2480, a multiple of 8, the outer % 8 turns a shift of 8 into 0 and the mask
  // stays 0xFF.
  const uint8_t mask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (size_t i = rowBytes - 1; i < rows.size(); i += rowBytes) rows[i] &= mask;
  return rows;
}

TEST_F(Jbig2Tool, DecodesAPdfsStreamAsJbig2decDoes) {
  const std::string file =
      std::string(PDFC_TESTDATA_DIR) + "/jbig2/pdf/pdfjs-issue12963-obj103.jb2e";
  if (Shell("test -r '" + file + "' && command -v jbig2dec").status != 0)
    GTEST_SKIP() << "no test file or no jbig2dec";
  ToolRun run = Tool("decode JBIG2Decode --format=pnm '" + file + "' ours.pbm");
  ASSERT_EQ(0, run.status) << run.err;
  // The -e option tells jbig2dec to expect an embedded stream, which has no file header.
  run = Shell("jbig2dec -e -t pbm -o peer.pbm '" + file + "'");
  ASSERT_EQ(0, run.status) << run.err;
  const Bytes ours = Read("ours.pbm");
  // The header is 13 characters long: 3 for the magic line, 9 for the two sizes with their space,
  // and the last newline.
  ASSERT_EQ("P4\n2480 3506\n", std::string(ours.begin(), ours.begin() + 13));
  EXPECT_TRUE(PbmPixels(ours, 2480) == PbmPixels(Read("peer.pbm"), 2480));
}

TEST_F(Jbig2Tool, FailuresNameTheirCauseAndWriteNothing) {
  // An extension segment that belongs to page 1, with no page information segment to give that
  // page a size.
  Write("nopage.jb2e", Stream(Organisation::kEmbedded, {Plain(1, 62, 1, {1})}));
  WriteGlyphs();
  // Options that can be judged from the command line alone give status 2. Those that depend on the
  // input give 1: page.jb2e has no PBM header, so it counts as raw rows, whose width is missing,
  // and the 14 columns clash with the 13 in the header of glyphs.pbm.
  ExpectFailures({
      {"decode JBIG2Decode --JBIG2Globals=absent.jb2e page.jb2e out", 1, "--JBIG2Globals"},
      {"decode JBIG2Decode nopage.jb2e out", 1, "0x82050017"},
      {"decode JBIG2Decode --Columns=8 page.jb2e out", 2, "Columns"},
      {"encode JBIG2Decode page.jb2e out", 1, "--Columns"},
      {"encode JBIG2Decode --mode=pages glyphs.pbm out", 2, "mode"},
      {"encode JBIG2Decode --Columns=14 glyphs.pbm out", 1, "disagrees with the PBM header"},
  });
}

TEST_F(Jbig2Tool, EncodesPbmOrRawRowsThatDecodeBack) {
  WriteGlyphs();
  const Bytes pbm = Read("glyphs.pbm");
  // The pixels must come back exactly in each mode, so box and symbol may not replace a glyph by
  // one that is merely similar.
  for (const char* mode : {"generic", "box", "symbol"}) {
    SCOPED_TRACE(mode);
    ToolRun run = Tool(std::string("encode JBIG2Decode --mode=") + mode + " glyphs.pbm page.jb2");
    ASSERT_EQ(0, run.status) << run.err;
    run = Tool("decode JBIG2Decode --format=pnm page.jb2 back.pbm");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(PbmPixels(Read("back.pbm"), 13) == PbmPixels(pbm, 13));
    // The filter's raw rows encode again, given their width.
    run = Tool("decode JBIG2Decode page.jb2 rows.raw");
    ASSERT_EQ(0, run.status) << run.err;
    run =
        Tool(std::string("encode JBIG2Decode --Columns=13 --mode=") + mode + " rows.raw again.jb2");
    ASSERT_EQ(0, run.status) << run.err;
    // Equal bytes need an encoder that repeats itself exactly and that undoes the polarity of the
    // raw rows, where white is 1, while the PBM it read first has white as 0.
    EXPECT_EQ(Read("page.jb2"), Read("again.jb2"));
  }
  ToolRun run = Tool("encode JBIG2Decode --file glyphs.pbm page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  const Bytes file = Read("page.jbig2");
  // A file header with a page count takes 13 bytes: 8 of signature, 1 of flags and 4 for the
  // number of pages. More than that means segments follow.
  ASSERT_GT(file.size(), 13u);
  EXPECT_EQ(0x97, file[0]);
  // The whole flag byte is compared, so the bit for an unknown number of pages has to be clear as
  // well.
  EXPECT_EQ(1, file[8]);  // sequential
  run = Tool("info page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  // The checks above have already run by now; without jbig2dec just the comparison with it is left
  // out, though the test is then reported as skipped.
  if (Shell("command -v jbig2dec").status != 0) GTEST_SKIP() << "no jbig2dec";
  run = Shell("jbig2dec -t pbm -o peer.pbm page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(PbmPixels(Read("peer.pbm"), 13) == PbmPixels(pbm, 13));
}

// The standalone file in symbol mode: a dictionary and a text region of the glyphs that
// repeat (24 rings) and a generic region of a large frame seen once, which jbig2dec reads.
TEST_F(Jbig2Tool, SymbolModeFileHoldsADictionaryATextRegionAndAGenericRegion) {
  constexpr uint32_t kWidth = 640, kHeight = 600, kRowBytes = kWidth / 8;
  const std::string header = "P4\n640 600\n";
  Bytes pbm(header.begin(), header.end());
  Bytes rows(size_t{kRowBytes} * kHeight, 0);
  // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1 of the row.
  const auto set = [&rows](uint32_t x, uint32_t y) {
    rows[y * kRowBytes + x / 8] |= 0x80 >> (x % 8);
  };
  for (uint32_t k = 0; k < 24; ++k)
    for (uint32_t i = 0; i < 9; ++i) {
      // Two rows of twelve rings, 20 pixels apart, each the outline of a 9 x 9 square. Ring 13
      // starts at (30, 300). The last column ends at x = 238, clear of the frame that begins at
      // 260.
      const uint32_t x0 = 10 + 20 * (k % 12), y0 = 280 + 20 * (k / 12);
      set(x0 + i, y0);
      set(x0 + i, y0 + 8);
      set(x0, y0 + i);
      set(x0 + 8, y0 + i);
    }
  // The frame covers 360 x 360 pixels from (260, 180), 100 thick around a 160 x 160 hole, and the
  // info output below must report that region. It shares rows with the rings, so the two cannot be
  // told apart by rows alone.
  for (uint32_t y = 180; y < 540; ++y)
    for (uint32_t x = 260; x < 620; ++x)
      if (y < 280 || y >= 440 || x < 360 || x >= 520) set(x, y);
  pbm.insert(pbm.end(), rows.begin(), rows.end());
  Write("glyphs.pbm", pbm);
  ToolRun run = Tool("encode JBIG2Decode --mode=symbol --file glyphs.pbm page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  run = Tool("info page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("symbol dictionary")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("immediate text region")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("region 360 x 360 at (260, 180), OR")) << run.out;
  if (Shell("command -v jbig2dec").status != 0) GTEST_SKIP() << "no jbig2dec";
  run = Shell("jbig2dec -t pbm -o peer.pbm page.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(PbmPixels(Read("peer.pbm"), kWidth) == PbmPixels(pbm, kWidth));
}

TEST_F(Jbig2Tool, InfoListsPagesAndSegmentsOfAnEmbeddedStream) {
  const ToolRun run = Tool("info --JBIG2Globals=globals.jb2e page.jb2e");
  ASSERT_EQ(0, run.status) << run.err;
  // The whole text is compared, wording and spacing included. The count of 4 takes in the one
  // globals segment, which belongs to page 0, that is, to no single page.
  EXPECT_EQ(
      "page.jb2e: embedded JBIG2 stream, globals from globals.jb2e\n"
      "pages: 1\n"
      "  page 1: 10 x 3 pixels, 2835 x 2835 pixels per metre, not striped\n"
      "segments: 4\n"
      "  segment 1 (globals): extension, page 0, refers to none, 2 data bytes\n"
      "  segment 2: page information, page 1, refers to none, 19 data bytes\n"
      "  segment 3: extension, page 1, refers to 1, 0 data bytes\n"
      "  segment 4: end of page, page 1, refers to none, 0 data bytes\n",
      run.out);
}

TEST_F(Jbig2Tool, InfoReadsAFileAndItsStripedPages) {
  const ToolRun run = Tool("info striped.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  // The height of 32 is not in the page information. It follows from the end-of-stripe segment,
  // whose 4 data bytes give the last row as 31, so there are 31 + 1 rows.
  EXPECT_EQ(
      "striped.jbig2: JBIG2 file, sequential organisation, 1 page announced\n"
      "pages: 1\n"
      "  page 1: 16 x 32 pixels, resolution not given, striped, stripes of at most 32 rows\n"
      "segments: 3\n"
      "  segment 0: page information, page 1, refers to none, 19 data bytes\n"
      "  segment 1: end of stripe, page 1, refers to none, 4 data bytes\n"
      "  segment 2: end of page, page 1, refers to none, 0 data bytes\n",
      run.out);
}

TEST_F(Jbig2Tool, InfoNamesTheFieldsOfDictionariesAndTextRegions) {
  Bytes file;
  if (!ReadTestData("jbig2/serenity/bitmap-symbol-symhuffrefine-textrefine.jbig2", &file))
    GTEST_SKIP() << "no ../shared/testdata/jbig2";
  Write("text.jbig2", file);
  const ToolRun run = Tool("info text.jbig2");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("segments: 5\n")) << run.out;
  // The second dictionary exports 11 symbols: the 7 it takes from segment 1 and its own 4 new
  // ones. The lines are looked up one by one, so their order in the listing is not checked.
  for (const char* line :
       {"  segment 1: symbol dictionary, page 1, refers to none, 338 data bytes\n"
        "    Huffman, 7 new symbols, 7 exported\n",
        "  segment 2: symbol dictionary, page 1, refers to 1, 157 data bytes\n"
        "    Huffman, refinement/aggregation, 4 new symbols, 11 exported\n",
        "    region 399 x 400 at (0, 0), OR; Huffman, refined instances, 4 instances, strips "
        "of 2 rows, corner top left\n"})
    EXPECT_NE(std::string::npos, run.out.find(line)) << line << "\n" << run.out;

  // An arithmetic, transposed text region cornered at the bottom right.
  if (!ReadTestData("jbig2/serenity/bitmap-symbol-textbottomrighttranspose.jbig2", &file))
    GTEST_SKIP() << "no ../shared/testdata/jbig2";
  Write("corner.jbig2", file);
  const ToolRun corner = Tool("info corner.jbig2");
  ASSERT_EQ(0, corner.status) << corner.err;
  EXPECT_NE(std::string::npos, corner.out.find("corner bottom right, transposed\n")) << corner.out;
  // In the lines expected above, a text region names its coding after a semicolon, so the four
  // spaces match a detail line that starts with the coding, as a dictionary's does.
  EXPECT_NE(std::string::npos, corner.out.find("    arithmetic, ")) << corner.out;
}

TEST_F(Jbig2Tool, InfoWarnsOfACutStreamAndRefusesWhatIsNoJbig2) {
  // The region is the last segment, so cutting 40 bytes off the stream shortens nothing but its
  // data: 100 bytes are announced and 60 remain. Info must still list it, with status 3.
  Bytes cut = Stream(Organisation::kEmbedded,
                     {PageInfo(1, 1, PageInfoData(8, 8)), Plain(2, 38, 1, Bytes(100, 0))});
  cut.resize(cut.size() - 40);
  Write("cut.jb2e", cut);
  ToolRun run = Tool("info --embedded cut.jb2e");
  EXPECT_EQ(3, run.status);
  EXPECT_NE(std::string::npos,
            run.out.find("immediate generic region, page 1, refers to none, 100 data bytes "
                         "(only 60 present)"))
      << run.out;
  EXPECT_NE(std::string::npos, run.err.find("0x42050017")) << run.err;

  // The same kind of stream without --embedded: lacking a file header it is refused, and the
  // message has to point to the option.
  run = Tool("info page.jb2e");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("--embedded")) << run.err;

  // No INPUT, a misspelt option, two INPUTs, and a value for an option that takes none. Each has
  // to be refused from the arguments, with nothing on standard output.
  for (const char* args : {"info", "info --embeded page.jb2e", "info a b", "info --embedded=1 a"}) {
    SCOPED_TRACE(args);
    run = Tool(args);
    EXPECT_EQ(2, run.status);
    EXPECT_TRUE(run.out.empty());
  }
  run = Tool("info --help");
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("Exit status"));
}

}  // namespace
}  // namespace pdfcodecs_test
