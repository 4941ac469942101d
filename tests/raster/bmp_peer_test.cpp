// Bitmap files written by ImageMagick, decoded equal to ImageMagick's own pixels: through
// BMPDecodeEx with and without 32-bit expansion, and through BMPDecode where its rules are
// the peer's (palette indices, run lengths, 24 and plain 32 bits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "bmp_header.h"
#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;
using pdfcodecs_tool::BmpHeader;

namespace {

struct Fixture {
  std::vector<uint8_t> file;
  BmpHeader header;
  Rgb reference;
};

::testing::AssertionResult Load(const std::string& name, Fixture* f) {
  f->file = ReadFixture(name + ".bmp");
  if (f->file.empty()) return ::testing::AssertionFailure() << name << ".bmp is missing";
  if (!ParsePpm(ReadFixture(name + ".ppm"), &f->reference))
    return ::testing::AssertionFailure() << name << ".ppm is not a PPM file";
  DSizedMemoryBlock in;
  Fill(in, f->file);
  std::string why;
  if (pdfcodecs_tool::ReadBmpHeader(&in, &f->header, &why) != kOk)
    return ::testing::AssertionFailure() << name << ": " << why;
  return ::testing::AssertionSuccess();
}

void PutPalette(const BmpHeader& h, uint32_t index, uint8_t* rgb) {
  const RGBQUAD& q = h.palette[index];
  rgb[0] = q.rgbRed;
  rgb[1] = q.rgbGreen;
  rgb[2] = q.rgbBlue;
}

// One pixel of a row in the decoders' own layout (`bytes` per pixel; 0 for packed bits,
// 1 for palette indices) as red, green, blue.
void PutPixel(const BmpHeader& h, const uint8_t* row, uint32_t x, uint32_t bytes, uint8_t* rgb) {
  if (bytes == 0) return PutPalette(h, (row[x / 8] >> (7 - x % 8)) & 1, rgb);
  if (bytes == 1) return PutPalette(h, row[x], rgb);
  const uint8_t* p = row + size_t{x} * bytes;
  rgb[0] = p[2];
  rgb[1] = p[1];
  rgb[2] = p[0];
}

// Rows top first, from rows that are stored bottom first when `bottomUp`.
std::vector<uint8_t> ToRgb(const BmpHeader& h, const uint8_t* rows, size_t rowStride,
                           uint32_t bytes, bool bottomUp) {
  std::vector<uint8_t> rgb(size_t{h.width} * h.height * 3);
  for (uint32_t y = 0; y < h.height; ++y) {
    const uint8_t* row = rows + (bottomUp ? h.height - 1 - y : y) * rowStride;
    for (uint32_t x = 0; x < h.width; ++x)
      PutPixel(h, row, x, bytes, &rgb[(size_t{y} * h.width + x) * 3]);
  }
  return rgb;
}

// Bits per pixel of a frame buffer that takes the rows unexpanded, and its pixel bytes.
void NativeFrame(const BmpHeader& h, uint32_t* bitsPerPixel, uint32_t* bytes) {
  switch (h.bitsPerPixel) {
    case 1:
      *bitsPerPixel = 1, *bytes = 0;
      return;
    case 4:
    case 8:
      *bitsPerPixel = 8, *bytes = 1;
      return;
    case 32:
      *bitsPerPixel = 32, *bytes = 4;
      return;
    default:  // 16-bit fields become blue, green, red
      *bitsPerPixel = 24, *bytes = 3;
  }
}

std::vector<uint8_t> DecodeEx(Fixture& f, bool expand, int32_t* result) {
  const BmpHeader& h = f.header;
  uint32_t bpp = 32, bytes = 4;
  if (!expand) NativeFrame(h, &bpp, &bytes);
  DSizedMemoryBlock in;
  Fill(in, f.file);
  in.Seek(kSeekSet, h.pixelOffset);
  DFrameBuffer frame;
  EXPECT_EQ(kOk, frame.Create(h.width, h.height, bpp));
  DCallback progress;
  *result = BMPDecodeEx(h.bitsPerPixel, h.width, h.height, &in, h.stride, &frame, h.compression,
                        h.hasMasks ? h.masks : nullptr, progress,
                        expand ? kBmpAlphaMask | kBmpExpand : 0, f.header.palette);
  return ToRgb(h, frame.pixels, frame.stride, bytes, false);
}

// 16-bit fields are scaled by value x 255 / (2^n - 1) rounded down; ImageMagick rounds to
// nearest, so those channels may be one below its.
::testing::AssertionResult SamePixels(const std::string& name, const std::vector<uint8_t>& peer,
                                      const std::vector<uint8_t>& ours) {
  if (peer.size() != ours.size())
    return ::testing::AssertionFailure() << ours.size() << " bytes, the peer has " << peer.size();
  const int below = name.rfind("fields16", 0) == 0 ? 1 : 0;
  for (size_t i = 0; i < peer.size(); ++i) {
    const int d = peer[i] - ours[i];
    if (d < 0 || d > below)
      return ::testing::AssertionFailure() << "pixel " << i / 3 << " channel " << i % 3 << ": "
                                           << int{ours[i]} << ", the peer " << int{peer[i]};
  }
  return ::testing::AssertionSuccess();
}

class BmpPeer : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpPeer, DecodeExExpandedMatchesImageMagick) {
  Fixture f;
  ASSERT_TRUE(Load(GetParam(), &f));
  int32_t r = -1;
  const std::vector<uint8_t> rgb = DecodeEx(f, true, &r);
  EXPECT_EQ(kOk, r);
  EXPECT_TRUE(SamePixels(GetParam(), f.reference.pixels, rgb));
}

