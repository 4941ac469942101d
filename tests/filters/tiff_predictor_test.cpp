// The TIFF predictor rows against libtiff's horizontal differencing.
//
// libtiff differences 8- and 16-bit samples only. Rows of 1, 2 and 4 bits are checked
// through the same samples widened to 8 bits: a difference modulo 256 taken modulo
// 2^bits is the difference modulo 2^bits, and so is a running sum.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Extra samples that are neither associated nor unassociated alpha (libtiff's value 0).
constexpr uint16_t kPlainExtraSample = 0;

struct Shape {
  uint32_t columns;
  uint32_t colors;
  uint32_t bits;  // of one component
  uint32_t rows;

  size_t RowBytes() const { return (static_cast<size_t>(columns) * colors * bits + 7) / 8; }
  size_t Samples() const { return static_cast<size_t>(columns) * colors * rows; }
  // What libtiff differences: 16-bit samples stay 16-bit, narrower ones widen to 8.
  uint32_t PeerBits() const { return bits == 16 ? 16 : 8; }
};

// Samples as PDF rows: packed from the most significant bit, 16-bit big-endian, each row
// starting on a byte. The bits after the last sample of a row come from `pad`.
Bytes PackRows(const Shape& s, const std::vector<uint32_t>& samples, const Bytes& pad) {
  Bytes rows = pad;
  const size_t perRow = static_cast<size_t>(s.columns) * s.colors;
  for (uint32_t y = 0; y < s.rows; ++y) {
    uint8_t* row = rows.data() + y * s.RowBytes();
    for (size_t i = 0; i < perRow; ++i) {
      const uint32_t v = samples[y * perRow + i];
      const size_t bit = i * s.bits;
      if (s.bits == 16) {
        row[2 * i] = static_cast<uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(v);
      } else {
        const uint32_t shift = 8 - s.bits - bit % 8;
        const uint32_t mask = ((1u << s.bits) - 1) << shift;
        row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | (v << shift & mask));
      }
    }
  }
  return rows;
}

// A file path of our own for libtiff, removed at scope end.
class TempTiff {
 public:
  TempTiff() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/pdfcodecs-tiff-XXXXXX";
    const int fd = ::mkstemp(&path_[0]);
    if (fd >= 0) ::close(fd);
  }
  ~TempTiff() { ::unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A one-strip big-endian TIFF, Deflate-compressed with the horizontal predictor.
TIFF* CreatePredictedTiff(const TempTiff& file, const Shape& s) {
  TIFF* t = TIFFOpen(file.path(), "wb");
  if (!t) return nullptr;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.columns);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.rows);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.PeerBits());
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.colors);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rows);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (s.colors > 1) {
    const std::vector<uint16_t> extra(s.colors - 1, kPlainExtraSample);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
  }
  return t;
}

// libtiff's samples in memory: host order, one byte or word per sample.
Bytes PeerSamples(const Shape& s, const std::vector<uint32_t>& samples) {
  Bytes out(samples.size() * (s.PeerBits() / 8));
  for (size_t i = 0; i < samples.size(); ++i) {
    if (s.PeerBits() == 16) {
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      std::memcpy(&out[2 * i], &v, 2);
    } else {
      out[i] = static_cast<uint8_t>(samples[i]);
    }
  }
  return out;
}

