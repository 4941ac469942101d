// Predictor 2 in the tool: strips that libtiff wrote with its horizontal predictor decode
// to the samples it was given, and what we encode libtiff reads back.
#include <tiffio.h>

#include <cstring>
#include <random>

#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"
#include "png_reference.h"
#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

// Extra samples that are neither associated nor unassociated alpha (libtiff's value 0).
constexpr uint16_t kPlainExtraSample = 0;

// The geometry of a test image, from which both the tool's options and the libtiff tags are taken,
// so the two sides describe the same rows.
struct Rows {
  uint32_t bits;  // per component
  uint32_t colors;
  uint32_t columns;
  uint32_t count;

  // Rows start on a byte boundary: 7 columns of 3 one-bit colors are 21 bits and take 3 bytes.
  size_t RowBytes() const { return (static_cast<size_t>(columns) * colors * bits + 7) / 8; }
  size_t Size() const { return RowBytes() * count; }
  std::string Keys() const {
    return "--Predictor=2 --BitsPerComponent=" + std::to_string(bits) +
           " --Colors=" + std::to_string(colors) + " --Columns=" + std::to_string(columns) + " ";
  }
};

// Random rows whose bits after the last pixel are 0, as a PDF writer leaves them.
Bytes RandomRows(const Rows& r, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data(r.Size());
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  // The number of used bits in the last byte, with 0 for a full one. For 13 one-bit pixels it is
  // 5, and 0xFF00 >> 5 leaves 0xF8 in the low byte, which keeps the top five bits.
  const uint32_t tail = (r.columns * r.colors * r.bits) % 8;
  if (tail)
    for (size_t y = 0; y < r.count; ++y)
      data[(y + 1) * r.RowBytes() - 1] &= static_cast<uint8_t>(0xFF00 >> tail);
  return data;
}

// PDF's big-endian words and libtiff's host-order samples, either way.
Bytes SwapWords(Bytes data, uint32_t bits) {
  // Swapping twice restores the data, so the same function serves both directions. Other sample
  // sizes pass through unchanged.
  if (bits == 16)
    for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
  return data;
}

bool HostIsBigEndian() {
  const uint16_t one = 1;
  uint8_t first;
  // The first byte in memory of the value 1 is 0 only when the high byte is stored first.
  std::memcpy(&first, &one, 1);
  return first == 0;
}

Bytes HostSamples(const Bytes& pdfRows, uint32_t bits) {
  return HostIsBigEndian() ? pdfRows : SwapWords(pdfRows, bits);
}

