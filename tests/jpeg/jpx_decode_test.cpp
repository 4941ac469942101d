// J2K_Decode beside OpenJPEG's own decoder (opj_decompress) on files opj_compress writes
// and on the public JPEG 2000 files.
#include <gtest/gtest.h>

#include <cmath>

#include "jpeg_test_files.h"
#include "jpx_test_support.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace {

using namespace jpxtest;

// Decodes JPEG 2000 files with DecodeJpx and compares the pixels with those of outside tools.
// Files made on the spot by opj_compress are checked against opj_decompress, and public files
// against reference pictures stored beside them. Colour references pass through BgrOf first,
// because three-component output is in B, G, R order. Tests whose tools or files are absent skip
// themselves instead of failing. Subsampled YCC is the one case not held to OpenJPEG's exact
// bytes, so it is also recomputed here from its raw planes.
struct MadeCase {
  uint32_t width, height, components;
  const char* extension;
  const char* options;
};

// Lossless and lossy, tiled, precincts, every progression order, small and odd sizes.
constexpr MadeCase kMade[] = {
    {64, 48, 1, ".j2k", ""},
    {64, 48, 3, ".j2k", ""},
    {61, 37, 3, ".jp2", "-r 20"},
    {61, 37, 1, ".jp2", "-I -r 10"},
    {100, 70, 3, ".j2k", "-t 32,32 -p RPCL"},
    {100, 70, 1, ".j2k", "-t 40,24 -n 4 -p PCRL -SOP -EPH"},
    {80, 80, 3, ".jp2", "-c [64,64],[32,32] -p CPRL -n 4"},
    {33, 17, 3, ".j2k", "-p RLCP -n 4 -r 40,20,10"},
    {1, 1, 1, ".j2k", "-n 1"},
    {1, 1, 3, ".jp2", "-n 1"},
    {10, 3, 1, ".j2k", "-n 2"},
    {257, 5, 3, ".j2k", "-n 3 -b 8,8"},
};

// Lossy cases (those with -r) must match to the byte too, since both decoders read the same file
// and only the encoder discarded data.
TEST(JpxDecode, MatchesOpenJpegOnFilesItWrites) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_compress/opj_decompress not installed";
  for (size_t i = 0; i < sizeof kMade / sizeof kMade[0]; ++i) {
    const MadeCase& c = kMade[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.options);
    const Bytes file =
        OpjCompress(jpegtest::Picture(c.width, c.height, c.components), c.extension, c.options);
    ASSERT_FALSE(file.empty());
    const Pnm ref = OpjDecompress(file, c.extension, c.components == 1 ? ".pgm" : ".ppm");
    ASSERT_TRUE(ref.ok());
    const Decoded d = DecodeJpx(file);
    ASSERT_EQ(pdfcodecs::kDone, d.result);
    EXPECT_EQ(c.width, d.width);
    EXPECT_EQ(c.height, d.height);
    EXPECT_EQ(c.components, d.components);
    // Comparing inside EXPECT_TRUE keeps whole pixel buffers out of the failure message; the trace
    // above names the case.
    EXPECT_TRUE(d.out == (c.components == 1 ? BytesOf(ref) : BgrOf(ref)));
  }
}

TEST(JpxDecode, ReadsFromTheOffsetInsideALargerStream) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_compress/opj_decompress not installed";
  const Bytes file = OpjCompress(jpegtest::Picture(40, 30, 3), ".jp2", "-r 8 -n 5");
  ASSERT_FALSE(file.empty());
  const Decoded atStart = DecodeJpx(file);
  // The same file is placed 1237 bytes into a larger stream, so any position taken from the
  // stream's start instead of the file's would change the result.
  const Decoded inside = DecodeJpx(file, 1237);
  ASSERT_EQ(pdfcodecs::kDone, inside.result);
  EXPECT_EQ(atStart.out, inside.out);
  // 40 * 30 * 3 = 3600 bytes. Without this check two empty outputs would count as equal.
  EXPECT_EQ(size_t{40} * 30 * 3, inside.out.size());
}

// The public files: what opj_decompress gives (MANIFEST.tsv), in our byte order.
struct PublicCase {
  const char* file;
  const char* reference;
  // Says how the reference samples become the expected bytes. Grey and stored samples are taken in
  // file order, so four-component pictures are not swapped to B, G, R.
  enum Form { kGrey, kBgr, kStored, kShift4 } form;
};

constexpr PublicCase kPublic[] = {
    {"cf-p0_01.j2k", "cf-p0_01.pgm", PublicCase::kGrey},
    // 4-bit signed: the reference holds samples + 8, ours the same shifted to 8 bits.
    {"cf-p0_03.j2k", "cf-p0_03.pgm", PublicCase::kShift4},
    {"cf-p0_12.j2k", "cf-p0_12.pgm", PublicCase::kGrey},
    {"cf-p0_14.j2k", "cf-p0_14.ppm", PublicCase::kBgr},
    {"ser-kakadu-lossless-gray-u8-prog1-layers1-res6.jp2",
     "ser-kakadu-lossless-gray-u8-prog1-layers1-res6.pgm", PublicCase::kGrey},
    {"ser-kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2",
     "ser-kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.ppm", PublicCase::kBgr},
    // Four equal components: stored order, R, G, B, A and C, M, Y, K.
    {"ser-kakadu-lossless-rgba-u8-prog1-layers1-res6-mct.jp2",
     "ser-kakadu-lossless-rgba-u8-prog1-layers1-res6-mct.pam", PublicCase::kStored},
    {"ser-kakadu-lossless-cmyk-u8-prog1-layers1-res6.jp2",
     "ser-kakadu-lossless-cmyk-u8-prog1-layers1-res6.pam", PublicCase::kStored},
    // Palettes are applied: three components.
    {"ser-openjpeg-lossless-indexed-u8-rgb-u8.jp2", "ser-openjpeg-lossless-indexed-u8-rgb-u8.ppm",
     PublicCase::kBgr},
    {"ser-indexed-small.jp2", "ser-indexed-small.ppm", PublicCase::kBgr},
};

