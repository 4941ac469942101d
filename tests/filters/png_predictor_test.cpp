/*
 * Tests the PNG row predictors in both directions. For decoding, libpng filters whole images, the
 * IDAT data is unpacked and each row is undone and compared with the original pixels. For
 * encoding, the chosen filter type and the filtered bytes are compared with a small model of the
 * selection rule, then undone again as a round trip. Rows must be handled from top to bottom,
 * because each one is predicted from the unfiltered row above it, with zeros above the first.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>

#include "filters/zlib_peer.h"
#include "pdfcodecs/filters.h"
#include "support/sample_data.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// --- libpng as the peer: it filters, we undo ---------------------------------------------

struct PngImage {
  // channels has to agree with colorType: libpng works out the row size from the colour type,
  // while the test computes it from channels and depth.
  int colorType;
  int depth;
  uint32_t channels;
  uint32_t width;
  uint32_t height;
  bool noisy;
};

void AppendToBytes(png_structp png, png_bytep data, png_size_t len) {
  // The pointer is the one WritePng registers with png_set_write_fn, so it must be a Bytes.
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + len);
}
// The bytes go straight into the vector, so there is nothing to flush. Passing null instead would
// select libpng's default, which treats the pointer as a FILE.
void NoFlush(png_structp) {}

// A PNG file of `rows` (rowBytes each), every filter allowed.
bool WritePng(const PngImage& img, const Bytes& pixels, size_t rowBytes, Bytes* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) return false;
  // libpng reports errors by jumping back here, where setjmp then returns nonzero. Both pointers
  // are set before this call and not changed between it and a possible jump, so they still hold
  // their values for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, &AppendToBytes, &NoFlush);
  png_set_IHDR(png, info, img.width, img.height, img.depth, img.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (uint32_t y = 0; y < img.height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + y * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

uint32_t BigEndian32(const uint8_t* p) {
  // The first byte is widened before its shift, because a value of 128 or more moved up by 24 bits
  // does not fit a signed int. The bytes 00 00 01 2C give 300.
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The concatenated IDAT data of a PNG file.
Bytes IdatData(const Bytes& file) {
  Bytes idat;
  // Chunks start after the 8-byte signature, and each has 12 bytes around its data: length, type
  // and CRC. IHDR with 13 data bytes at position 8 puts the next chunk at 33. The data of several
  // IDAT chunks forms one zlib stream, so it has to be joined before unpacking.
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t len = BigEndian32(&file[pos]);
    if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
      idat.insert(idat.end(), file.begin() + pos + 8, file.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  return idat;
}

TEST(PngPredictors, UndoLibpngFilteringOfRealImages) {
  const PngImage images[] = {
      {PNG_COLOR_TYPE_GRAY, 1, 1, 61, 20, false},  {PNG_COLOR_TYPE_GRAY, 2, 1, 33, 20, true},
      {PNG_COLOR_TYPE_GRAY, 4, 1, 50, 30, false},  {PNG_COLOR_TYPE_GRAY, 8, 1, 1, 10, false},
      {PNG_COLOR_TYPE_GRAY, 8, 1, 120, 40, false}, {PNG_COLOR_TYPE_GRAY, 16, 1, 70, 30, false},
      {PNG_COLOR_TYPE_GA, 8, 2, 64, 30, false},    {PNG_COLOR_TYPE_GA, 16, 2, 40, 20, true},
      {PNG_COLOR_TYPE_RGB, 8, 3, 100, 50, false},  {PNG_COLOR_TYPE_RGB, 8, 3, 100, 30, true},
      {PNG_COLOR_TYPE_RGB, 16, 3, 45, 25, false},  {PNG_COLOR_TYPE_RGBA, 8, 4, 77, 40, false},
      {PNG_COLOR_TYPE_RGBA, 16, 4, 30, 20, false},
  };
  int typesSeen[5] = {};
  for (size_t n = 0; n < sizeof images / sizeof images[0]; ++n) {
    const PngImage& img = images[n];
    const uint32_t bitsPerPixel = img.channels * static_cast<uint32_t>(img.depth);
    // Rows are rounded up to whole bytes: 61 pixels of 1 bit take (61 + 7) / 8 = 8 bytes, and 33
    // pixels of 2 bits take 9.
    const size_t rowBytes = (static_cast<size_t>(img.width) * bitsPerPixel + 7) / 8;
    Bytes pixels = ImageLikeData(static_cast<uint32_t>(rowBytes), img.height, 1, 31 + n);
    if (img.noisy) {
      std::mt19937 rng(static_cast<uint32_t>(n));
      for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    }
    Bytes file;
    ASSERT_TRUE(WritePng(img, pixels, rowBytes, &file)) << n;
    const Bytes idat = IdatData(file);
    // Each unpacked row carries its filter type in one extra byte at the front.
    Bytes filtered = ZlibUncompress(idat, img.height * (rowBytes + 1));
    ASSERT_FALSE(filtered.empty()) << n;

    Bytes prior(rowBytes, 0);
    for (uint32_t y = 0; y < img.height; ++y) {
      uint8_t* line = &filtered[y * (rowBytes + 1)];
      // This has to stop the test on failure, since the type indexes the five counters on the next
      // line.
      ASSERT_LE(line[0], 4) << n;
      ++typesSeen[line[0]];
      UnPredict_PNG_row(static_cast<uint32_t>(rowBytes), static_cast<uint8_t>(bitsPerPixel),
                        line + 1, prior.data(), line[0]);
      ASSERT_TRUE(std::equal(line + 1, line + 1 + rowBytes, pixels.begin() + y * rowBytes))
          << "image " << n << " row " << y << " type " << int(line[0]);
      // The next row needs the restored bytes as its row above, not the filtered ones.
      prior.assign(line + 1, line + 1 + rowBytes);
    }
  }
  // libpng picks the filter of each row, so this makes sure the images really exercised all five
  // types.
  for (int t = 0; t < 5; ++t) EXPECT_GT(typesSeen[t], 0) << "no row of type " << t;
}

// --- edge cases ----------------------------------------------------------------------

TEST(UnPredictPngRow, EdgeCases) {
  struct Case {
    const char* what;
    uint8_t bitsPerPixel;
    uint8_t type;
    Bytes row, prior, expected;
  };
  // Average of 255 and 255 only works if the sum is wider than a byte: 510 / 2 = 255. In the Paeth
  // case that takes a, the first byte becomes 8, so a = 8, b = 11, c = 10 and p = 9; the distances
  // are 1, 2 and 1, and the tie goes to a. Unknown types leave the row as it is.
  const Case cases[] = {
      {"Sub over one pixel changes nothing", 24, 1, {9, 8, 7}, {1, 2, 3}, {9, 8, 7}},
      {"Sub adds the left byte", 16, 1, {1, 2, 3, 4, 250}, {0, 0, 0, 0, 0}, {1, 2, 4, 6, 254}},
      {"sub-byte pixels use one byte", 2, 1, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
      {"None", 8, 0, {5, 6}, {1, 1}, {5, 6}},
      {"type 5", 8, 5, {5, 6}, {1, 1}, {5, 6}},
      {"type 255", 8, 255, {5, 6}, {1, 1}, {5, 6}},
      {"Up wraps", 8, 2, {200, 1}, {100, 255}, {44, 0}},
      {"Average of the first pixel is half above", 8, 3, {1, 1}, {9, 0}, {5, 3}},
      {"Average of 255 and 255 is 255", 8, 3, {128, 0}, {254, 255}, {255, 255}},
      // Paeth: first row of a pixel takes b; ties go to a, then b.
      {"Paeth first pixel takes b", 8, 4, {1, 0}, {7, 7}, {8, 8}},
      {"Paeth pa = pc < pb takes a", 8, 4, {254, 0}, {10, 11}, {8, 8}},
      {"Paeth pa > pb = pc takes b", 8, 4, {1, 0}, {10, 8}, {11, 8}},
      {"Paeth a = b = c", 8, 4, {0, 0}, {10, 10}, {10, 10}},
  };
  for (const Case& c : cases) {
    Bytes row = c.row, prior = c.prior;
    UnPredict_PNG_row(static_cast<uint32_t>(row.size()), c.bitsPerPixel, row.data(), prior.data(),
                      c.type);
    EXPECT_EQ(c.expected, row) << c.what;
    // The row above is input only and must come back unchanged.
    EXPECT_EQ(c.prior, prior) << c.what;
  }
}

// Five work rows wired as the caller must: byte 0 of rows[1..4] holds the filter type.
struct PredictRows {
  // The pointers refer to the buffers inside store, so a copy of this struct would still point at
  // the original's rows, and resizing a row could leave its pointer dangling. Row 0 is the
  // previous raw row, all zeros for the top of an image.
  explicit PredictRows(size_t rowBytes) {
    for (uint8_t k = 0; k < 5; ++k) {
      store[k].assign(rowBytes + 1, 0);
      store[k][0] = k;
      ptrs[k] = store[k].data();
    }
  }
  Bytes store[5];
  uint8_t* ptrs[5];
};

struct PredictResult {
  uint8_t type;
  Bytes filtered;
};

PredictResult PredictOne(PredictRows& rows, const Bytes& raw, uint8_t bitsPerPixel, uint8_t mask) {
  // Byte 0 starts as 0x77, which is no filter type, so a type that was never written would show
  // up. The other bytes are replaced in place, raw going in and filtered coming out.
  Bytes row(raw.size() + 1, 0x77);
  std::copy(raw.begin(), raw.end(), row.begin() + 1);
  Predict_PNG_row(static_cast<uint32_t>(raw.size()), bitsPerPixel, row.data(), rows.ptrs, mask);
  return {row[0], Bytes(row.begin() + 1, row.end())};
}

TEST(PredictPngRow, EdgeCases) {
  const Bytes same(12, 0x90);
  struct Case {
    const char* what;
    uint8_t mask;
    Bytes previous, raw;
    uint8_t type;
  };
  // A lone filter bit is not weighed: with 9s above, Up turns {1, 2, 3, 4} into a sum of 26
  // against 10 for the raw row, yet it is taken. For identical rows both Up and Paeth sum to 0 and
  // the earlier one wins; on the ramp Sub and Paeth tie at 60.
  const Case cases[] = {
      {"None only keeps the row", kPngMaskNone, {}, {1, 50, 200, 3}, kPngNone},
      {"Up only, first row", kPngMaskUp, {}, {1, 50, 200, 3}, kPngUp},
      {"Up only beats nothing", kPngMaskUp, {9, 9, 9, 9}, {1, 2, 3, 4}, kPngUp},
      {"Paeth only", kPngMaskPaeth, {}, {1, 2}, kPngPaeth},
      {"no filter bits", 0x07, {}, {100, 120, 140}, kPngNone},
      {"identical rows: Up wins", kPngMaskAll, same, same, kPngUp},
      // Every filter sums 2 here: None keeps it.
      {"tie keeps None", kPngMaskAll, {}, {0, 2}, kPngNone},
      {"tie keeps Sub before Up", kPngMaskSub | kPngMaskUp, {}, {0, 0, 3}, kPngSub},
      {"smooth ramp: Sub", kPngMaskAll, {}, {10, 20, 30, 40, 50, 60}, kPngSub},
  };
  for (const Case& c : cases) {
    PredictRows rows(c.raw.size());
    if (!c.previous.empty())
      std::copy(c.previous.begin(), c.previous.end(), rows.store[0].begin() + 1);
    // Saved before the call, which overwrites rows[0] with the current raw row.
    const Bytes prior(rows.store[0].begin() + 1, rows.store[0].end());
    Bytes raw = c.raw;
    const PredictResult r = PredictOne(rows, raw, 8, c.mask);
    EXPECT_EQ(c.type, r.type) << c.what;
    // rows[0] now holds this raw row after a 0 type byte, ready for the next call.
    EXPECT_EQ(0, rows.store[0][0]) << c.what;
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), rows.store[0].begin() + 1)) << c.what;
    for (uint8_t k = 1; k < 5; ++k) EXPECT_EQ(k, rows.store[k][0]) << c.what;
    Bytes back = r.filtered;
    Bytes priorCopy = prior;
    UnPredict_PNG_row(static_cast<uint32_t>(back.size()), 8, back.data(), priorCopy.data(), r.type);
    EXPECT_EQ(raw, back) << c.what;
  }
}

// --- the choice among filters, against a plain model of the rule -----------------------

uint8_t ModelPredict(int type, int a, int b, int c) {
  switch (type) {
    case 1:
      return static_cast<uint8_t>(a);
    case 2:
      return static_cast<uint8_t>(b);
    case 3:
      return static_cast<uint8_t>((a + b) >> 1);
    case 4: {
      // The arithmetic is done in int, so p may be negative or above 255. The comparisons settle
      // ties in the order a, b, c.
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
    }
    default:
      return 0;
  }
}

Bytes ModelFilter(int type, const Bytes& raw, const Bytes& prior, size_t bpp) {
  Bytes out(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // To the left of the first pixel both a and c count as 0. Neighbours come from the raw rows,
    // which a decoder will have restored by the time it needs them.
    const int a = i >= bpp ? raw[i - bpp] : 0, c = i >= bpp ? prior[i - bpp] : 0;
    // The difference wraps modulo 256: 1 under a 9 gives 248.
    out[i] = static_cast<uint8_t>(raw[i] - ModelPredict(type, a, prior[i], c));
  }
  return out;
}

uint32_t ModelSum(const Bytes& v) {
  uint32_t s = 0;
  // Bytes count by their distance from zero as signed values, so 248 adds 8 and 128 adds 128.
  for (uint8_t x : v) s += x < 128 ? x : 256 - x;
  return s;
}

// The type the rule picks: the smallest sum, earlier filters keeping ties; a lone filter
// bit is taken as it is.
int ModelChoice(uint8_t mask, const Bytes& raw, const Bytes& prior, size_t bpp) {
  // The index is the filter type itself.
  static const uint8_t kBits[5] = {kPngMaskNone, kPngMaskSub, kPngMaskUp, kPngMaskAverage,
                                   kPngMaskPaeth};
  for (int t = 1; t < 5; ++t)
    if (mask == kBits[t]) return t;
  int best = 0;
  // Larger than any sum of these short rows, so when None is not in the mask the first allowed
  // filter always replaces it. With no filter bits at all, type 0 remains.
  uint32_t bestSum = 0x7FFFFFFF;
  if ((mask & kPngMaskNone) && mask != kPngMaskNone) bestSum = ModelSum(raw);
  for (int t = 1; t < 5; ++t) {
    if (!(mask & kBits[t])) continue;
    const uint32_t sum = ModelSum(ModelFilter(t, raw, prior, bpp));
    // Strictly smaller, so an earlier filter keeps a tie.
    if (sum < bestSum) {
      bestSum = sum;
      best = t;
    }
  }
  return best;
}

TEST(PngPredictors, RoundTripAndChoiceOnRandomRows) {
  std::mt19937 rng(99);
  for (int bitsPerPixel = 1; bitsPerPixel <= 64; ++bitsPerPixel) {
    // The distance to the left pixel in whole bytes, at least 1: 1 to 8 bits give 1, 9 bits give 2
    // and 64 bits give 8.
    const size_t bpp = (bitsPerPixel + 7) / 8;
    const size_t rowBytes = bpp + rng() % 40;
    // Steps through 0, 1, 8, 9, 16, 17 and so on: every combination of the upper five bits, once
    // with the low three bits clear and once with the lowest set, which must not affect the
    // choice.
    for (int mask = 0; mask < 256; mask += (mask & 0x07) == 0 ? 1 : 7) {
      // New work rows for each mask, so its first row again has zeros above it, in step with the
      // local prior.
      PredictRows rows(rowBytes);
      Bytes prior(rowBytes, 0);
      for (int y = 0; y < 4; ++y) {
        Bytes raw(rowBytes);
        // Smooth rows now and then, so every filter gets to win.
        const bool smooth = rng() % 2;
        for (size_t i = 0; i < rowBytes; ++i)
          raw[i] = static_cast<uint8_t>(smooth ? prior[i] + i * 3 + rng() % 4 : rng());
        const PredictResult r =
            PredictOne(rows, raw, static_cast<uint8_t>(bitsPerPixel), static_cast<uint8_t>(mask));
        const std::string where = "bits " + std::to_string(bitsPerPixel) + " mask " +
                                  std::to_string(mask) + " row " + std::to_string(y);
        ASSERT_EQ(ModelChoice(static_cast<uint8_t>(mask), raw, prior, bpp), r.type) << where;
        ASSERT_EQ(r.type ? ModelFilter(r.type, raw, prior, bpp) : raw, r.filtered) << where;
        Bytes back = r.filtered;
        UnPredict_PNG_row(static_cast<uint32_t>(rowBytes), static_cast<uint8_t>(bitsPerPixel),
                          back.data(), prior.data(), r.type);
        ASSERT_EQ(raw, back) << where;
        // Must follow the undo, which still needs the old row above. The work rows already took
        // over raw inside Predict_PNG_row, so both sides agree for the next row.
        prior = raw;
      }
    }
  }
}

}  // namespace