// Uses libtiff as the other party to the tool. LibtiffStrip lets libtiff compress rows and returns
// the raw strip; LibtiffRows puts a raw strip into a file and lets libtiff decode it. Both write
// the same peer.tif and close it before reopening it for reading, so one call replaces the file of
// the previous one.
class TiffPredictorTool : public ToolTest {
 protected:
  // A new big-endian TIFF of one strip, `compression` with the horizontal predictor.
  TIFF* Create(const Rows& r, uint16_t compression) const {
    // In libtiff's mode string "b" means big-endian, not binary, so 16-bit samples in the strip
    // have PDF's byte order on any host. The caller has to close the returned handle.
    TIFF* t = TIFFOpen(Path("peer.tif").c_str(), "wb");
    if (!t) return nullptr;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, r.columns);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, r.count);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, r.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, r.colors);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, r.colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With all rows in one strip, strip 0 is the whole image.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, r.count);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to the codec, so it is set after the compression that brings the
    // codec in.
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Anything but RGB is written as one gray sample plus extras: 4 colors give 3 extra samples.
    const uint32_t extra = r.colors == 3 ? 0 : r.colors - 1;
    if (extra) {
      const std::vector<uint16_t> kinds(extra, kPlainExtraSample);
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra), kinds.data());
    }
    return t;
  }

  // The compressed strip libtiff writes for `pdfRows`.
  Bytes LibtiffStrip(const Rows& r, uint16_t compression, const Bytes& pdfRows) const {
    TIFF* t = Create(r, compression);
    if (!t) return {};
    // A separate buffer is needed because libtiff may change it in place while swapping and
    // differencing.
    Bytes samples = HostSamples(pdfRows, r.bits);
    const bool ok =
        TIFFWriteEncodedStrip(t, 0, samples.data(), static_cast<tmsize_t>(samples.size())) >= 0;
    TIFFClose(t);
    if (!ok || !(t = TIFFOpen(Path("peer.tif").c_str(), "r"))) return {};
    // Random data grows under compression, LZW using up to 12 bits for a byte, so the buffer
    // leaves ample room.
    Bytes strip(samples.size() * 2 + 4096);
    const tmsize_t n = TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(t);
    // A failed read gives a negative count, which becomes an empty strip.
    strip.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return strip;
  }

  // The rows libtiff decodes from `strip`, in PDF's byte order.
  Bytes LibtiffRows(const Rows& r, uint16_t compression, Bytes strip) const {
    TIFF* t = Create(r, compression);
    if (!t) return {};
    // The bytes are stored as they are; the tags set by Create tell libtiff how to decode them
    // later.
    const bool ok = TIFFWriteRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
    TIFFClose(t);
    if (!ok || !(t = TIFFOpen(Path("peer.tif").c_str(), "r"))) return {};
    Bytes samples(r.Size());
    const tmsize_t n =
        TIFFReadEncodedStrip(t, 0, samples.data(), static_cast<tmsize_t>(samples.size()));
    TIFFClose(t);
    // An incomplete decode returns no rows, so the caller's comparison fails.
    if (n != static_cast<tmsize_t>(samples.size())) return {};
    return HostSamples(samples, r.bits);
  }
};

struct FilterPeer {
  const char* filter;
  uint16_t compression;
};
// TIFF's LZW widens its codes one early, as PDF does by default, so no --EarlyChange option is
// needed.
constexpr FilterPeer kPeers[] = {{"Fl", COMPRESSION_ADOBE_DEFLATE}, {"LZW", COMPRESSION_LZW}};

TEST_F(TiffPredictorTool, LibtiffStripsDecodeAndLibtiffReadsOurs) {
  // This turns off libtiff's warnings for the whole process, not for this test alone.
  TIFFSetWarningHandler(nullptr);
  const Rows shapes[] = {{8, 1, 37, 9}, {8, 3, 37, 9}, {8, 4, 5, 6}, {16, 1, 13, 7}, {16, 3, 7, 5}};
  for (const FilterPeer& peer : kPeers) {
    for (const Rows& r : shapes) {
      const std::string what = std::string(peer.filter) + " " + r.Keys();
      // The seed differs for each shape, for example 801 and 1603, and stays the same from run to
      // run.
      const Bytes rows = RandomRows(r, r.bits * 100 + r.colors);
      Write("rows.bin", rows);
      Write("peer.bin", LibtiffStrip(r, peer.compression, rows));
      ToolRun run =
          Tool(std::string("decode ") + peer.filter + " " + r.Keys() + "peer.bin out.bin");
      ASSERT_EQ(0, run.status) << what << run.err;
      // Comparing inside EXPECT_TRUE keeps a failure from printing both byte arrays.
      EXPECT_TRUE(rows == Read("out.bin")) << what;

      run = Tool(std::string("encode ") + peer.filter + " " + r.Keys() + "rows.bin ours.bin");
      ASSERT_EQ(0, run.status) << what << run.err;
      EXPECT_TRUE(rows == LibtiffRows(r, peer.compression, Read("ours.bin"))) << what;
    }
  }
}

