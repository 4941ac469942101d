// The tool's JPXDecode and `info` on JPEG 2000: raw rows beside opj_decompress's of the
// same files, our encodings read back by opj_decompress (code streams and JP2 files), the
// header listings, damaged and foreign input.
#include <string>

#include "image_files.h"
#include "pdfcodecs/jpx.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// At the default quality (a tenth of the raw size) the smooth samples keep this much.
constexpr double kMinPsnr = 30;

// Ends in a slash, so file names are appended to it directly.
const std::string kJpxData = std::string(PDFC_TESTDATA_DIR) + "/jpx/";

bool HaveOpenJpegTools() {
  return HaveCommands("opj_compress opj_decompress");
}

class JpxTool : public ToolTest {
 protected:
  // opj_decompress's samples of `file` (it writes PGM for grey, PPM for three components).
  Bytes PeerSamples(const std::string& file, uint32_t components) {
    // opj_decompress picks its output format from the extension, so the name has to follow the
    // component count.
    const std::string out = components == 1 ? "peer.pgm" : "peer.ppm";
    const ToolRun run = Shell("opj_decompress -i '" + file + "' -o " + out + " >/dev/null");
    // EXPECT and not ASSERT, since the function returns a value. After a failure the comparison in
    // the caller still runs, on whatever file is there.
    EXPECT_EQ(0, run.status) << run.err;
    return ReadPnm(Read(out)).pixels;
  }
};

TEST_F(JpxTool, RawRowsAreOpjDecompresssOnItsOwnFiles) {
  if (!HaveOpenJpegTools()) GTEST_SKIP() << "no opj_compress, opj_decompress (libopenjp2-tools)";
  struct Case {
    const char* name;
    uint32_t components;
    const char* options;
  };
  // The extension makes opj_compress write a bare code stream (.j2k) or a JP2 file (.jp2). -r sets
  // a compression ratio and makes the file lossy, and -t cuts the 41 x 23 image into 16 x 16
  // tiles, with smaller ones at the right and bottom edges.
  const Case cases[] = {
      {"grey.j2k", 1, ""},     {"rgb.j2k", 3, ""},     {"rgb_lossy_tiles.j2k", 3, "-r 20 -t 16,16"},
      {"grey.jp2", 1, "-r 8"}, {"rgb.jp2", 3, "-n 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.components == 1 ? "in.pgm" : "in.ppm", Pnm(41, 23, c.components));
    // Three resolutions: the default six need sides of 32 pixels.
    const std::string in = c.components == 1 ? "in.pgm" : "in.ppm";
    ASSERT_EQ(
        0, Shell("opj_compress -n 3 -i " + in + " -o " + c.name + " " + c.options + " >/dev/null")
               .status);
    ToolRun run = Tool(std::string("decode JPXDecode ") + c.name + " ours.raw");
    ASSERT_EQ(0, run.status) << run.err;
    // Equality is exact for the lossy files too: both decoders must round to the same samples,
    // with no tolerance as in the JPEG tests.
    EXPECT_EQ(PeerSamples(Path(c.name), c.components), Read("ours.raw"));
    run = Tool(std::string("decode JPXDecode --format=pnm ") + c.name + " ours.pnm");
    ASSERT_EQ(0, run.status) << run.err;
    // The PNM must carry the same samples as the raw rows, so the picture path may add a header
    // but change no pixel.
    EXPECT_EQ(Read("ours.raw"), ReadPnm(Read("ours.pnm")).pixels);
  }
}

TEST_F(JpxTool, RawRowsAreTheReferencesOfTestFiles) {
  // One file stands for the whole directory: if it is there, the others are taken to be there too.
  if (Shell("test -r '" + kJpxData + "cf-p0_01.j2k'").status != 0)
    GTEST_SKIP() << "no " << kJpxData;
  // Each reference is opj_decompress's output (MANIFEST.tsv there).
  for (const char* name :
       {"cf-p0_01", "cf-p0_12", "cf-p0_14", "ser-kakadu-lossless-gray-u8-prog1-layers1-res6",
        "ser-kakadu-lossless-rgb-u8-prog1-layers1-res6-mct",
        "ser-openjpeg-lossless-indexed-u8-rgb-u8", "ser-indexed-small"}) {
    SCOPED_TRACE(name);
    const std::string base = kJpxData + name;
    // The first letter decides the extension: the cf- names are code streams, the ser- names JP2
    // files.
    const std::string file = base + (name[0] == 'c' ? ".j2k" : ".jp2");
    const ToolRun run = Tool("decode JPXDecode '" + file + "' ours.raw");
    ASSERT_EQ(0, run.status) << run.err;
    // A reference is a PPM or a PGM depending on its components. The first cp fails quietly for a
    // grey one and the second takes over, so one name serves both.
    Shell("cp '" + base + ".ppm' ref 2>/dev/null || cp '" + base + ".pgm' ref");
    EXPECT_EQ(ReadPnm(Read("ref")).pixels, Read("ours.raw"));
  }
  // Four components come as stored; a picture does not show them.
  const std::string cmyk = kJpxData + "ser-kakadu-lossless-cmyk-u8-prog1-layers1-res6";
  ASSERT_EQ(0, Tool("decode JPXDecode '" + cmyk + ".jp2' ours.raw").status);
  const Bytes pam = Read("ours.raw");
  Shell("cp '" + cmyk + ".pam' ref.pam");
  const Bytes ref = Read("ref.pam");
  const std::string text(ref.begin(), ref.end());
  const size_t end = text.find("ENDHDR\n");
  ASSERT_NE(std::string::npos, end);
  // A PAM's samples begin right after the line ENDHDR, seven characters with its newline. The
  // header's length varies, so its end is searched for.
  EXPECT_EQ(Bytes(ref.begin() + end + 7, ref.end()), pam);
  // The file that decodes to raw rows above is refused as PNG, with the component count as the
  // reason.
  const ToolRun run = Tool("decode JPXDecode --format=png '" + cmyk + ".jp2' out");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("4 components")) << run.err;
}