TEST(JpxDecode, MatchesTheReferencesOfThePublicFiles) {
  // The first file stands for the whole directory. Once it is there, any other file that is
  // missing makes the test fail, not skip.
  const Bytes probe = ReadFile(TestDataPath("cf-p0_01.j2k"));
  if (probe.empty()) GTEST_SKIP() << "../shared/testdata/jpx not present";
  for (const PublicCase& c : kPublic) {
    SCOPED_TRACE(c.file);
    const Pnm ref = ReadPnm(TestDataPath(c.reference));
    ASSERT_TRUE(ref.ok());
    const Decoded d = DecodeJpx(ReadFile(TestDataPath(c.file)));
    ASSERT_EQ(pdfcodecs::kDone, d.result);
    EXPECT_EQ(ref.width, d.width);
    EXPECT_EQ(ref.height, d.height);
    Bytes expected;
    switch (c.form) {
      case PublicCase::kGrey:
      case PublicCase::kStored:
        expected = BytesOf(ref);
        break;
      case PublicCase::kBgr:
        expected = BgrOf(ref);
        break;
      case PublicCase::kShift4:
        // The reference holds 0 to 15 for the signed values -8 to 7. The shift puts them in the
        // high four bits: -8 is stored as 0 and gives 0, 7 is stored as 15 and gives 240.
        for (uint32_t s : ref.samples) expected.push_back(static_cast<uint8_t>(s << 4));
        break;
    }
    EXPECT_TRUE(d.out == expected);
  }
}

// sYCC with 4:2:0 chroma takes the reference conversion; OpenJPEG's own upsamples and uses
// other constants, so the two agree closely, not exactly.
TEST(JpxDecode, ConvertsSubsampledYccCloseToOpenJpeg) {
  const Bytes file = ReadFile(TestDataPath("cf-file3.jp2"));
  if (file.empty()) GTEST_SKIP() << "../shared/testdata/jpx not present";
  const Pnm ref = ReadPnm(TestDataPath("cf-file3.ppm"));
  ASSERT_TRUE(ref.ok());
  const Decoded d = DecodeJpx(file);
  ASSERT_EQ(pdfcodecs::kDone, d.result);
  const Bytes expected = BgrOf(ref);
  // Must stop the test on a mismatch, because the loop below indexes both buffers by the size of
  // one.
  ASSERT_EQ(expected.size(), d.out.size());
  double total = 0;
  for (size_t i = 0; i < expected.size(); ++i) total += std::abs(expected[i] - d.out[i]);
  // The mean difference per byte must stay below 3 levels of 255. Single pixels may differ by
  // more, for instance at colour edges where the upsampling matters.
  EXPECT_LT(total / expected.size(), 3.0);
}

TEST(JpxDecode, ConvertsSubsampledYccByTheFormulaOnTheRawPlanes) {
  const Bytes file = ReadFile(TestDataPath("cf-file3.jp2"));
  if (file.empty()) GTEST_SKIP() << "../shared/testdata/jpx not present";
  const Pnm y = ReadPnm(TestDataPath("cf-file3.c0.pgm"));
  const Pnm cb = ReadPnm(TestDataPath("cf-file3.c1.pgm"));
  const Pnm cr = ReadPnm(TestDataPath("cf-file3.c2.pgm"));
  ASSERT_TRUE(y.ok() && cb.ok() && cr.ok());
  const Decoded d = DecodeJpx(file);
  ASSERT_EQ(size_t{y.width} * y.height * 3, d.out.size());
  // Every 7th row and 5th column, from the planes an independent tool extracted.
  size_t mismatches = 0;
  for (uint32_t row = 0; row < y.height; row += 7)
    for (uint32_t x = 0; x < y.width; x += 5) {
      // Only luma is scaled to 0 to 1 here; chroma stays in 0 to 255 because the formulas subtract
      // 127 before dividing.
      const double Y = y.samples[row * y.width + x] / 255.0;
      // Each chroma sample serves a 2 x 2 group of pixels without interpolation: row 7, column 5
      // uses chroma row 3, column 2.
      const double Cb = cb.samples[(row / 2) * cb.width + x / 2];
      const double Cr = cr.samples[(row / 2) * cr.width + x / 2];
      const double B = ((Cb - 127) / 255) * 2 * (1 - 0.114) + Y;
      const double R = ((Cr - 127) / 255) * 2 * (1 - 0.299) + Y;
      // Green is what remains of luma after the blue and red shares, so it needs both first, and
      // takes them before clamping. With Cb and Cr at 127, B and R equal Y and so does G, which
      // gives a neutral grey.
      const double G = ((Y - B * 0.114) - R * 0.299) / 0.587;
      const double bgr[3] = {B, G, R};
      for (int k = 0; k < 3; ++k) {
        // Strong chroma can leave the range: Y = 0.5 with Cb = 255 gives B of about 1.39, which is
        // cut to 1 and stored as 255.
        const double v = std::min(1.0, std::max(0.0, bgr[k]));
        // The cast truncates and does not round, so 0.999 * 255 = 254.7 is expected as 254. The
        // decoder has to do the same to match exactly.
        if (d.out[(size_t{row} * y.width + x) * 3 + k] != static_cast<uint8_t>(v * 255))
          ++mismatches;
      }
    }
  // Mismatches are counted and checked once, so a wrong constant gives one failure with a total
  // instead of one per sample.
  EXPECT_EQ(0u, mismatches);
}

}  // namespace
