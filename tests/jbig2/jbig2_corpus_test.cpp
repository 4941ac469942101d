// Public JBIG2 files of every segment kind decode to their reference pages (or digests), pumped
// whole and a byte at a time, in file and embedded forms (with the globals in a global codec).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_manifest.h"
#include "pdfcodecs/crypto.h"
#include "pdfcodecs/jbig2.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DJbig2Codec;

// The page as packed rows without the stride's padding; empty when it did not decode.
Bytes DecodeRow(const Bytes& in, const Bytes& globals, bool embedded, size_t chunk,
                uint32_t pageIndex) {
  DJbig2Codec global;
  DJbig2Codec codec;
  auto pump = [chunk](DJbig2Codec& c, const Bytes& data) {
    for (size_t at = 0; at < data.size(); at += chunk) {
      const size_t n = std::min(chunk, data.size() - at);
      if (c.PumpData(data.data() + at, static_cast<uint32_t>(n)) < 0) return false;
    }
    return true;
  };
  const uint32_t mode = embedded ? DJbig2Codec::kEmbeddedStream : 0;
  if (!globals.empty()) {
    if (global.InitDecoder(mode, nullptr, nullptr, nullptr, nullptr) < 0 || !pump(global, globals))
      return {};
  }
  if (codec.InitDecoder(mode, globals.empty() ? nullptr : &global, nullptr, nullptr, nullptr) < 0 ||
      !pump(codec, in) || codec.PreDecode() < 0 || codec.DecodePage(pageIndex) != 0)
    return {};
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  if (codec.GetPageInfo(pageIndex, w, h, xr, yr) != 0) return {};
  const uint8_t* data = codec.GetPageData(pageIndex);
  if (!data) return {};
  const size_t rowBytes = (w + 7) / 8;
  const uint32_t stride = pdfcodecs::Jbig2Stride(w);
  Bytes rows;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + size_t{y} * stride;
    rows.insert(rows.end(), row, row + rowBytes);
    if (w % 8) rows.back() &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  return rows;
}

// "sha256:" and the digest of the page's packed rows.
std::string Digest(const Bytes& rows) {
  pdfcodecs::SHA256 sha;
  sha.Init();
  sha.Update(rows.data(), static_cast<uint32_t>(rows.size()));
  unsigned char out[32];
  sha.Finish(out);
  std::string hex = "sha256:";
  for (unsigned char c : out) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Pages known by their digest alone are checked by it, pumped whole.
TEST(Jbig2CorpusTest, FilesDecodeToTheirReferenceDigests) {
  const std::vector<ManifestRow> rows = ReadManifest();
  if (rows.empty()) GTEST_SKIP() << "no ../shared/testdata/jbig2";
  int checked = 0;
  for (const ManifestRow& row : rows) {
    if (!OnlyKindsDecoded(row.segments) || row.reference.rfind("sha256:", 0) != 0) continue;
    SCOPED_TRACE(row.file + " page " + std::to_string(row.page));
    Bytes in, globals;
    ASSERT_TRUE(ReadTestData("jbig2/" + row.file, &in));
    if (row.globals != "-") ASSERT_TRUE(ReadTestData("jbig2/" + row.globals, &globals));
    const Bytes page = DecodeRow(in, globals, row.form == "embedded", in.size() + 1, row.page - 1);
    EXPECT_EQ(row.reference, Digest(page));
    ++checked;
  }
  EXPECT_GE(checked, 17);
}

TEST(Jbig2CorpusTest, FilesDecodeToTheirReferencePages) {
  const std::vector<ManifestRow> rows = ReadManifest();
  if (rows.empty()) GTEST_SKIP() << "no ../shared/testdata/jbig2";
  int checked = 0;
  for (const ManifestRow& row : rows) {
    if (!OnlyKindsDecoded(row.segments) || row.reference.rfind("sha256:", 0) == 0) continue;
    SCOPED_TRACE(row.file);
    Bytes in, globals, pbm, reference;
    ASSERT_TRUE(ReadTestData("jbig2/" + row.file, &in));
    if (row.globals != "-") ASSERT_TRUE(ReadTestData("jbig2/" + row.globals, &globals));
    ASSERT_TRUE(ReadTestData("jbig2/" + row.reference, &pbm));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPbm(pbm, &w, &h, &reference));
    reference = PixelsOnly(reference, w);
    const bool embedded = row.form == "embedded";
    EXPECT_TRUE(reference == DecodeRow(in, globals, embedded, in.size() + 1, row.page - 1));
    EXPECT_TRUE(reference == DecodeRow(in, globals, embedded, 1, row.page - 1)) << "byte by byte";
    ++checked;
  }
  EXPECT_GE(checked, 224);  // every file with a reference page
}

}  // namespace
}  // namespace pdfcodecs_test
