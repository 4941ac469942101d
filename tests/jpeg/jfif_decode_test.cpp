// Sequential scans decoded by the JFIF decoder beside libjpeg-turbo: its quantised
// coefficients, transformed by our inverse DCT and replicated, are exactly our pixels; its own
// fast-integer samples are within two levels. Output rectangles, linear chunks and input
// chunking all give the same pixels.
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "jfif_test_support.h"
#include "jpeg/jfif_idct.h"
#include "jpeg_test_files.h"

namespace pdfcodecs {
namespace {

using jfif_test::Bytes;

struct Image {
  uint32_t width = 0, height = 0, components = 0;
  Bytes pixels;  // components bytes a pixel, rows width x components bytes
};

// What libjpeg's coefficients give through our transform, replicated to the frame size; and
// its own samples likewise.
bool Expected(const std::string& path, Image* exact, Image* fast) {
  jpegtest::Coefficients co;
  if (!jpegtest::ReadCoefficients(path, true, &co)) return false;
  for (Image* img : {exact, fast}) {
    img->width = co.width;
    img->height = co.height;
    img->components = static_cast<uint32_t>(co.components.size());
    img->pixels.assign(size_t{co.width} * co.height * img->components, 0);
  }
  for (uint32_t c = 0; c < exact->components; ++c) {
    const jpegtest::Component& k = co.components[c];
    // A single component is one block per MCU whatever its factors say.
    const uint32_t h = exact->components == 1 ? 1 : co.Hmax / k.H;
    const uint32_t v = exact->components == 1 ? 1 : co.Vmax / k.V;
    int32_t mult[64];
    JfifMultipliers(k.quant, mult);
    const uint32_t planeW = k.blocksPerRow * 8;
    Bytes plane(size_t{planeW} * k.blockRows * 8);
    for (uint32_t b = 0; b < k.blocksPerRow * k.blockRows; ++b) {
      const uint32_t bx = b % k.blocksPerRow, by = b / k.blocksPerRow;
      JfifCoefficient block[64];
      for (int n = 0; n < 64; ++n)
        block[n] = JfifStoredCoefficient(k.coefficients[size_t{b} * 64 + n]);
      JfifIdctPortable(block, mult, &plane[size_t{by} * 8 * planeW + bx * 8], planeW);
    }
    for (uint32_t y = 0; y < co.height; ++y)
      for (uint32_t x = 0; x < co.width; ++x) {
        const size_t at = (size_t{y} * co.width + x) * exact->components + c;
        exact->pixels[at] = plane[size_t{y / v} * planeW + x / h];
        fast->pixels[at] = k.samples[size_t{y / v} * k.sampleStride + x / h];
      }
  }
  return true;
}

// Decodes `data` into a rectangle of the whole image, fed in chunks whose sizes `next` gives
// (each in a buffer of its own).
Image DecodeRect(const Bytes& data, const std::function<size_t()>& next, int32_t* result) {
  Image img;
  DJFIFDecoder d;
  d.SetFlags(0x0F, DJFIFDecoder::kDecodeToOutput);
  size_t at = 0;
  Bytes chunk;
  int32_t r = kNeedInput;
  for (int guard = 0; guard < 10000000; ++guard) {
    r = d.ProcessDecode();
    if (r == kNeedInput) {
      if (at >= data.size()) break;
      const size_t n = std::min(next(), data.size() - at);
      chunk.assign(data.begin() + at, data.begin() + at + n);
      d.SetInputBuffer(chunk.data(), static_cast<uint32_t>(n), kJfifNoOffset);
      at += n;
    } else if (r == kNeedOutput && img.pixels.empty()) {
      img.width = d.WidthImage();
      img.height = d.HeightImage();
      img.components = d.GetComponentsCount();
      img.pixels.assign(size_t{img.width} * img.height * img.components, 0xEE);
      d.SetOutputBuffer(img.pixels.data(), img.width * img.components, 0, 0, img.width, img.height);
    } else {
      break;
    }
  }
  *result = r;
  return img;
}

// The same in chunks of `inChunk` bytes.
Image DecodeRect(const Bytes& data, size_t inChunk, int32_t* result) {
  return DecodeRect(
      data, [inChunk] { return inChunk; }, result);
}

struct Made {
  const char* what;
  uint32_t width, height, components;
  std::string options;
};
const Made kMade[] = {
    {"grey", 17, 9, 1, "-grayscale"},
    {"444", 33, 20, 3, "-sample 1x1,1x1,1x1"},
    {"422", 35, 17, 3, "-sample 2x1,1x1,1x1"},
    {"420", 41, 23, 3, "-sample 2x2,1x1,1x1"},
    {"411", 37, 9, 3, "-sample 4x1,1x1,1x1"},
    {"420 restart", 50, 40, 3, "-sample 2x2,1x1,1x1 -restart 1B"},
    {"444 restart 3", 64, 16, 3, "-restart 3B -quality 95"},
    {"1x1", 1, 1, 3, "-sample 2x2,1x1,1x1"},
    {"1x2000", 1, 2000, 1, "-grayscale -quality 50"},
    {"optimised", 30, 30, 3, "-optimize -quality 30"},
    {"16-bit tables", 24, 24, 1, "-grayscale -quality 3"},
    {"extended 12 per row", 26, 10, 3, "-sample 1x2,1x1,1x1"},
    {"ratio 3", 50, 20, 3, "-sample 3x1,1x1,1x1"},
    {"ratios 3 and 2", 29, 37, 3, "-sample 3x2,1x1,1x1"},
    {"ratio 4 vertical", 20, 41, 3, "-sample 1x4,1x1,1x1"},
};

// A scan script for cjpeg's -scans, written once per process.
std::string Script(const char* name, const char* text) {
  const std::string path = std::string("/tmp/pdfc-jfif-") + std::to_string(getpid()) + "-" + name;
  FILE* f = fopen(path.c_str(), "w");
  if (f) {
    fputs(text, f);
    fclose(f);
  }
  return path;
}

// Files whose frame is kept as coefficients: progressive, and sequential with a scan per
// component (or some components).
std::vector<Made> BufferedFiles() {
  static const std::string separate = "-scans " + Script("separate", "0; 1; 2;");
  static const std::string pairs = "-scans " + Script("pairs", "0 1; 2;");
  static const std::string refine =
      "-scans " + Script("refine",
                         "0,1,2: 0-0, 0, 1; 0: 1-5, 0, 2; 2: 1-63, 0, 1; 1: 1-63, 0, 1;"
                         "0: 6-63, 0, 2; 0: 1-63, 2, 1; 0,1,2: 0-0, 1, 0; 2: 1-63, 1, 0;"
                         "1: 1-63, 1, 0; 0: 1-63, 1, 0;");
  static std::vector<Made> files = {
      {"progressive grey", 19, 13, 1, "-grayscale -progressive"},
      {"progressive 444", 33, 20, 3, "-progressive -sample 1x1,1x1,1x1"},
      {"progressive 420", 41, 23, 3, "-progressive -sample 2x2,1x1,1x1"},
      {"progressive 422 restart", 50, 17, 3, "-progressive -sample 2x1,1x1,1x1 -restart 2B"},
      {"progressive 411 q95", 40, 16, 3, "-progressive -sample 4x1,1x1,1x1 -quality 95"},
      {"progressive 1x1", 1, 1, 3, "-progressive"},
      {"progressive optimised", 64, 48, 3, "-progressive -optimize -quality 90"},
      {"successive approximation", 35, 27, 3, refine},
      {"separate scans 420", 41, 23, 3, separate + " -sample 2x2,1x1,1x1"},
      {"separate scans restart", 30, 30, 3, separate + " -restart 1B"},
      {"pairs of scans 422", 27, 18, 3, pairs + " -sample 2x1,1x1,1x1"},
  };
  return files;
}

// Our decode of the file at `path` against libjpeg's reading of it; `fastLevels`: how far its
// own fast transform may be from ours (negative: not compared).
void CheckFile(const std::string& path, const std::string& what, int fastLevels) {
  Image exact, fast;
  ASSERT_TRUE(Expected(path, &exact, &fast)) << what;
  const Bytes data = jpegtest::ReadFile(path);
  int32_t r = 0;
  const Image got = DecodeRect(data, SIZE_MAX, &r);
  EXPECT_EQ(r, kImageComplete) << what;
  ASSERT_EQ(got.width, exact.width) << what;
  ASSERT_EQ(got.height, exact.height) << what;
  ASSERT_EQ(got.components, exact.components) << what;
  EXPECT_TRUE(got.pixels == exact.pixels) << what;
  if (fastLevels >= 0) {
    int worst = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i)
      worst = std::max(worst, std::abs(int{got.pixels[i]} - int{fast.pixels[i]}));
    EXPECT_LE(worst, fastLevels) << what;
  }
  // One byte at a time gives the same.
  const Image bytes = DecodeRect(data, 1, &r);
  EXPECT_EQ(r, kImageComplete) << what;
  EXPECT_TRUE(bytes.pixels == got.pixels) << what;
}

void CheckAgainstLibjpeg(const Made& m) {
  const std::string path =
      jpegtest::MakeJpeg(jpegtest::Picture(m.width, m.height, m.components), m.options);
  ASSERT_FALSE(path.empty()) << m.what;
  // libjpeg's own fast transform keeps fewer fraction bits than ours: a level or two apart,
  // up to about five on fine detail at high quality (5% of the samples at quality 95).
  CheckFile(path, m.what, 6);
}

TEST(JfifDecode, SequentialFilesMatchLibjpegCoefficientsExactly) {
  for (const Made& m : kMade) CheckAgainstLibjpeg(m);
}

TEST(JfifDecode, BufferedFramesMatchLibjpegCoefficientsExactly) {
  for (const Made& m : BufferedFiles()) CheckAgainstLibjpeg(m);
}

TEST(JfifDecode, PublicTestFilesMatchLibjpegCoefficientsExactly) {
  // Huffman-coded 8-bit files; libjpeg refuses the 12-bit ones and we do not decode the
  // arithmetic-coded one.
  const char* const files[] = {"ljt-testorig.jpg",        "ser-gradient_empty_icc.jpg",
                               "ser-grayscale_app14.jpg", "ser-grayscale_mcu.jpg",
                               "ser-odd-restart.jpg",     "ser-random_bytes_between_segments.jpg",
                               "ser-rgb24.jpg",           "ser-rgb_components.jpg",
                               "ser-several_scans.jpg",   "ser-successive_approximation.jpg",
                               "ser-ycck-2111.jpg"};
  for (const char* f : files) {
    const std::string path = std::string(PDFC_TESTDATA_DIR) + "/jpeg/" + f;
    if (jpegtest::ReadFile(path).empty()) {
      GTEST_SKIP() << "../shared/testdata/jpeg is absent";
    }
    CheckFile(path, f, -1);
  }
}

// Entropy-coded bits with 0xFF bytes stuffed, the last byte padded with ones.
class BitWriter {
 public:
  void Put(uint32_t bits, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | (bits >> i & 1));
      if (++filled_ == 8) Flush();
    }
  }
  Bytes Finish() {
    while (filled_ != 0) Put(1, 1);
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  Bytes out_;
  uint8_t byte_ = 0;
  int32_t filled_ = 0;
};

