// DJFIFDecoder beside libjpeg-turbo on the same files: photo-like pictures of 2 and 6
// megapixels made at start (a deterministic synthetic scene coded by cjpeg at quality 85:
// baseline 4:2:0, baseline 4:4:4, progressive 4:2:0). Both decode the whole file to component
// samples without colour conversion: ours to its pixel rectangle, libjpeg-turbo through
// jpeg_read_raw_data to its component planes.
//
// libjpeg-turbo reads JSIMD_FORCENONE once per process, so the binary runs itself a second
// time with it set: the first run prints the ratios against libjpeg-turbo with its SIMD
// ("ljt_simd"), the second without ("ljt_nosimd").
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <setjmp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfcodecs/jfif.h"
#include "pdfcodecs/results.h"
#include "ratio_reporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kNoSimdVariable = "JSIMD_FORCENONE";

// True only in the child run. It picks the peer's name and also stops the child from starting a
// child of its own.
bool PeerWithoutSimd() {
  const char* v = std::getenv(kNoSimdVariable);
  return v && v[0] == '1';
}

const char* PeerName() {
  return PeerWithoutSimd() ? "ljt_nosimd" : "ljt_simd";
}

std::string TempDir() {
  static const std::string dir = [] {
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // files go straight into /tmp, which RemoveTempDir then leaves alone.
    char pattern[] = "/tmp/pdfc-jfif-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

// A scene with what makes photos cost: smooth shading, textured areas, sharp edges and
// sensor-like noise, the same bytes on every run.
std::string WriteScene(uint32_t width, uint32_t height) {
  const std::string path =
      TempDir() + "/scene-" + std::to_string(width) + "x" + std::to_string(height) + ".ppm";
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << width << " " << height << "\n255\n";
  std::vector<uint8_t> row(size_t{width} * 3);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      double rgb[3] = {0.55 + 0.35 * std::sin(3.1 * u + 1.3 * v),
                       0.45 + 0.30 * std::cos(2.3 * v - 0.7 * u),
                       0.40 + 0.25 * std::sin(5 * u * v)};
      // Foliage-like texture in the lower half, a striped awning, a dark disc.
      if (v > 0.55) {
        const double t =
            std::sin(x * 0.37 + std::sin(y * 0.21) * 3) * std::cos(y * 0.29 + x * 0.05);
        rgb[0] *= 0.5 + 0.2 * t;
        rgb[1] *= 0.9 + 0.3 * t;
        rgb[2] *= 0.4 + 0.1 * t;
      }
      // Stripes are 40 pixels wide with gaps as wide: x from 0 to 39 is painted, 40 to 79 keeps
      // the shading.
      if (v > 0.15 && v < 0.3 && (x / 40) % 2 == 0) {
        rgb[0] = 0.85;
        rgb[1] = 0.2;
        rgb[2] = 0.15;
      }
      // The radius is 0.1 in units of the picture's sides, so at 3000x2000 the shape reaches 300
      // pixels sideways and 200 up and down from (2100, 800).
      const double dx = u - 0.7, dy = v - 0.4;
      if (dx * dx + dy * dy < 0.01) {
        for (double& c : rgb) c *= 0.3;
      }
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23 because the low bits of such a generator repeat quickly. The byte
        // maps to -0.03 to 0.03, or about 7.65 levels either way.
        const double noise = (double((seed >> 16) & 0xFF) - 127.5) / 255.0 * 0.06;
        const double s = (rgb[c] + noise) * 255.0;
        // Clamped first, since converting a double outside the range of uint8_t is undefined.
        row[size_t{x} * 3 + c] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
      }
    }
    f.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  // The stream closes and flushes on leaving the function, so cjpeg finds the whole file when the
  // caller runs it.
  return path;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Bytes MakeJpeg(const std::string& ppm, const std::string& name, const std::string& options) {
  const std::string out = TempDir() + "/" + name + ".jpg";
  const std::string command = "cjpeg -quality 85 " + options + " -outfile " + out + " " + ppm;
  // Needs cjpeg on the path. A failure gives an empty file, which the benchmarks report as an
  // error instead of timing.
  if (std::system(command.c_str()) != 0) return {};
  return ReadFile(out);
}

struct Case {
  std::string name;
  Bytes file;
  uint32_t width = 0, height = 0, components = 0;
};

// The whole file into a pixel rectangle; false on any failure.
bool DecodeOurs(const Case& c, Bytes& pixels) {
  pdfcodecs::DJFIFDecoder d;
  d.SetFlags(0x0F, pdfcodecs::DJFIFDecoder::kDecodeToOutput);
  d.SetInputBuffer(const_cast<uint8_t*>(c.file.data()), static_cast<uint32_t>(c.file.size()),
                   0xFFFFFFFF);
  for (;;) {
    const int32_t r = d.ProcessDecode();
    if (r == pdfcodecs::kImageComplete) return true;
    if (r != pdfcodecs::kNeedOutput || d.WidthImage() != c.width) return false;
    const uint32_t stride = c.width * c.components;
    d.SetOutputBuffer(pixels.data(), stride, 0, 0, c.width, c.height);
  }
}

// `mgr` has to stay the first member: OnPeerError casts libjpeg's pointer to it back to the whole
// struct to reach `jump`.
struct PeerError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp in DecodePeer,
// which then returns false.
void OnPeerError(j_common_ptr info) {
  longjmp(reinterpret_cast<PeerError*>(info->err)->jump, 1);
}

// libjpeg-turbo: the whole file to its component planes through jpeg_read_raw_data.
struct PeerPlanes {
  std::vector<Bytes> planes;
  std::vector<uint32_t> strides;
};

bool DecodePeer(const Case& c, PeerPlanes& out) {
  jpeg_decompress_struct info;
  PeerError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnPeerError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, c.file.data(), c.file.size());
  jpeg_read_header(&info, TRUE);
  // Set between jpeg_read_header, which fills in the defaults, and jpeg_start_decompress, which
  // acts on them. Raw output skips both upsampling and colour conversion.
  info.raw_data_out = TRUE;
  info.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&info);
  const int n = info.num_components;
  // One call yields a whole row of MCUs, the least jpeg_read_raw_data accepts: 16 luma rows for
  // 4:2:0, 8 for 4:4:4.
  const int rowsPerCall = info.max_v_samp_factor * DCTSIZE;
  out.planes.resize(n);
  out.strides.resize(n);
  std::vector<std::vector<JSAMPROW>> rows(n);
  JSAMPARRAY arrays[MAX_COMPONENTS];
  for (int i = 0; i < n; ++i) {
    const jpeg_component_info& ci = info.comp_info[i];
    // Rows are padded to whole blocks: 4:2:0 chroma of a 3000-pixel picture is 188 blocks wide,
    // hence 1504 bytes rather than 1500.
    out.strides[i] = ci.width_in_blocks * DCTSIZE;
    // The extra MCU row gives the last call room. At 1080 rows of 4:2:0, luma has 135 blocks or
    // 1080 rows, but the 68th call is given rows up to 1087.
    const size_t planeRows = size_t{ci.height_in_blocks} * DCTSIZE + ci.v_samp_factor * DCTSIZE;
    if (out.planes[i].size() < planeRows * out.strides[i])
      out.planes[i].resize(planeRows * out.strides[i]);
    rows[i].resize(ci.v_samp_factor * DCTSIZE);
    arrays[i] = rows[i].data();
  }
  while (info.output_scanline < info.output_height) {
    // Scanlines count full-size rows, so each component scales by its own height: at scanline 32
    // of 4:2:0, luma goes on at row 32 and chroma at row 16.
    const uint32_t mcuRow = info.output_scanline / rowsPerCall;
    for (int i = 0; i < n; ++i) {
      const uint32_t h = info.comp_info[i].v_samp_factor * DCTSIZE;
      for (uint32_t r = 0; r < h; ++r)
        rows[i][r] = out.planes[i].data() + (size_t{mcuRow} * h + r) * out.strides[i];
    }
    // After an early stop jpeg_finish_decompress finds rows missing and raises an error, so the
    // function still returns false.
    if (jpeg_read_raw_data(&info, arrays, rowsPerCall) == 0) break;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::vector<Case>& Cases() {
  static std::vector<Case> cases = [] {
    std::vector<Case> v;
    const std::string big = WriteScene(3000, 2000), small = WriteScene(1920, 1080);
    v.push_back({"6mp/420", MakeJpeg(big, "420", "-sample 2x2,1x1,1x1")});
    v.push_back({"6mp/444", MakeJpeg(big, "444", "-sample 1x1,1x1,1x1")});
    v.push_back({"6mp/progressive420", MakeJpeg(big, "p420", "-progressive -sample 2x2,1x1,1x1")});
    v.push_back({"2mp/420", MakeJpeg(small, "420s", "-sample 2x2,1x1,1x1")});
    for (Case& c : v) {
      // The size comes from the first character of the name: '6' means 3000x2000, anything else
      // 1920x1080. A new case must fit this and the scene it was made from.
      c.width = c.name[0] == '6' ? 3000 : 1920;
      c.height = c.name[0] == '6' ? 2000 : 1080;
      c.components = 3;
    }
    return v;
  }();
  return cases;
}

void BenchOurs(benchmark::State& state, const Case* c) {
  Bytes pixels(size_t{c->width} * c->height * c->components);
  // This untimed decode checks the case and touches the buffers once; results inside the timed
  // loop are not checked.
  if (c->file.empty() || !DecodeOurs(*c, pixels)) {
    state.SkipWithError("DJFIFDecoder failed (or cjpeg did not run)");
    return;
  }
  for (auto _ : state) {
    DecodeOurs(*c, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c->width * c->height));
}

void BenchPeer(benchmark::State& state, const Case* c) {
  PeerPlanes planes;
  if (c->file.empty() || !DecodePeer(*c, planes)) {
    state.SkipWithError("libjpeg-turbo failed (or cjpeg did not run)");
    return;
  }
  for (auto _ : state) {
    DecodePeer(*c, planes);
    benchmark::DoNotOptimize(planes.planes[0].data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c->width * c->height));
}

// The same benchmarks again in a child whose libjpeg-turbo runs without SIMD.
int RunWithoutPeerSimd(char** argv) {
  // Puts the first run's output ahead of the child's when stdout is a pipe or a file.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    // Set before execv so that the variable is there when the new process first uses
    // libjpeg-turbo.
    setenv(kNoSimdVariable, "1", 1);
    execv("/proc/self/exe", argv);
    // Reached only if execv failed; _exit leaves without running the parent's exit handlers in the
    // copy.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void RemoveTempDir() {
  const std::string command = "rm -rf " + TempDir();
  if (TempDir() != "/tmp") std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // RunWithRatios is given argv itself, so the child gets this copy of the original. The one extra
  // element is the closing null pointer that execv needs.
  std::vector<char*> args(argv, argv + argc + 1);
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark(("jfif/" + c.name + "/ours").c_str(), BenchOurs, &c);
    benchmark::RegisterBenchmark(("jfif/" + c.name + "/" + PeerName()).c_str(), BenchPeer, &c);
  }
  std::printf("libjpeg-turbo %s SIMD\n", PeerWithoutSimd() ? "without" : "with");
  int result = pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {PeerName()});
  // The JPEGs are in memory by now, and the child makes a directory of its own.
  RemoveTempDir();
  if (result == 0 && !PeerWithoutSimd()) result = RunWithoutPeerSimd(args.data());
  return result;
}
