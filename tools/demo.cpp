/*
 * Builds four samples in memory, sends each through the filters that suit it and back, and prints
 * a table line for each round trip. RunDemo walks the filter table and chooses samples by what a
 * filter takes; the row methods of DemoRun turn that into settings and a label, and all end in the
 * Row that takes finished settings. That one times both directions through RunTimed and compares
 * the result with the sample. A failed trip or picture clears a shared flag, which decides the
 * exit status at the end. The output directory has to be prepared before the first picture is
 * written.
 */
#include "demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec_runner.h"
#include "command_line.h"
#include "filter_table.h"
#include "image_output.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSizedMemoryBlock;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kPageWidth = 1728;  // a fax-width page
constexpr int32_t kPageHeight = 1100;
constexpr int32_t kPhotoWidth = 480;
constexpr int32_t kPhotoHeight = 320;
constexpr size_t kByteSamples = 256 * 1024;
// Short jobs are repeated until this much time has passed, so that the clock's resolution does not
// swamp the speed figures.
constexpr double kMinTimedSeconds = 0.02;
constexpr int32_t kDemoPredictor = 15;
// What a lossy codec at its default quality keeps of the photo-like sample, at the least.
constexpr double kMinPsnr = 30;
constexpr int32_t kDemoFaxK[] = {-1, 0, 4};  // Group 4, Group 3 1-D, Group 3 2-D
constexpr int32_t kDemoJbig2Modes[] = {kModeGeneric, kModeBox, kModeSymbol};
// Indexed by the mode's own value, so the order here must follow the kMode constants.
constexpr const char* kJbig2ModeNames[] = {"generic", "box", "symbol"};

// For samples that are not images the geometry stays at its default, so test `image` before using
// it.
struct Sample {
  const char* name;
  Bytes data;
  bool image = false;
  RowGeometry geometry;  // images only
};

// A small xorshift generator: the samples are the same on every run.
class Noise {
 public:
  // The seed must not be zero: a zero state gives zero for ever, since shifts and XORs cannot set
  // a bit from nothing.
  explicit Noise(uint32_t seed) : s_(seed) {}
  // The new state is also the output. From state 1 the three steps give 0x2001, 0x2001 and
  // 0x42021. The shift amounts and their order fix the sequence, so changing them changes the
  // samples.
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }

 private:
  uint32_t s_;
};

RowGeometry GeometryOf(int32_t colors, int32_t bits, int32_t columns) {
  Settings s;
  s.Set(kKeyColors, colors);
  s.Set(kKeyBitsPerComponent, bits);
  s.Set(kKeyColumns, columns);
  RowGeometry g;
  std::string why;
  // The text in `why` is dropped, so callers must pass values that MakeRowGeometry accepts.
  MakeRowGeometry(s, &g, &why);
  return g;
}