// A grey frame 8 rows high of `blocks` blocks, quantisation 1, and its scans.
Bytes GreyFrame(uint8_t sof, uint32_t blocks, const Bytes& scans) {
  Bytes dqt(65, 1);
  dqt[0] = 0x00;
  return jfif_test::Cat({{0xFF, 0xD8},
                         jfif_test::Seg(0xDB, dqt),
                         jfif_test::Sof(sof, 8, 8, static_cast<uint16_t>(8 * blocks), {1, 0x11, 0}),
                         scans,
                         {0xFF, 0xD9}});
}

// A DHT of one table whose symbols have the codes 0, 10, 110, ... in their order.
Bytes Dht(uint8_t tcth, const Bytes& symbols) {
  Bytes payload = {tcth};
  for (size_t l = 1; l <= 16; ++l) payload.push_back(l <= symbols.size() ? 1 : 0);
  payload.insert(payload.end(), symbols.begin(), symbols.end());
  return jfif_test::Seg(0xC4, payload);
}

// A scan of the grey component with tables 0: its band, Ah Al and data.
Bytes Sos(uint8_t ss, uint8_t se, uint8_t ahal, const Bytes& data) {
  return jfif_test::Cat({jfif_test::Seg(0xDA, {1, 1, 0x00, ss, se, ahal}), data});
}

