// The DCT filters beside libjpeg-turbo called directly on the same data: decoding
// (DCDDecode to R, G, B; DCT_DecodeImage to B, G, R) of baseline 4:2:0, 4:4:4, grey and
// progressive streams, and DCT_Encode beside jpeg_write_scanlines. libjpeg reads from and
// writes to memory, row by row into a whole-image buffer, as a program of its own would.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_streams.h"
#include "jpeg/libjpeg_peer.h"
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;

// Makes four synthetic pictures, compresses each with libjpeg and then times our filters and
// libjpeg on the same pixels and streams. Images() builds the set once; the registered benchmarks
// keep pointers into its static vector, so that vector must not be resized afterwards. The flags
// and quality of an entry steer PeerEncode when its stream is made, and main uses the flags again
// to choose the encoding cases. Throughput is counted in raw pixel bytes for decoding and encoding
// alike.
struct Image {
  const char* name;
  uint32_t width, height, components;
  int quality;
  bool progressive, subsample;
  Bytes pixels;
  Bytes jpeg;
};

// Smooth gradients with edges and noise, like a photograph's content.
Bytes Photo(uint32_t width, uint32_t height, uint32_t components) {
  Bytes p(size_t{width} * height * components);
  uint32_t seed = 12345;
  size_t i = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < components; ++c) {
        // A linear congruential step that relies on unsigned wraparound. The fixed seed gives the
        // same picture each time.
        seed = seed * 1103515245 + 12345;
        // The slopes differ per component, and the wrap at 256 makes sharp edges. At x = 30, y =
        // 10, component 0 gets 20 + 15 = 35 and component 1 gets 30 + 10 = 40.
        int v = static_cast<int>((x * (2 + c) / 3 + y * (3 - c % 2) / 2) % 256);
        // Inverts one in five of the 37 x 23 tiles, along diagonals; in such a tile 35 becomes
        // 220.
        if (((x / 37) + (y / 23)) % 5 == 0) v = 255 - v;
        // Noise from -10 to 10, taken from the upper bits because the low bits of such a generator
        // repeat quickly. The sum can reach -10 or 265, hence the clamp before the cast.
        v += static_cast<int>((seed >> 16) % 21) - 10;
        p[i++] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return p;
}

using libjpeg_peer::ErrorExit;
using libjpeg_peer::OnError;

// libjpeg's own encoder; the stream's size, 0 on failure. `out` must be large enough.
size_t PeerEncode(const Image& image, Bytes& out, bool progressive, bool subsample) {
  jpeg_compress_struct info;
  ErrorExit err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  // libjpeg's error_exit must not return to the library, so a fatal error comes back here with a
  // nonzero value and the half-built compressor is released.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return 0;
  }
  jpeg_create_compress(&info);
  unsigned char* buffer = out.data();
  // Goes in as the buffer's capacity and comes out as the stream's length once
  // jpeg_finish_compress has run.
  pdfcodecs::JpegMemSize size = out.size();
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = static_cast<int>(image.components);
  info.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, image.quality, TRUE);
  // jpeg_set_defaults gives RGB input 2 x 2 luma sampling, that is 4:2:0. Factors of 1 for the
  // three components make it 4:4:4, and they must be set after the defaults, which would overwrite
  // them, and before compression starts.
  if (!subsample && image.components == 3)
    for (int c = 0; c < 3; ++c)
      info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t{image.width} * image.components;
  // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and picks the
  // next row.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // When the given buffer is too small, jpeg_mem_dest's manager moves to one of its own and
  // changes `buffer`. The stream is then not in `out`, so this counts as a failure.
  return buffer == out.data() ? size : 0;
}

bool PeerDecode(const Image& image, Bytes& out) {
  uint32_t components = 0;
  const J_COLOR_SPACE space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  return libjpeg_peer::DecodeRows(image.jpeg.data(), image.jpeg.size(), space, &out, &components);
}

std::vector<Image>& Images() {
  static std::vector<Image> images = [] {
    std::vector<Image> v = {
        {"rgb420_2048x1536", 2048, 1536, 3, 85, false, true, {}, {}},
        {"rgb444_1024x768", 1024, 768, 3, 92, false, false, {}, {}},
        {"grey_2048x1536", 2048, 1536, 1, 85, false, true, {}, {}},
        {"progressive_1024x768", 1024, 768, 3, 85, true, true, {}, {}},
    };
    for (Image& image : v) {
      image.pixels = Photo(image.width, image.height, image.components);
      // Raw size plus 64 KiB leaves room for headers and tables. The next line encodes into this
      // space and then cuts it to the stream's length; a failure returns 0 and leaves the stream
      // empty.
      image.jpeg.assign(image.pixels.size() + 65536, 0);
      image.jpeg.resize(PeerEncode(image, image.jpeg, image.progressive, image.subsample));
    }
    return v;
  }();
  return images;
}

void DecodeOurs(benchmark::State& state, const Image* image, bool bgr) {
  pdfcodecs_bench::Streams streams(image->jpeg, image->pixels.size());
  for (auto _ : state) {
    streams.Rewind();
    if (bgr) {
      if (DCT_DecodeImage(&streams.out, &streams.in, 0,
                          image->components == 1 ? kJcsGrayscale : kJcsRGB) != kDone)
        state.SkipWithError("DCT_DecodeImage failed");
    } else {
      // DCDDecode gets no start offset, so the input is put back by hand; otherwise the next run
      // would begin where the last one stopped. Its success value is 1, not kDone.
      streams.in.Seek(kSeekSet, 0);
      if (DCDDecode(&streams.out, &streams.in, 1) != 1) state.SkipWithError("DCDDecode failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->pixels.size()));
}

void DecodePeer(benchmark::State& state, const Image* image) {
  Bytes out(image->pixels.size());
  for (auto _ : state)
    if (!PeerDecode(*image, out)) state.SkipWithError("libjpeg failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->pixels.size()));
}

void EncodeOurs(benchmark::State& state, const Image* image) {
  pdfcodecs_bench::Streams streams(image->pixels, image->jpeg.size() + 65536);
  for (auto _ : state) {
    streams.Rewind();
    if (DCT_Encode(&streams.out, &streams.in, image->width, image->height,
                   image->components == 1 ? 1 : 0,
                   static_cast<unsigned char>(image->quality)) != kDone)
      state.SkipWithError("DCT_Encode failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->pixels.size()));
}

// Encodes as baseline with subsampling whatever the image's own flags say, so it may only be
// registered for images made that way.
void EncodePeer(benchmark::State& state, const Image* image) {
  Bytes out(image->pixels.size() + 65536);
  for (auto _ : state)
    if (PeerEncode(*image, out, false, true) == 0) state.SkipWithError("libjpeg failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->pixels.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const Image& image : Images()) {
    const std::string base = std::string("decode/") + image.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), DecodeOurs, &image, false);
    benchmark::RegisterBenchmark((base + "/ours_bgr").c_str(), DecodeOurs, &image, true);
    benchmark::RegisterBenchmark((base + "/libjpeg").c_str(), DecodePeer, &image);
    // Leaves rgb420 and grey for encoding, the entries whose settings match those fixed in
    // EncodePeer.
    if (image.progressive || !image.subsample) continue;
    const std::string encode = std::string("encode/") + image.name;
    benchmark::RegisterBenchmark((encode + "/ours").c_str(), EncodeOurs, &image);
    benchmark::RegisterBenchmark((encode + "/libjpeg").c_str(), EncodePeer, &image);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"libjpeg"});
}