// The differenced samples libtiff stores for `samples`, reduced to `s.bits` bits.
std::vector<uint32_t> LibtiffDifferences(const Shape& s, const std::vector<uint32_t>& samples) {
  TempTiff file;
  TIFF* t = CreatePredictedTiff(file, s);
  if (!t) return {};
  Bytes plain = PeerSamples(s, samples);
  const bool written =
      TIFFWriteEncodedStrip(t, 0, plain.data(), static_cast<tmsize_t>(plain.size())) >= 0;
  TIFFClose(t);
  if (!written) return {};
  t = TIFFOpen(file.path(), "r");
  if (!t) return {};
  Bytes packed(plain.size() * 2 + 1024);
  const tmsize_t n = TIFFReadRawStrip(t, 0, packed.data(), static_cast<tmsize_t>(packed.size()));
  TIFFClose(t);
  if (n < 0) return {};
  // The strip is a zlib stream of the differenced samples in the file's (big-endian) order.
  Bytes differenced(plain.size());
  uLongf size = static_cast<uLongf>(differenced.size());
  if (uncompress(differenced.data(), &size, packed.data(), static_cast<uLong>(n)) != Z_OK ||
      size != differenced.size())
    return {};
  std::vector<uint32_t> out(samples.size());
  const uint32_t mask = s.bits == 16 ? 0xFFFF : (1u << s.bits) - 1;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t v = s.PeerBits() == 16
                           ? static_cast<uint32_t>(differenced[2 * i]) << 8 | differenced[2 * i + 1]
                           : differenced[i];
    out[i] = v & mask;
  }
  return out;
}