// libtiff differences 8 and 16 bits only; narrower rows are held to the row function,
// which is itself checked against libtiff.
TEST_F(TiffPredictorTool, NarrowSamplesRoundTripAsTheRowFunctionPredicts) {
  const Rows shapes[] = {{1, 1, 13, 5}, {1, 3, 7, 4}, {2, 1, 9, 4}, {2, 3, 5, 4},
                         {4, 1, 7, 4},  {4, 3, 3, 4}, {4, 4, 1, 3}};
  for (const Rows& r : shapes) {
    const Bytes rows = RandomRows(r, r.bits * 10 + r.colors);
    // Predict_TIFF_row works in place on one row at a time, so it gets a copy and `rows` stays as
    // the reference.
    Bytes predicted = rows;
    for (size_t y = 0; y < r.count; ++y)
      ASSERT_EQ(pdfcodecs::kOk,
                pdfcodecs::Predict_TIFF_row(r.columns, r.colors, static_cast<uint8_t>(r.bits),
                                            predicted.data() + y * r.RowBytes()));
    Write("rows.bin", rows);
    ASSERT_EQ(0, Tool("encode Fl " + r.Keys() + "rows.bin enc.fl").status) << r.Keys();
    // Predictor 2 adds no type byte, so the inflated data has the same size as the rows.
    EXPECT_TRUE(predicted == ZlibInflate(Read("enc.fl"), predicted.size())) << r.Keys();
    for (const FilterPeer& peer : kPeers) {
      const std::string f = peer.filter;
      ASSERT_EQ(0, Tool("encode " + f + " " + r.Keys() + "rows.bin enc.bin").status) << r.Keys();
      const ToolRun run = Tool("decode " + f + " " + r.Keys() + "enc.bin out.bin");
      ASSERT_EQ(0, run.status) << f << r.Keys() << run.err;
      EXPECT_TRUE(rows == Read("out.bin")) << f << r.Keys();
    }
  }
}

TEST_F(TiffPredictorTool, PicturesAndShortRows) {
  const Rows rgb{8, 3, 37, 23};
  const Bytes pixels = RandomRows(rgb, 7);
  Write("img.rgb", pixels);
  ASSERT_EQ(0, Tool("encode Fl " + rgb.Keys() + "img.rgb img.fl").status);
  ToolRun run = Tool("decode Fl --format=pnm " + rgb.Keys() + "img.fl out.ppm");
  ASSERT_EQ(0, run.status) << run.err;
  const std::string header = "P6\n37 23\n255\n";
  const Bytes ppm = Read("out.ppm");
  // The exact size is asserted first, so the header and pixel ranges below stay inside the file.
  ASSERT_EQ(header.size() + pixels.size(), ppm.size());
  EXPECT_EQ(header, std::string(ppm.begin(), ppm.begin() + header.size()));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), ppm.begin() + header.size()));

  // Two rows and 3 bytes of 16-bit samples: the cut sample's high byte cannot be restored.
  const Rows words{16, 2, 3, 3};
  const Bytes rows = RandomRows(words, 8);
  Write("rows.bin", rows);
  ASSERT_EQ(0, Tool("encode Fl " + words.Keys() + "rows.bin enc.fl").status);
  Bytes predicted = ZlibInflate(Read("enc.fl"), rows.size());
  ASSERT_EQ(rows.size(), predicted.size());
  // A row has 3 * 2 * 2 = 12 bytes, so this leaves 24 + 3 = 27: two rows, one whole sample and the
  // first byte of the next.
  predicted.resize(2 * words.RowBytes() + 3);
  Write("cut.fl", ZlibCompress(predicted));
  run = Tool("decode Fl " + words.Keys() + "cut.fl out.bin");
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("the last row is short (3 of 12 bytes)")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("high byte")) << run.err;
  // 26 bytes are expected, since the lone high byte is left out and the whole sample before it is
  // kept.
  EXPECT_TRUE(Bytes(rows.begin(), rows.begin() + 2 * words.RowBytes() + 2) == Read("out.bin"));
}

}  // namespace
}  // namespace pdfcodecs_test