// Coefficients beyond 16 bits, which no conformant stream has: a DC prediction summed past
// 32767, DC and AC values shifted up by Al 13. libjpeg keeps their low 16 bits and so do we:
// the samples are the ones its coefficients give. (A DC value that wraps changes no sample:
// the transform's 32-bit products wrap alike. The AC values of the second stream do.)
TEST(JfifDecode, CoefficientsBeyondSixteenBitsKeepTheirLowBitsAsLibjpegDoes) {
  using jfif_test::Cat;
  constexpr uint32_t kBlocks = 24;
  BitWriter sequential, dcFirst, acFirst;
  for (uint32_t b = 0; b < kBlocks; ++b) {
    sequential.Put(0x7FF, 12);                    // DC category 11 (code 0), +2047
    sequential.Put(0x1F, 6);                      // AC symbol 0x05 (code 0), +31
    sequential.Put(2, 2);                         // end of block (code 10)
    dcFirst.Put(b % 3 == 1 ? 0x200 : 0x7FF, 12);  // -1535 or +2047
    acFirst.Put(0x3FF - b, 11);                   // symbol 0x0A (code 0), +1023 - b
    acFirst.Put(2, 2);                            // end of band
  }
  const Bytes dcTable = Dht(0x00, {11});
  const Bytes streams[] = {
      GreyFrame(0xC0, kBlocks,
                Cat({dcTable, Dht(0x10, {0x05, 0x00}), Sos(0, 63, 0x00, sequential.Finish())})),
      GreyFrame(0xC2, kBlocks,
                Cat({dcTable, Sos(0, 0, 0x0D, dcFirst.Finish()), Dht(0x10, {0x0A, 0x00}),
                     Sos(1, 63, 0x0D, acFirst.Finish())})),
  };
  for (const bool progressive : {false, true}) {
    const Bytes& stream = streams[progressive];
    const std::string path = ::testing::TempDir() + "pdfc-jfif-wide-" + std::to_string(getpid()) +
                             "-" + std::to_string(progressive) + ".jpg";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(stream.data(), 1, stream.size(), f);
    fclose(f);
    jpegtest::Coefficients co;
    ASSERT_TRUE(jpegtest::ReadCoefficients(path, true, &co));
    // The seventeenth DC value is 17 x 2047 = 34799 in the first stream, 2047 << 13 in the
    // second's first block: both kept as their low 16 bits.
    EXPECT_EQ(co.components[0].coefficients[progressive ? 0 : 16 * 64],
              progressive ? -8192 : 34799 - 65536);
    CheckFile(path, progressive ? "progressive" : "sequential", -1);
    std::remove(path.c_str());
  }
}