// The samples libtiff restores from differenced samples, reduced to `s.bits` bits.
std::vector<uint32_t> LibtiffRestored(const Shape& s, const std::vector<uint32_t>& differences) {
  TempTiff file;
  TIFF* t = CreatePredictedTiff(file, s);
  if (!t) return {};
  // File order is big-endian: the stored bytes are the words most significant first.
  Bytes stored(differences.size() * (s.PeerBits() / 8));
  for (size_t i = 0; i < differences.size(); ++i) {
    if (s.PeerBits() == 16) {
      stored[2 * i] = static_cast<uint8_t>(differences[i] >> 8);
      stored[2 * i + 1] = static_cast<uint8_t>(differences[i]);
    } else {
      stored[i] = static_cast<uint8_t>(differences[i]);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(stored.size()));
  Bytes packed(size);
  bool ok =
      compress(packed.data(), &size, stored.data(), static_cast<uLong>(stored.size())) == Z_OK;
  ok = ok && TIFFWriteRawStrip(t, 0, packed.data(), static_cast<tmsize_t>(size)) >= 0;
  TIFFClose(t);
  if (!ok) return {};
  t = TIFFOpen(file.path(), "r");
  if (!t) return {};
  Bytes plain(stored.size());
  ok = TIFFReadEncodedStrip(t, 0, plain.data(), static_cast<tmsize_t>(plain.size())) ==
       static_cast<tmsize_t>(plain.size());
  TIFFClose(t);
  if (!ok) return {};
  std::vector<uint32_t> out(differences.size());
  const uint32_t mask = s.bits == 16 ? 0xFFFF : (1u << s.bits) - 1;
  for (size_t i = 0; i < out.size(); ++i) {
    uint16_t v = plain[i];
    if (s.PeerBits() == 16) std::memcpy(&v, &plain[2 * i], 2);
    out[i] = v & mask;
  }
  return out;
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  for (uint32_t bits : {1u, 2u, 4u, 8u, 16u})
    for (uint32_t colors : {1u, 2u, 3u, 4u, 5u})
      for (uint32_t columns : {1u, 2u, 3u, 7u, 33u}) shapes.push_back({columns, colors, bits, 4});
  return shapes;
}

std::string Name(const Shape& s) {
  return std::to_string(s.bits) + " bits, " + std::to_string(s.colors) + " colors, " +
         std::to_string(s.columns) + " columns";
}

TEST(TiffPredictor, BothDirectionsMatchLibtiff) {
  TIFFSetWarningHandler(nullptr);
  std::mt19937 rng(2);
  for (const Shape& s : Shapes()) {
    const uint32_t range = s.bits == 16 ? 0x10000 : 1u << s.bits;
    std::vector<uint32_t> samples(s.Samples());
    for (uint32_t& v : samples) v = rng() % range;
    Bytes pad(s.RowBytes() * s.rows);
    for (uint8_t& b : pad) b = static_cast<uint8_t>(rng());  // bits no sample covers

    const std::vector<uint32_t> differences = LibtiffDifferences(s, samples);
    ASSERT_EQ(samples.size(), differences.size()) << Name(s);
    const Bytes raw = PackRows(s, samples, pad);
    const Bytes peerRows = PackRows(s, differences, pad);

    Bytes ours = raw, undone = peerRows;
    for (uint32_t y = 0; y < s.rows; ++y) {
      uint8_t* row = ours.data() + y * s.RowBytes();
      ASSERT_EQ(kOk, Predict_TIFF_row(s.columns, s.colors, static_cast<uint8_t>(s.bits), row));
      row = undone.data() + y * s.RowBytes();
      ASSERT_EQ(kOk, UnPredict_TIFF_row(s.columns, s.colors, static_cast<uint8_t>(s.bits), row));
    }
    EXPECT_TRUE(peerRows == ours) << "predicted, " << Name(s);
    EXPECT_TRUE(raw == undone) << "restored, " << Name(s);

    // libtiff reads back what we stored.
    EXPECT_EQ(samples, LibtiffRestored(s, differences)) << Name(s);
  }
}

TEST(TiffPredictor, HandMadeRows) {
  struct Case {
    const char* what;
    uint32_t columns;
    uint32_t colors;
    uint8_t bits;
    Bytes raw;
    Bytes predicted;
  };
  const Case cases[] = {
      {"8-bit wraps below 0", 3, 1, 8, {10, 5, 5}, {10, 251, 0}},
      {"8-bit per component", 2, 3, 8, {1, 2, 3, 4, 6, 8}, {1, 2, 3, 3, 4, 5}},
      {"16-bit big-endian", 2, 1, 16, {0x01, 0x00, 0x00, 0xFF}, {0x01, 0x00, 0xFF, 0xFF}},
      {"1-bit keeps the pad bits", 4, 1, 1, {0xB5}, {0xE5}},
      {"2-bit over a byte edge", 5, 1, 2, {0x1B, 0x45}, {0x15, 0x85}},
      {"4-bit two colors", 2, 2, 4, {0x12, 0x34}, {0x12, 0x22}},
      {"one pixel unchanged", 1, 3, 8, {7, 8, 9}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    Bytes row = c.raw;
    EXPECT_EQ(kOk, Predict_TIFF_row(c.columns, c.colors, c.bits, row.data())) << c.what;
    EXPECT_EQ(c.predicted, row) << c.what;
    EXPECT_EQ(kOk, UnPredict_TIFF_row(c.columns, c.colors, c.bits, row.data())) << c.what;
    EXPECT_EQ(c.raw, row) << c.what;
  }
}

TEST(TiffPredictor, RefusedArgumentsLeaveTheRowAlone) {
  struct Case {
    uint32_t columns;
    uint32_t colors;
    uint8_t bits;
    bool nullRow;
    int32_t code;
  };
  const Case cases[] = {
      {4, 1, 0, false, kErrArgument},
      {4, 1, 3, false, kErrArgument},
      {4, 1, 32, false, kErrArgument},
      {4, 0, 8, false, kErrArgument},
      {4, 1, 8, true, kErrArgument},
      {0, 1, 8, false, kOk},
      {0, 1, 8, true, kOk},
  };
  for (const Case& c : cases) {
    const Bytes raw = {1, 2, 3, 4};
    Bytes row = raw;
    uint8_t* p = c.nullRow ? nullptr : row.data();
    EXPECT_EQ(c.code, Predict_TIFF_row(c.columns, c.colors, c.bits, p)) << +c.bits;
    EXPECT_EQ(c.code, UnPredict_TIFF_row(c.columns, c.colors, c.bits, p)) << +c.bits;
    EXPECT_EQ(raw, row) << +c.bits;
  }
}

}  // namespace