// Lines of word-like runs of 5x7 glyphs, doubled, black (0) on white (1).
Sample TextPage() {
  Sample page{"text page", {}, true, GeometryOf(1, 1, kPageWidth)};
  const uint32_t stride = page.geometry.rowBytes;
  // All bits set makes the page white; the glyphs then only clear bits.
  page.data.assign(static_cast<size_t>(stride) * kPageHeight, 0xff);
  Noise noise(7);
  // Bit 7 is the leftmost pixel of a byte: x = 10 clears mask 0x20 in byte 1 of the row. There is
  // no bounds check; the loops below keep x and y inside the margins.
  auto blacken = [&](int32_t x, int32_t y) {
    page.data[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  constexpr int32_t kMargin = 96, kLine = 30, kGlyph = 12, kScale = 2;
  for (int32_t top = kMargin; top + kLine < kPageHeight - kMargin; top += kLine) {
    int32_t x = kMargin;
    while (x < kPageWidth - kMargin - kGlyph) {
      // Words are 2 to 10 glyphs long, but the right margin can cut one short.
      const int32_t word = 2 + static_cast<int32_t>(noise.Next() % 9);
      for (int32_t c = 0; c < word && x < kPageWidth - kMargin - kGlyph; ++c, x += kGlyph) {
        const uint32_t glyph = noise.Next();  // 35 bits of shape, near enough
        // Each set bit becomes a 2 x 2 block: d = 0 to 3 gives the offsets (0,0), (1,0), (0,1) and
        // (1,1). The shift wraps at 32, so the last three cells repeat the first three bits.
        for (int32_t gy = 0; gy < 7; ++gy)
          for (int32_t gx = 0; gx < 5; ++gx)
            if (glyph >> ((gy * 5 + gx) % 32) & 1)
              for (int32_t d = 0; d < kScale * kScale; ++d)
                blacken(x + gx * kScale + d % kScale, top + gy * kScale + d / kScale);
      }
      // One empty glyph cell separates words.
      x += kGlyph;
    }
  }
  return page;
}

// Smooth gradients, a few soft discs and sensor-like noise.
Sample Photo() {
  Sample photo{"photo RGB", {}, true, GeometryOf(3, 8, kPhotoWidth)};
  photo.data.resize(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 3);
  Noise noise(11);
  uint8_t* p = photo.data.data();
  for (int32_t y = 0; y < kPhotoHeight; ++y) {
    for (int32_t x = 0; x < kPhotoWidth; ++x) {
      // The disc is centred on (288, 128) and falls to 1/e of its height about 77 pixels away, the
      // square root of 6000.
      const double dx = x - kPhotoWidth * 0.6, dy = y - kPhotoHeight * 0.4;
      const double disc = std::exp(-(dx * dx + dy * dy) / 6000.0);
      const double base[3] = {90.0 + 120.0 * x / kPhotoWidth + 60 * disc,
                              60.0 + 100.0 * y / kPhotoHeight + 40 * disc,
                              140.0 - 80.0 * x / kPhotoWidth + 30 * std::sin(y / 23.0)};
      for (double v : base) {
        // Whole steps from -4 to 4, drawn separately for each component, so that neighbouring
        // samples rarely match exactly and the lossless filters have some real work to do.
        const double n = static_cast<double>(noise.Next() % 9) - 4.0;
        const double c = v + n;
        *p++ = static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
      }
    }
  }
  return photo;
}

Sample RandomBytes() {
  Sample s{"random", Bytes(kByteSamples), false, {}};
  Noise noise(3);
  for (uint8_t& b : s.data) b = static_cast<uint8_t>(noise.Next() >> 24);
  return s;
}

// Runs of one byte and repeated phrases, as in uncompressed page content.
Sample RepetitiveBytes() {
  Sample s{"repetitive", {}, false, {}};
  static const char kPhrase[] = "0 0 1 rg 72 720 Td (Hello, PDF) Tj ET BT ";
  Noise noise(5);
  // Each turn adds 1 to 200 copies of a letter from A to D and then the phrase without its
  // terminating zero. The last turn may overshoot, so the resize below cuts the data to the exact
  // size.
  while (s.data.size() < kByteSamples) {
    const size_t run = 1 + noise.Next() % 200;
    s.data.insert(s.data.end(), run, static_cast<uint8_t>('A' + noise.Next() % 4));
    s.data.insert(s.data.end(), kPhrase, kPhrase + sizeof kPhrase - 1);
  }
  s.data.resize(kByteSamples);
  return s;
}

// `seconds` is the mean of the runs, while `outcome` and `output` are those of the last one.
struct Timed {
  Outcome outcome;
  Bytes output;
  double seconds = 0;
};

// Runs the job over `input` until enough time has passed to measure; keeps the last output.
Timed RunTimed(const Job& job, const Bytes& input) {
  Timed t;
  int32_t runs = 0;
  const auto begin = std::chrono::steady_clock::now();
  // Every pass starts with new blocks, so no run sees the output of an earlier one. The body runs
  // at least once, which keeps the division below from being by zero, and a failing job is not
  // repeated. Creating and copying the blocks counts in the time.
  do {
    DSizedMemoryBlock in, out;
    in.Create(0, 0);
    if (!input.empty()) in.Write(input.data(), static_cast<int32_t>(input.size()));
    out.Create(0, 0);
    t.outcome = RunJob(job, &out, &in, static_cast<int32_t>(input.size()), 0);
    const uint8_t* p = out.GetDataPtr();
    // A null data pointer gives an empty output instead of a range built on null.
    t.output.assign(p, p + (p ? out.GetSize() : 0));
    ++runs;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  } while (t.seconds < kMinTimedSeconds && !pdfcodecs::Failed(t.outcome.code));
  // Three runs in 0.024 s count as 0.008 s each.
  t.seconds /= runs;
  return t;
}

double MegabytesPerSecond(size_t bytes, double seconds) {
  return seconds > 0 ? bytes / seconds / 1e6 : 0;
}

// Peak signal-to-noise ratio of `b` against `a` in dB, 0 when their sizes differ; 99 for
// equal bytes.
double Psnr(const Bytes& a, const Bytes& b) {
  // Two empty buffers also give 0, so an empty result cannot pass the lossy check.
  if (a.size() != b.size() || a.empty()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    squares += d * d;
  }
  if (squares == 0) return 99;
  // This is 255 squared over the mean squared error, on a log scale. If every byte is off by 1 the
  // mean is 1 and the result is about 48.1 dB; the 30 dB floor allows a mean of about 65.
  return 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

// Judged by the exit status a code maps to, so any code that would not end a command with kExitOk
// fails the round trip.
bool Clean(int32_t code) {
  return ExitStatusFor(code) == kExitOk;
}

// "photo-RGB-FlateDecode-Predictor15.png".
std::string FileName(const char* sample, const std::string& label) {
  std::string name = sample + std::string(label.empty() ? "" : "-") + label + ".png";
  // Slashes would act as path separators, so they are removed before spaces become dashes: "photo
  // RGB" with "FlateDecode /Predictor 15 decoded" gives
  // "photo-RGB-FlateDecode-Predictor-15-decoded.png".
  name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

class DemoRun {
 public:
  explicit DemoRun(const std::string& dir) : dir_(dir) {}

  bool PrepareDir() {
    if (dir_.empty()) return true;
    // An existing name is accepted so that a directory can be reused. Only the last part of the
    // path is created; its parents must exist.
    if (::mkdir(dir_.c_str(), 0777) == 0 || errno == EEXIST) return true;
    PrintResultLine("demo", "cannot create DIR '" + dir_ + "' (" + std::strerror(errno) + ")",
                    pdfcodecs::kErrStreamIO);
    return false;
  }

  void WriteImage(const Sample& s, const Bytes& pixels, const std::string& label) {
    // Without DIR, or for samples that are not images, this does nothing, so callers need not
    // check.
    if (dir_.empty() || !s.image) return;
    const Picture p{s.geometry, pixels.data(), pixels.size()};
    const std::string path = dir_ + "/" + FileName(s.name, label);
    std::string what;
    const int32_t r = WritePngFile(p, path, &what);
    if (pdfcodecs::Failed(r)) {
      PrintResultLine("demo", what, r);
      // The failure is remembered but the run goes on, so one bad file does not hide the other
      // results.
      allOk_ = false;
    }
  }

  // `predictor` may be true only for image samples, as the predictor's parameters come from the
  // sample's geometry.
  void Row(const FilterRow& filter, const Sample& s, bool predictor) {
    Settings settings = FilterSettings(filter);
    std::string label = filter.name;
    if (predictor) {
      settings.Set(kKeyPredictor, kDemoPredictor);
      settings.Set(kKeyColors, s.geometry.colors);
      settings.Set(kKeyBitsPerComponent, s.geometry.bitsPerComponent);
      settings.Set(kKeyColumns, s.geometry.columns);
      label += " /Predictor " + std::to_string(kDemoPredictor);
    }
    Row(filter, s, settings, label);
  }

  // A filter of bilevel pages over the samples that are such pages, in each of its forms
  // (K, mode) where it has several.
  void BilevelRows(const FilterRow& filter, const Sample& s) {
    if (!s.image || s.geometry.bitsPerComponent != 1 || s.geometry.colors != 1) return;
    Settings settings = FilterSettings(filter);
    settings.Set(kKeyColumns, s.geometry.columns);
    if (Takes(filter, kKeyK)) {
      for (const int32_t k : kDemoFaxK) {
        settings.SetDefault(kKeyK, k);
        Row(filter, s, settings, std::string(filter.name) + " /K " + std::to_string(k));
      }
    } else if (Takes(filter, kKeyMode)) {
      for (const int32_t mode : kDemoJbig2Modes) {
        settings.SetDefault(kKeyMode, mode);
        Row(filter, s, settings, std::string(filter.name) + " " + kJbig2ModeNames[mode]);
      }
    } else {
      Row(filter, s, settings, filter.name);
    }
  }

  // A lossy image filter over the photo-like samples, told their geometry.
  void PhotoRows(const FilterRow& filter, const Sample& s) {
    if (!s.image || s.geometry.bitsPerComponent != 8) return;
    Settings settings = FilterSettings(filter);
    settings.Set(kKeyWidth, s.geometry.columns);
    // The sample does not store its height, so it is worked out: 460800 bytes in rows of 1440 make
    // 320.
    settings.Set(kKeyHeight, static_cast<int32_t>(s.data.size() / s.geometry.rowBytes));
    settings.Set(kKeyComponents, s.geometry.colors);
    Row(filter, s, settings, filter.name, true);
  }

  // Lossless rows must give the sample back; lossy ones come within kMinPsnr of it.
  void Row(const FilterRow& filter, const Sample& s, const Settings& settings,
           const std::string& label, bool lossy = false) {
    Job job{&filter, Command::kEncode, settings};
    const Timed enc = RunTimed(job, s.data);
    // The decoder gets the same settings as the encoder, since parameters such as columns or K
    // must agree on both sides. It runs even when encoding failed, on whatever output there was.
    job.direction = Command::kDecode;
    const Timed dec = RunTimed(job, enc.output);
    const double psnr = Psnr(s.data, dec.output);
    // Lossless output must match in length and in every byte. The PSNR is computed for those rows
    // too but neither judged nor printed.
    const bool same = lossy ? psnr >= kMinPsnr : dec.output == s.data;
    const bool ok = Clean(enc.outcome.code) && Clean(dec.outcome.code) && same;
    allOk_ = allOk_ && ok;
    const double ratio = enc.output.empty() ? 0 : double(s.data.size()) / enc.output.size();
    char verdict[32];
    std::snprintf(verdict, sizeof verdict, lossy ? "%s, PSNR %.1f dB" : "%s", ok ? "ok" : "FAILED",
                  psnr);
    // Both speeds are measured against the unencoded size, so encoding and decoding can be
    // compared directly. The column widths must match the heading in RunDemo.
    std::printf("%-30s %-11s %9zu %9zu %7.2f %9.1f %9.1f  %s\n", label.c_str(), s.name,
                s.data.size(), enc.output.size(), ratio,
                MegabytesPerSecond(s.data.size(), enc.seconds),
                MegabytesPerSecond(s.data.size(), dec.seconds), verdict);
    if (!ok) ReportFailure(label, s, enc.outcome.code, dec.outcome.code);
    WriteImage(s, dec.output, label + " decoded");
  }

  bool allOk() const { return allOk_; }

 private:
  static void ReportFailure(const std::string& label, const Sample& s, int32_t enc, int32_t dec) {
    // The encoder's code comes first, as a decoder fed bad data fails as a consequence. When both
    // codes are fine the bytes themselves differed, which is reported as damage.
    const int32_t code = !Clean(enc) ? enc : !Clean(dec) ? dec : pdfcodecs::kErrDamaged;
    PrintResultLine("demo", label + " on " + s.name + ": round trip failed", code);
  }

  std::string dir_;
  bool allOk_ = true;
};

}  // namespace

const char kDemoUsage[] = "pdfcodecs demo [DIR]";

int RunDemo(const std::string& dir) {
  DemoRun run(dir);
  if (!run.PrepareDir()) return kExitFailure;
  const Sample samples[] = {TextPage(), Photo(), RandomBytes(), RepetitiveBytes()};
  for (const Sample& s : samples) run.WriteImage(s, s.data, "");

  std::printf("%-30s %-11s %9s %9s %7s %9s %9s  %s\n", "filter", "sample", "bytes in", "bytes out",
              "ratio", "enc MB/s", "dec MB/s", "round trip");
  for (size_t i = 0; i < FilterCount(); ++i) {
    const FilterRow& filter = FilterRows()[i];
    // A round trip needs both directions, so rows with only one are passed over.
    if (!filter.demo || !filter.decode || !filter.encode) continue;
    // Picture filters get only matching samples: those with a quality setting take the photo, the
    // others the bilevel page. The row methods skip samples that do not fit.
    if (DecodesToPicture(filter)) {
      for (const Sample& s : samples)
        Takes(filter, kKeyQuality) ? run.PhotoRows(filter, s) : run.BilevelRows(filter, s);
      continue;
    }
    for (const Sample& s : samples) run.Row(filter, s, false);
    if (!Takes(filter, kKeyPredictor)) continue;
    // The predictor pass is a second set of rows, after the plain ones, and covers the two images
    // only.
    for (const Sample& s : samples)
      if (s.image) run.Row(filter, s, true);
  }
  return run.allOk() ? kExitOk : kExitFailure;
}

int RunDemoCommand(int argc, const char* const* argv) {
  Arguments args;
  std::string error;
  if (!SplitArguments(argc, argv, 1, &args, &error)) return UsageError("demo", error);
  if (!args.options.empty()) return UsageError("demo", UnknownKey(args.options[0].key, {}));
  if (args.operands.size() > 1)
    return UsageError("demo", "unexpected argument '" + args.operands[1] + "' after DIR");
  // No operand becomes an empty name, which turns off all picture writing.
  return RunDemo(args.operands.empty() ? std::string() : args.operands[0]);
}

void PrintDemoHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n\n"
               "Encodes and decodes built-in samples (a text-like bilevel page, a photo-like\n"
               "RGB image, random bytes, repetitive bytes) with every filter the library\n"
               "has (LZW and Flate with Predictor 15 on the images too, CCITT fax with\n"
               "K -1, 0 and 4 on the bilevel page only, the lossy DCT and JPEG 2000 on the\n"
               "photo only), checks each round trip (a lossy one by its PSNR, at least\n"
               "30 dB) and\n"
               "prints filter, sample, bytes in, bytes out, ratio (in/out), MB/s of encoding\n"
               "and decoding, and whether the round trip is ok. With DIR (created when\n"
               "missing) the sample and decoded images are also written there as PNG files.\n\n"
               "Exit status:\n"
               "  0  every round trip is ok\n"
               "  1  a round trip failed, or DIR or a picture in it cannot be written (one\n"
               "     line on stderr for each, naming the result code in hex and its meaning)\n"
               "  2  usage error: an option or more than one DIR\n",
               kDemoUsage);
}

}  // namespace pdfcodecs_tool