TEST_F(JpxTool, EncodedImagesDecodeInOpjDecompress) {
  if (!HaveOpenJpegTools()) GTEST_SKIP() << "no opj_decompress (libopenjp2-tools)";
  const uint32_t width = 67, height = 45;
  for (const uint32_t components : {1u, 3u}) {
    SCOPED_TRACE(components);
    const Bytes samples = Samples(width, height, components);
    Write("in.pnm", Pnm(width, height, components));
    Write("in.raw", samples);
    ToolRun run = Tool("encode JPXDecode in.pnm a.j2k");
    ASSERT_EQ(0, run.status) << run.err;
    // The same samples without a header, their size given by options. Both ways in must lead to
    // the same encoding, so the two code streams are compared byte for byte.
    run =
        Tool("encode JPXDecode --width=67 --height=45 --components=" + std::to_string(components) +
             " in.raw b.j2k");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(Read("a.j2k"), Read("b.j2k"));
    // A code stream starts with the marker FF 4F, so this first byte shows that without --jp2 no
    // JP2 boxes are put around it.
    EXPECT_EQ(0xFF, Read("a.j2k").at(0));
    // A tenth of the raw size by default, at most.
    EXPECT_LE(Read("a.j2k").size(), samples.size() / 10 + 64);
    EXPECT_GE(Psnr(samples, PeerSamples(Path("a.j2k"), components)), kMinPsnr);

    // Quality 100 keeps every sample; --jp2 makes a JP2 file opj_decompress reads as one.
    run = Tool("encode JPXDecode --quality=100 --jp2 in.pnm whole.jp2");
    ASSERT_EQ(0, run.status) << run.err;
    const Bytes jp2 = Read("whole.jp2");
    ASSERT_GE(jp2.size(), 12u);
    // The JP2 signature box: its length 12, its type, and four fixed bytes of content.
    EXPECT_EQ((Bytes{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}),
              Bytes(jp2.begin(), jp2.begin() + 12));
    EXPECT_EQ(samples, PeerSamples(Path("whole.jp2"), components));
    // Our decoder reads both back.
    ASSERT_EQ(0, Tool("decode JPXDecode whole.jp2 back.raw").status);
    EXPECT_EQ(samples, Read("back.raw"));
  }
}