TEST_P(BmpPeer, DecodeExUnexpandedMatchesImageMagick) {
  Fixture f;
  ASSERT_TRUE(Load(GetParam(), &f));
  int32_t r = -1;
  const std::vector<uint8_t> rgb = DecodeEx(f, false, &r);
  EXPECT_EQ(kOk, r);
  EXPECT_TRUE(SamePixels(GetParam(), f.reference.pixels, rgb));
}

// BMPDecode scales bit fields by its own rule (a 5-bit 0 is 7), so it meets the peer on the
// files whose pixels it keeps as they are.
class BmpMemoryPeer : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpMemoryPeer, DecodeMatchesImageMagick) {
  Fixture f;
  ASSERT_TRUE(Load(GetParam(), &f));
  const BmpHeader& h = f.header;
  const size_t outRow = BMPOutputRowBytes(h.bitsPerPixel, h.width);
  std::vector<uint8_t> out(outRow * h.height);
  const uint8_t* base = f.file.data() + h.pixelOffset;
  const size_t size = f.file.size() - static_cast<size_t>(h.pixelOffset);
  // Read bottom row first whatever the file's order: a file stored top row first is walked
  // down from its last row with the negative stride.
  const uint8_t* data = base;
  if (h.stride < 0) data += size_t{h.height - 1} * static_cast<size_t>(-h.stride);
  const uint32_t bytes = h.bitsPerPixel == 1 ? 0 : h.bitsPerPixel <= 8 ? 1 : 3;
  const uint32_t* masks = h.hasMasks ? h.masks : nullptr;
  ASSERT_EQ(0, BMPDecode(h.bitsPerPixel, h.width, h.height, data, h.stride, out.data(),
                         h.compression, masks, base, size));
  EXPECT_EQ(f.reference.pixels, ToRgb(h, out.data(), outRow, bytes, true));
  // The unbounded form reads the same rows.
  std::vector<uint8_t> unbounded(out.size());
  ASSERT_EQ(0, BMPDecode(h.bitsPerPixel, h.width, h.height, data, h.stride, unbounded.data(),
                         h.compression, masks));
  EXPECT_EQ(out, unbounded);
}

std::string FixtureName(const ::testing::TestParamInfo<const char*>& info) {
  return info.param;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BmpPeer, ::testing::ValuesIn(kBmpFixtures), FixtureName);
INSTANTIATE_TEST_SUITE_P(Fixtures, BmpMemoryPeer, ::testing::ValuesIn(kBmpPlainFixtures),
                         FixtureName);

}  // namespace
