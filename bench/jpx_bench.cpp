// J2K_Decode beside OpenJPEG called directly on the same files: photo-like images coded by
// our encoder (lossy colour, lossless grey), and the public files (a 4:2:0 sYCC JP2 and a
// lossless RGB JP2) where present. OpenJPEG decodes from memory into its image; ours also
// writes the rows. Prints our throughput over OpenJPEG's.
#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_streams.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  std::string name;
  Bytes file;
  // Width * height * components at 8 bits a sample. It is given to our output stream as its size
  // and is the byte count for both decoders.
  size_t decodedSize;
};

// Smooth shading, edges and a little noise, as B, G, R or grey bytes.
Bytes Photo(uint32_t w, uint32_t h, uint32_t comps) {
  Bytes p(size_t{w} * h * comps);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < comps; ++c) {
        seed = seed * 1103515245 + 12345;
        // Each component has its own horizontal frequency, from 0.01 for the first to 0.018 for
        // the third, so the colour planes differ.
        double v = 128 + 90 * std::sin(x * (0.01 + 0.004 * c)) * std::cos(y * 0.013);
        // Inverts one tile of 64x48 pixels in five, along diagonals, which makes hard edges: a 218
        // becomes 37.
        if ((x / 64 + y / 48) % 5 == 0) v = 255 - v;
        v += static_cast<int>((seed >> 16) % 9) - 4;
        // The shading stays within 37 to 218 and the noise adds at most 4 either way, so the clamp
        // is only a guard should those numbers change.
        p[(size_t{y} * w + x) * comps + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return p;
}

Bytes Encode(uint32_t w, uint32_t h, unsigned char comps, unsigned char quality) {
  const Bytes raw = Photo(w, h, comps);
  pdfcodecs_bench::Streams s(raw, raw.size());
  // A failed encode gives an empty file, and main then registers nothing for that case.
  if (pdfcodecs::J2K_Encode(&s.out, &s.in, w, h, comps, quality) != pdfcodecs::kDone) return {};
  return Bytes(s.out.GetDataPtr(), s.out.GetDataPtr() + s.out.GetSize());
}

Bytes TestFile(const std::string& name) {
  std::ifstream f(std::string(PDFC_TESTDATA_DIR) + "/jpx/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"photo_rgb_1024x768_q10", Encode(1024, 768, 3, 10), 1024 * 768 * 3},
      {"photo_grey_1024x1024_lossless", Encode(1024, 1024, 1, 100), 1024 * 1024},
  };
  // The decoded sizes of the public files are written by hand and must match the pictures; a wrong
  // one would distort the throughput of both sides.
  const Bytes ycc = TestFile("cf-file3.jp2");
  if (!ycc.empty()) cases.push_back({"cf-file3_ycc420_640x480", ycc, 640 * 480 * 3});
  const Bytes rgb = TestFile("ser-kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2");
  if (!rgb.empty()) cases.push_back({"kakadu_rgb_119x101", rgb, 119 * 101 * 3});
  return cases;
}

void DecodeOurs(benchmark::State& state, const Case* c) {
  pdfcodecs_bench::Streams s(c->file, c->decodedSize);
  uint32_t w, h;
  unsigned char comps;
  for (auto _ : state) {
    // The streams are built once and reused, so each run has to start by rewinding them.
    s.Rewind();
    if (pdfcodecs::J2K_Decode(&s.out, &s.in, &w, &h, &comps, 0) != pdfcodecs::kDone)
      state.SkipWithError("J2K_Decode failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->decodedSize));
}

struct Memory {
  const Bytes* data;
  size_t at;
};

// Reads what is left when asked for more: at 900 of 1000 bytes, a request for 400 gives 100. The
// next call returns -1, which is how OpenJPEG learns of the end; 0 would not tell it.
OPJ_SIZE_T ReadMemory(void* buf, OPJ_SIZE_T n, void* user) {
  Memory* m = static_cast<Memory*>(user);
  if (m->at >= m->data->size()) return static_cast<OPJ_SIZE_T>(-1);
  if (n > m->data->size() - m->at) n = m->data->size() - m->at;
  std::memcpy(buf, m->data->data() + m->at, n);
  m->at += n;
  return n;
}
// A negative `n` moves back, as the unsigned addition wraps round. The position may pass the end;
// ReadMemory then reports the end of the data.
OPJ_OFF_T SkipMemory(OPJ_OFF_T n, void* user) {
  static_cast<Memory*>(user)->at += static_cast<size_t>(n);
  return n;
}
OPJ_BOOL SeekMemory(OPJ_OFF_T to, void* user) {
  static_cast<Memory*>(user)->at = static_cast<size_t>(to);
  return OPJ_TRUE;
}

bool DecodeWithOpenJpeg(const Bytes& file) {
  Memory m{&file, 0};
  opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // No free function is given because `m` lives on this stack frame; it must outlast the stream,
  // which is destroyed below.
  opj_stream_set_user_data(s, &m, nullptr);
  opj_stream_set_user_data_length(s, file.size());
  opj_stream_set_read_function(s, ReadMemory);
  opj_stream_set_skip_function(s, SkipMemory);
  opj_stream_set_seek_function(s, SeekMemory);
  // A JP2 file opens with a four-byte box length and then the type "jP", so byte 4 is 'j'. A bare
  // codestream has the high byte of a segment length there: 0 for three components, whose length
  // is 47.
  const bool jp2 = file.size() > 4 && file[4] == 'j';
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  opj_image_t* image = nullptr;
  // The calls must run in this order, and the first failure skips the rest. Cleanup follows either
  // way; `image` may still be null then, which opj_image_destroy accepts.
  const bool ok = opj_setup_decoder(codec, &p) && opj_read_header(s, codec, &image) &&
                  opj_decode(codec, s, image) && opj_end_decompress(codec, s);
  opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(s);
  return ok;
}

void DecodeOpenJpeg(benchmark::State& state, const Case* c) {
  // Creating and destroying the codec, stream and image is part of each timed run.
  for (auto _ : state)
    if (!DecodeWithOpenJpeg(c->file)) state.SkipWithError("OpenJPEG failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->decodedSize));
}

}  // namespace

int main(int argc, char** argv) {
  // Static, because the registered benchmarks hold pointers to its elements until RunWithRatios
  // has run them.
  static const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    if (c.file.empty()) continue;
    const std::string base = "decode/" + c.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), DecodeOurs, &c);
    benchmark::RegisterBenchmark((base + "/openjpeg").c_str(), DecodeOpenJpeg, &c);
  }
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"openjpeg"});
}