// The fast block paths give up wherever a buffer ends, a marker is near or a code is not in
// the table, and the resumable path takes the block from its start. Two buffers split at
// every byte put the end at every place in a block, restart markers and the scans' ends
// come at every distance; damaged copies send invalid codes and stray markers into both
// paths. Each decode must be the one of a byte at a time (which never takes a fast path).
TEST(JfifDecode, FastPathsGiveTheResumablePathsResultAtEveryBoundary) {
  const std::string picture = jpegtest::Picture(40, 24, 3);
  static const std::string refine =
      "-scans " + Script("refine",
                         "0,1,2: 0-0, 0, 1; 0: 1-5, 0, 2; 2: 1-63, 0, 1; 1: 1-63, 0, 1;"
                         "0: 6-63, 0, 2; 0: 1-63, 2, 1; 0,1,2: 0-0, 1, 0; 2: 1-63, 1, 0;"
                         "1: 1-63, 1, 0; 0: 1-63, 1, 0;");
  const std::string kinds[] = {"-sample 2x2,1x1,1x1 -restart 1B", "-sample 1x1,1x1,1x1 -quality 95",
                               "-progressive -restart 2B", refine};
  for (const std::string& options : kinds) {
    const Bytes intact = jpegtest::ReadFile(jpegtest::MakeJpeg(picture, options));
    ASSERT_GT(intact.size(), 600u) << options;
    for (int damage = 0; damage < 3; ++damage) {
      Bytes data = intact;
      // Damage after the headers: flipped bits, then a stray marker.
      if (damage == 1)
        for (size_t i = data.size() / 2; i < data.size() / 2 + 6; ++i) data[i] ^= 0x5A;
      if (damage == 2) {
        data[data.size() * 2 / 3] = 0xFF;
        data[data.size() * 2 / 3 + 1] = 0xD5;
      }
      int32_t want = 0;
      const Image bytes = DecodeRect(data, 1, &want);
      for (size_t cut = 1; cut < data.size(); ++cut) {
        size_t calls = 0;
        int32_t r = 0;
        const Image got = DecodeRect(
            data, [&] { return calls++ == 0 ? cut : SIZE_MAX; }, &r);
        ASSERT_EQ(r, want) << options << " damage " << damage << " cut " << cut;
        ASSERT_TRUE(got.pixels == bytes.pixels)
            << options << " damage " << damage << " cut " << cut;
      }
    }
  }
}

// Sequential, progressive and separate-scan files for the output forms.
std::vector<Bytes> OutputFormFiles(uint32_t w, uint32_t h) {
  std::vector<Bytes> files;
  const std::string picture = jpegtest::Picture(w, h, 3);
  for (const std::string& options :
       {std::string("-sample 2x2,1x1,1x1 -restart 1B"),
        std::string("-progressive -sample 2x1,1x1,1x1"),
        "-scans " + Script("separate", "0; 1; 2;") + " -sample 2x2,1x1,1x1"})
    files.push_back(jpegtest::ReadFile(jpegtest::MakeJpeg(picture, options)));
  return files;
}