// A 1-bit grey image comes as PDF's 1-bit rows, eight pixels a byte, and shows as a PBM.
TEST_F(JpxTool, BilevelImagesComeAsPackedRows) {
  const uint32_t width = 10, height = 3;
  Bytes pixels(width * height);
  // Every third pixel is black. As the width of 10 is not a multiple of 3, the pattern shifts from
  // row to row, and rows mixed up would show.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? 0 : 1;  // 1 white
  pdfcodecs::DSizedMemoryBlock file;
  file.Create(0, 0);
  // Encodes through the library itself, with one byte a pixel going in at 1 bit depth. Quality 100
  // matters, as the rows are compared exactly below.
  pdfcodecs::JPEG2000_Stream codec(nullptr, &file);
  ASSERT_FALSE(pdfcodecs::Failed(
      codec.Encode(pdfcodecs::JPEG2000::kFmtCodestream, width, height, 1, 1, pixels.data(), 100)));
  Write("bits.j2k", Bytes(file.GetDataPtr(), file.GetDataPtr() + file.GetSize()));

  ToolRun run = Tool("decode JPXDecode bits.j2k bits.raw");
  ASSERT_EQ(0, run.status) << run.err;
  // Ten pixels take two bytes a row, the last six bits being padding left at 0. Row 0 is 0 1 1 0 1
  // 1 0 1, 1 0, which packs to 0x6D 0x80.
  Bytes packed(2 * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (pixels[y * width + x]) packed[y * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  EXPECT_EQ(packed, Read("bits.raw"));

  run = Tool("decode JPXDecode --format=pnm bits.j2k bits.pbm");
  ASSERT_EQ(0, run.status) << run.err;
  const PnmImage pbm = ReadPnm(Read("bits.pbm"));
  EXPECT_EQ("P4", pbm.magic);
  EXPECT_EQ(width, pbm.width);
  // PBM's 1 is black: the rows inverted, the padding bits 0.
  Bytes black = packed;
  // The odd bytes end their rows and hold two pixels, hence the mask 0xC0. Row 0 turns from 0x6D
  // 0x80 into 0x92 0x40.
  for (size_t i = 0; i < black.size(); ++i)
    black[i] = static_cast<uint8_t>(~black[i] & (i % 2 ? 0xC0 : 0xFF));
  EXPECT_EQ(black, pbm.pixels);
}

TEST_F(JpxTool, InfoListsBoxesComponentsAndTheLibrarysView) {
  Write("in.ppm", Pnm(30, 20, 3));
  Write("in.pgm", Pnm(30, 20, 1));
  ASSERT_EQ(0, Tool("encode JPXDecode --jp2 in.ppm rgb.jp2").status);
  ASSERT_EQ(0, Tool("encode JPXDecode in.pgm grey.j2k").status);
  ToolRun run = Tool("info rgb.jp2");
  ASSERT_EQ(0, run.status) << run.err;
  // The jP box ends at 12 and jp2h starts at 32, with the file type box between them. The offsets
  // then add up: 32 + 8 for the box header puts ihdr at 40, 40 + 22 puts colr at 62, and 62 + 15 =
  // 77 = 32 + 45 ends jp2h. The length of jp2c depends on the coded data, so the expected text
  // stops before it.
  const std::string boxes = "rgb.jp2: JP2 file\nboxes:\n  jP  : 12 bytes at 0\n";
  EXPECT_EQ(0u, run.out.find(boxes)) << run.out;
  for (const char* line : {"\n  jp2h: 45 bytes at 32\n    ihdr: 22 bytes at 40\n"
                           "    colr: 15 bytes at 62\n  jp2c: ",
                           "\nsize: 30 x 20 pixels\n", "\ncomponents: 3\n",
                           "\n  component 3: 8 bits unsigned, sampling 1 x 1\n",
                           "\nihdr bits per component: 8\n", "\ncolour space: sRGB (16)\n",
                           "\nJ2K_GetStreamInfo: 30 x 20, 3 components, 8 bits, colour space "
                           "RGB\n"})
    EXPECT_NE(std::string::npos, run.out.find(line)) << line << run.out;

  run = Tool("info grey.j2k");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "grey.j2k: JPEG 2000 code stream\n"
      "size: 30 x 20 pixels\n"
      "tiles: 30 x 20 pixels\n"
      "components: 1\n"
      "  component 1: 8 bits unsigned, sampling 1 x 1\n"
      "colour space: not given (a bare code stream)\n"
      "J2K_GetStreamInfo: 30 x 20, 1 component, 8 bits, colour space grey\n",
      run.out);

  // A file cut short lists what it holds, with a warning.
  const Bytes whole = Read("rgb.jp2");
  // 160 bytes reach past the code stream's size segment: jp2c starts at 77, its header takes 8
  // bytes, and the start marker and size segment for three components take 51, ending at 136. So
  // the components can still be listed.
  Write("cut.jp2", Bytes(whole.begin(), whole.begin() + 160));
  run = Tool("info cut.jp2");
  EXPECT_EQ(3, run.status);
  EXPECT_NE(std::string::npos, run.out.find("components: 3")) << run.out;
  EXPECT_NE(std::string::npos, run.err.find("cut short")) << run.err;
}

TEST_F(JpxTool, DamagedAndForeignInput) {
  Write("in.ppm", Pnm(40, 30, 3));
  ASSERT_EQ(0, Tool("encode JPXDecode in.ppm whole.j2k").status);
  const Bytes whole = Read("whole.j2k");
  // 20 bytes end inside the size segment, too early for the input to be accepted as a code stream
  // at all; the message is the same as for plain text.
  Write("header.j2k", Bytes(whole.begin(), whole.begin() + 20));
  Write("text.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  // 4 x 4 pixels of four components, the exact length the options below ask for, so the refusal
  // can only be about the number of components.
  Write("cmyk.raw", Bytes(4 * 4 * 4, 0x80));
  // Cut anywhere past the header: a failure, and no output.
  for (const size_t size : {size_t{60}, whole.size() / 2, whole.size() - 3}) {
    SCOPED_TRACE(size);
    Write("cut.j2k", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    const ToolRun run = Tool("decode JPXDecode cut.j2k out");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("JPXDecode failed")) << run.err;
    EXPECT_FALSE(Exists("out"));
  }
  // The wording differs by status: 1 explains what is wrong with the input, 2 names the option
  // whose value is out of range or not understood.
  ExpectFailures({
      {"decode JPXDecode header.j2k out", 1, "neither a JP2 file nor a JPEG 2000 code stream"},
      {"decode JPXDecode text.txt out", 1, "neither a JP2 file"},
      {"encode JPXDecode --width=4 --height=4 --components=4 cmyk.raw out", 1, "not 4"},
      {"encode JPXDecode --jp2=maybe in.ppm out", 2, "jp2"},
      {"encode JPXDecode --quality=101 in.ppm out", 2, "quality"},
  });
}

}  // namespace
}  // namespace pdfcodecs_test
