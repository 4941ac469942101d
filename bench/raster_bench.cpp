// Bitmap decoding: BMPDecodeEx from a memory stream into a 32-bit frame buffer beside
// stb_image decoding the same file from memory to 4-channel pixels, at 24, 8 (palette),
// 16 (5-6-5 fields) and 32 bits; run-length data, which stb_image does not read, beside
// BMPDecode. Both sides allocate their output each time. Prints our speed over the peer's.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/sample_data.h"
#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr uint32_t kFlags = kBmpAlphaMask | kBmpExpand;
// Red, green and blue masks, in the order in which they are written to the file and passed to
// BMPDecodeEx.
constexpr uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};

// Low byte first, as BMP stores integers; bits above 16 are dropped. Through Put32, 0x12345678
// becomes 78 56 34 12.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

struct Sample {
  std::string name;
  uint32_t bpp;
  uint32_t compression;
  Bytes file;
  // BMPDecodeEx and BMPDecode are given the geometry as arguments and start at this offset, while
  // stb_image parses the file from its first byte.
  size_t pixelOffset;
  RGBQUAD palette[256];
};

// A file with BITMAPINFOHEADER, masks after it for bit fields, and a grey palette.
void WriteFile(Sample* s, const Bytes& pixels) {
  const bool indexed = s->bpp <= 8;
  // Three 4-byte masks take 12 bytes and 256 palette entries of 4 bytes take 1024, so pixels start
  // at 66 for bit fields, 1078 for 8-bit images and 54 otherwise.
  const uint32_t extra = s->compression == kBmpBitFields ? 12 : indexed ? 1024 : 0;
  s->pixelOffset = 14 + 40 + extra;
  Bytes& f = s->file;
  f = {'B', 'M'};
  Put32(&f, static_cast<uint32_t>(s->pixelOffset + pixels.size()));
  Put32(&f, 0);
  Put32(&f, static_cast<uint32_t>(s->pixelOffset));
  // The height is written as a positive number, which in BMP means rows stored bottom first, the
  // order StoredRows produces.
  for (uint32_t v : {40u, kWidth, kHeight}) Put32(&f, v);
  Put16(&f, 1);
  Put16(&f, s->bpp);
  for (uint32_t v : {s->compression, static_cast<uint32_t>(pixels.size()), 2835u, 2835u,
                     indexed ? 256u : 0u, 0u})
    Put32(&f, v);
  if (s->compression == kBmpBitFields)
    for (uint32_t m : k565) Put32(&f, m);
  // With `indexed` in the condition the loop does nothing for deeper images, whose palette stays
  // zeroed.
  for (uint32_t i = 0; indexed && i < 256; ++i) {
    // Entry 100 holds 100, 155, 50 and 0. The same values go into the file and to BMPDecodeEx, so
    // both decoders map an index to the same colour.
    s->palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                     static_cast<uint8_t>(i / 2), 0};
    const uint8_t entry[4] = {s->palette[i].rgbBlue, s->palette[i].rgbGreen, s->palette[i].rgbRed,
                              0};
    f.insert(f.end(), entry, entry + 4);
  }
  f.insert(f.end(), pixels.begin(), pixels.end());
}

// Rows bottom first, each padded to 4 bytes, from top-first photo-like RGB.
Bytes StoredRows(const Bytes& rgb, uint32_t bpp) {
  // Rounds the row's bits up to whole 32-bit words: 1024 pixels at 24 bits are 24,576 bits, 768
  // words, 3072 bytes. At this width none of the depths used needs padding.
  const size_t stride = (size_t{kWidth} * bpp + 31) / 32 * 4;
  Bytes out(stride * kHeight, 0);
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = out.data() + (kHeight - 1 - y) * stride;
    const uint8_t* from = rgb.data() + size_t{y} * kWidth * 3;
    for (uint32_t x = 0; x < kWidth; ++x, from += 3) {
      const uint8_t r = from[0], g = from[1], b = from[2];
      switch (bpp) {
        case 8:
          // The weights add up to 4, so the result stays within 0 to 255 and is a valid palette
          // index.
          row[x] = static_cast<uint8_t>((r + 2 * g + b) / 4);
          break;
        case 16: {
          // Keeps the top 5, 6 and 5 bits, matching k565. For r 255, g 128, b 0 this gives 0xF800
          // | 0x0400 = 0xFC00, stored as 00 FC.
          const uint32_t v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        default: {
          uint8_t* p = row + x * (bpp / 8);
          p[0] = b, p[1] = g, p[2] = r;
          if (bpp == 32) p[3] = 255;
        }
      }
    }
  }
  return out;
}