// Decodes to linear chunks of `chunkSize`; with `copyAt`, the decoder is replaced by a copy of
// itself before every call whose number is a multiple of it, the original reset.
Bytes DecodeLinear(const Bytes& data, uint32_t chunkSize, int copyAt, int32_t* result) {
  auto d = std::make_unique<DJFIFDecoder>();
  d->SetFlags(0x0F, DJFIFDecoder::kDecode);
  d->InitLinearOutputBuffer();
  Bytes out, chunk(chunkSize), in = data;
  d->SetOutputBuffer(chunk.data(), chunkSize);
  d->SetInputBuffer(in.data(), static_cast<uint32_t>(in.size()), 0);
  for (int call = 1; call < 1000000; ++call) {
    if (copyAt && call % copyAt == 0) {
      auto copy = std::make_unique<DJFIFDecoder>();
      *copy = *d;
      d->Reset();
      d = std::move(copy);
    }
    *result = d->ProcessDecode();
    if (*result != kNeedOutput) break;
    EXPECT_EQ(d->GetLastWritten(), chunkSize);
    out.insert(out.end(), chunk.begin(), chunk.end());
    d->SetOutputBuffer(chunk.data(), chunkSize);
  }
  out.insert(out.end(), chunk.begin(), chunk.begin() + d->GetLastWritten());
  return out;
}

TEST(JfifDecode, LinearChunksOfAnySizeGiveTheImageRows) {
  for (const Bytes& data : OutputFormFiles(17, 17)) {
    int32_t r = 0;
    const Image whole = DecodeRect(data, SIZE_MAX, &r);
    ASSERT_EQ(r, kImageComplete);
    for (uint32_t chunkSize : {1u, 7u, 51u, 4096u}) {
      EXPECT_EQ(DecodeLinear(data, chunkSize, 0, &r), whole.pixels) << chunkSize;
      EXPECT_EQ(r, kImageComplete) << chunkSize;
    }
  }
}

TEST(JfifDecode, CopiesTakenAnywhereDecodeOnAsTheOriginal) {
  int file = 0;
  for (const Bytes& data : OutputFormFiles(40, 24)) {
    ++file;
    int32_t r = 0;
    const Bytes straight = DecodeLinear(data, 97, 0, &r);
    ASSERT_EQ(r, kImageComplete);
    for (int copyAt : {1, 2, 5}) {
      const Bytes copied = DecodeLinear(data, 97, copyAt, &r);
      size_t first = 0;
      while (first < copied.size() && first < straight.size() && copied[first] == straight[first])
        ++first;
      EXPECT_TRUE(copied == straight)
          << "file " << file << " copy every " << copyAt << " calls: " << copied.size()
          << " bytes, first difference at " << first;
      EXPECT_EQ(r, kImageComplete);
    }
  }
}

TEST(JfifDecode, OutputRectangleReceivesExactlyItsArea) {
  for (const Bytes& data : OutputFormFiles(40, 30)) {
    int32_t r = 0;
    const Image whole = DecodeRect(data, SIZE_MAX, &r);
    ASSERT_EQ(r, kImageComplete);
    struct Area {
      uint32_t left, top, width, height;
    } areas[] = {{5, 3, 7, 6},   {16, 16, 16, 14}, {0, 0, 40, 30},
                 {39, 29, 1, 1}, {20, 0, 20, 1},   {24, 5, 16, 20}};
    for (const Area& a : areas) {
      DJFIFDecoder d;
      d.SetFlags(0x0F, DJFIFDecoder::kDecodeToOutput);
      Bytes in = data;
      d.SetInputBuffer(in.data(), static_cast<uint32_t>(in.size()), kJfifNoOffset);
      ASSERT_EQ(d.ProcessDecode(), kNeedOutput);
      const uint32_t stride = a.width * 3 + 5;
      Bytes out(size_t{stride} * (a.height + 1), 0xEE);
      d.SetOutputBuffer(out.data(), stride, a.left, a.top, a.width, a.height);
      EXPECT_EQ(d.ProcessDecode(), kImageComplete);
      for (uint32_t y = 0; y < a.height + 1; ++y)
        for (uint32_t x = 0; x < stride; ++x) {
          const uint8_t got = out[size_t{y} * stride + x];
          if (y < a.height && x < a.width * 3) {
            const size_t at = (size_t{a.top + y} * 40 + a.left) * 3 + x;
            ASSERT_EQ(got, whole.pixels[at]) << a.left << "," << a.top << " at " << x << "," << y;
          } else {
            ASSERT_EQ(got, 0xEE) << "written outside at " << x << "," << y;
          }
        }
    }
  }
}

}  // namespace
}  // namespace pdfcodecs