// Flat bands of 8-bit indices as run-length data: runs of 5 to 60 pixels.
Bytes RunLengthRows() {
  Bytes out;
  // A fixed seed gives the same runs each time, so results of separate executions can be compared.
  uint32_t s = 7;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth;) {
      s = s * 1103515245 + 12345;
      // Takes the higher bits, since the low bits of this kind of generator repeat after short
      // periods. The remainder is 0 to 55, which gives 5 to 60.
      uint32_t n = 5 + (s >> 16) % 56;
      // Ends the last run exactly at the row's edge, so it can be shorter than 5. It stays at
      // least 1, because a count of 0 would start an escape code.
      if (n > kWidth - x) n = kWidth - x;
      out.push_back(static_cast<uint8_t>(n));
      // At most (1023 + 767) / 16 = 111, so the index fits in a byte.
      out.push_back(static_cast<uint8_t>((x + y) / 16));
      x += n;
    }
    // The pair 0, 0 ends a row; the pair 0, 1 after the last row ends the bitmap.
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    const Bytes rgb = pdfcodecs_test::ImageLikeData(kWidth, kHeight, 3, 1);
    // The size must match the number of entries in `kinds`, which the loop below indexes with the
    // same `i`.
    std::vector<Sample> v(5);
    const struct {
      const char* name;
      uint32_t bpp, compression;
    } kinds[] = {{"rgb24", 24, kBmpRgb},
                 {"palette8", 8, kBmpRgb},
                 {"fields16", 16, kBmpBitFields},
                 {"rgb32", 32, kBmpRgb},
                 {"rle8", 8, kBmpRle8}};
    for (size_t i = 0; i < v.size(); ++i) {
      v[i].name = kinds[i].name;
      v[i].bpp = kinds[i].bpp;
      v[i].compression = kinds[i].compression;
      // WriteFile reads the depth and compression from the sample, so both are set before this
      // call.
      WriteFile(&v[i], v[i].compression == kBmpRle8 ? RunLengthRows() : StoredRows(rgb, v[i].bpp));
    }
    return v;
  }();
  return samples;
}

void Ours(benchmark::State& state, Sample* s) {
  DSizedMemoryBlock in;
  in.Create(0, 0);
  in.Write(s->file.data(), static_cast<int32_t>(s->file.size()));
  const int32_t stride = static_cast<int32_t>((size_t{kWidth} * s->bpp + 31) / 32 * 4);
  DCallback progress;
  for (auto _ : state) {
    DFrameBuffer frame;
    frame.Create(kWidth, kHeight, 32);
    // Decoding moves the stream's position, so each pass has to return to the first pixel byte.
    in.Seek(kSeekSet, static_cast<int64_t>(s->pixelOffset));
    const int32_t r =
        BMPDecodeEx(s->bpp, kWidth, kHeight, &in, stride, &frame, s->compression,
                    s->compression == kBmpBitFields ? k565 : nullptr, progress, kFlags, s->palette);
    if (r != 0) state.SkipWithError("BMPDecodeEx failed");
    benchmark::DoNotOptimize(frame.pixels);
  }
  // Counts 4 output bytes per pixel whatever the stored depth, 3,145,728 per pass, so the rates of
  // all cases are comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void Stb(benchmark::State& state, Sample* s) {
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(s->file.data(), static_cast<int>(s->file.size()), &w, &h, &n, 4);
    if (!pixels) state.SkipWithError(stbi_failure_reason());
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void Memory(benchmark::State& state, Sample* s) {
  const uint8_t* data = s->file.data() + s->pixelOffset;
  const size_t size = s->file.size() - s->pixelOffset;
  for (auto _ : state) {
    std::vector<uint8_t> out(BMPOutputRowBytes(s->bpp, kWidth) * kHeight);
    // The data pointer is passed twice, as the place to start decoding and as the beginning of the
    // readable area whose length is `size`. The row stride is 0, as run-length rows have no fixed
    // length.
    const int32_t r = BMPDecode(s->bpp, kWidth, kHeight, data, 0, out.data(), s->compression,
                                nullptr, data, size);
    if (r != 0) state.SkipWithError("BMPDecode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

}  // namespace

int main(int argc, char** argv) {
  for (Sample& s : Samples()) {
    benchmark::RegisterBenchmark(("bmp/" + s.name + "/ours").c_str(), Ours, &s);
    if (s.compression == kBmpRle8)
      benchmark::RegisterBenchmark(("bmp/" + s.name + "/memory").c_str(), Memory, &s);
    else
      benchmark::RegisterBenchmark(("bmp/" + s.name + "/stb").c_str(), Stb, &s);
  }
  benchmark::Initialize(&argc, argv);
  // Each case has just one of the two peers; PrintRatios skips the name it finds no run for.
  pdfcodecs_bench::RatioReporter reporter("ours", {"stb", "memory"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
