/*
 * Decodes a JBIG image from a file or standard input and writes it as a PNM or PNG picture. The
 * input is fed to the decoder piece by piece until its status says it needs no more; the bit
 * planes are then merged into one buffer of rows, which the picture writer takes. Size limits must
 * reach the decoder before the first piece. If they stop it after a smaller layer, that layer is
 * still written and the command ends with a warning instead of a failure.
 */
#include "jbig_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_options.h"
#include "codec_runner.h"
#include "command_files.h"
#include "command_line.h"
#include "image_output.h"
#include "pdfcodecs/jbig.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DJBIGDecoder;
using pdfcodecs::Failed;

// The picture is held whole, beside the decoder's planes: without a limit of the caller's,
// no layer wider or higher than this is decoded.
constexpr uint32_t kDefaultMaxSide = 32768;
// The input is read in pieces of this size, so its length does not affect the memory needed for
// reading.
constexpr int32_t kPiece = 65536;
// With 16 planes a sample still fits two bytes, and the arithmetic in PictureOf stays within 32
// bits. The message in RunJbigCommand spells the number out and must change with it.
constexpr int32_t kMostPlanes = 16;

struct JbigArgs {
  std::string input;
  std::string output = "-";
  Format format = kFormatPnm;
  uint32_t maxWidth = kDefaultMaxSide;
  uint32_t maxHeight = kDefaultMaxSide;
};

constexpr OptionRule kJbigOptions[] = {{"format", true}, {"max-width", true}, {"max-height", true}};

// Accepts 1 to 4294967295 in decimal digits alone and leaves *side untouched otherwise. The limit
// of 10 characters keeps stoull from overflowing: 9999999999 fits 64 bits, and the range test then
// refuses it.
bool ParseSide(const std::string& text, uint32_t* side) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const uint64_t value = std::stoull(text);
  if (value == 0 || value > UINT32_MAX) return false;
  *side = static_cast<uint32_t>(value);
  return true;
}

int ParseArgs(int argc, const char* const* argv, JbigArgs* args) {
  Arguments parsed;
  OptionValues o;
  std::string error;
  // The 3 is the number of entries in kJbigOptions and must follow the table.
  if (!SplitArguments(argc, argv, 1, &parsed, &error) ||
      !ReadOptions(parsed, kJbigOptions, 3, &o, &error))
    return UsageError("jbig", error);
  if (o.count("format")) {
    if (o["format"] != "pnm" && o["format"] != "png")
      return UsageError("jbig", OutsideAllowed("format", o["format"], "pnm|png"));
    args->format = o["format"] == "pnm" ? kFormatPnm : kFormatPng;
  }
  // Both limits share one loop: each option name is paired with the field it sets, and an absent
  // option leaves the default there.
  for (const auto& [key, side] :
       {std::pair{"max-width", &args->maxWidth}, std::pair{"max-height", &args->maxHeight}})
    if (o.count(key) && !ParseSide(o[key], side))
      return UsageError("jbig", OutsideAllowed(key, o[key], "1 to 4294967295"));
  const std::vector<std::string>& paths = parsed.operands;
  if (paths.empty() || paths.size() > 2)
    return UsageError("jbig", paths.empty() ? "INPUT is missing" : "too many arguments");
  args->input = paths[0];
  if (paths.size() == 2) args->output = paths[1];
  return kExitOk;
}

// What a decoder status tells the user, and the result code that stands for it.
struct StatusText {
  int32_t status;
  int32_t code;
  const char* what;
};
// TextOf falls back to entry 5, the one for kJbigInvalid, so a new row must go behind it or the
// index must change. The two statuses that yield a picture have no row, as RunJbigCommand sorts
// them out first.
constexpr StatusText kStatusTexts[] = {
    {pdfcodecs::kJbigNeedMore, pdfcodecs::kErrEndOfData,
     "the data ends before the image is complete"},
    {pdfcodecs::kJbigNoMemory, pdfcodecs::kErrNoMemory,
     "the header announces planes larger than memory allows"},
    {pdfcodecs::kJbigAbort, pdfcodecs::kErrDamaged, "the data holds an ABORT marker"},
    {pdfcodecs::kJbigBadMarker, pdfcodecs::kErrDamaged,
     "the data holds a marker JBIG does not define"},
    {pdfcodecs::kJbigNoContinue, pdfcodecs::kErrFormat,
     "an image entity does not continue the layers before it"},
    {pdfcodecs::kJbigInvalid, pdfcodecs::kErrDamaged, "invalid header or data"},
    {pdfcodecs::kJbigNotImplemented, pdfcodecs::kErrUnsupported,
     "a feature the decoder does not implement (unknown height, MX above 32, MY, or "
     "several layers with HITOLO or SEQ)"},
};

const StatusText& TextOf(int32_t status) {
  for (const StatusText& t : kStatusTexts)
    if (t.status == status) return t;
  return kStatusTexts[5];
}

// Feeds the whole input; the decoder's last status, or a negative result code when the
// input cannot be read.
int32_t Feed(InputFile* in, DJBIGDecoder* decoder) {
  std::vector<unsigned char> piece(kPiece);
  // Starting from this status makes an empty input end as data that stops too early.
  int32_t status = pdfcodecs::kJbigNeedMore;
  while (status == pdfcodecs::kJbigNeedMore) {
    const int64_t got = in->ReadSome(piece.data(), kPiece);
    // Returned as a negative code, which RunJbigCommand takes to mean that reading failed, not
    // decoding.
    if (got < 0) return pdfcodecs::CodeOf(got);
    if (got == 0) break;
    // The first status other than kJbigNeedMore ends the loop, and what follows in the input is
    // not read.
    status = decoder->Decode_in(piece.data(), static_cast<uint32_t>(got), nullptr);
  }
  return status;
}

// The layer as picture rows. One plane gives PBM rows (0 is black, as pictures take
// them; JBIG's 1 is black). Several give grey samples of one or two bytes, plane 0 the
// most significant bit of a Gray code, as JBIG-KIT's own tools split and merge them.
Picture PictureOf(DJBIGDecoder& decoder, std::vector<uint8_t>* rows) {
  // The Picture returned only points into *rows, so the caller must keep that vector alive and
  // unchanged until the picture is written. The decoder must hold an image of at most kMostPlanes
  // planes.
  const auto width = static_cast<uint32_t>(decoder.GetWidth());
  const auto height = static_cast<uint32_t>(decoder.GetHeight());
  const int32_t planes = decoder.GetPlanes();
  const uint32_t stride = (width + 7) / 8;
  unsigned char** bits = decoder.GetImage();
  RowGeometry g;
  g.columns = static_cast<int32_t>(width);
  if (planes == 1) {
    g.bitsPerComponent = 1;
    g.rowBytes = stride;
    // The product is formed in size_t, since stride times height may exceed 32 bits where size_t
    // is wider.
    rows->assign(bits[0], bits[0] + size_t{stride} * height);
    for (uint8_t& b : *rows) b = static_cast<uint8_t>(~b);
    return Picture{g, rows->data(), rows->size()};
  }
  const uint32_t bytes = planes > 8 ? 2 : 1;
  // `top` is the largest value the planes can express: 7 for 3 planes, 65535 for 16.
  const uint32_t top = (1u << planes) - 1, maxval = bytes == 2 ? 65535 : 255;
  g.bitsPerComponent = static_cast<int32_t>(8 * bytes);
  g.rowBytes = width * bytes;
  rows->assign(size_t{g.rowBytes} * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v = 0;
      // Plane 0 is shifted in first and ends up as the highest bit. Pixel x = 10 lies in byte 1 of
      // its row, at shift 7 - 2 = 5.
      for (int32_t p = 0; p < planes; ++p)
        v = v << 1 | ((bits[p][size_t{y} * stride + x / 8] >> (7 - x % 8)) & 1);
      // Undoes the Gray code by folding the higher bits down, in shifts of 1, 2, 4 and 8, enough
      // for 16 bits. Binary 110 becomes 101 after the first step and 100 after the second, so 6
      // stands for 4.
      for (uint32_t shift = 1; shift < 16; shift <<= 1) v ^= v >> shift;
      // Stretches 0..top to the full sample range, rounding down: with 3 planes 4 gives 4 * 255 /
      // 7 = 145. The largest product, 65535 * 65535 = 4294836225, still fits uint32_t.
      const uint32_t sample = v * maxval / top;
      uint8_t* at = rows->data() + size_t{y} * g.rowBytes + size_t{x} * bytes;
      // Two-byte samples go high byte first, the order both PNM and PNG use.
      if (bytes == 2) *at++ = static_cast<uint8_t>(sample >> 8);
      *at = static_cast<uint8_t>(sample);
    }
  return Picture{g, rows->data(), rows->size()};
}

}  // namespace

const char kJbigUsage[] =
    "pdfcodecs jbig INPUT [OUTPUT] [--format=pnm|png] [--max-width=N] [--max-height=N]";

int RunJbigCommand(int argc, const char* const* argv) {
  JbigArgs args;
  // Counts on kExitOk being zero: another value is a usage error and becomes the exit status.
  if (const int usage = ParseArgs(argc, argv, &args)) return usage;
  InputFile input;
  std::string what;
  int32_t r = input.Open(args.input, kMaxFilterInput, &what, InputFile::Access::kFrontToBack);
  if (Failed(r)) {
    PrintResultLine("jbig", what, r);
    return kExitFailure;
  }
  // Must come before the output is opened, as writing to the input's own file would destroy it.
  if (SameFile(input, args.output)) return UsageError("jbig", "INPUT and OUTPUT are the same file");

  DJBIGDecoder decoder;
  // Set before Feed, so that the limits already hold when the decoder meets the header.
  decoder.SetMaxSize(args.maxWidth, args.maxHeight);
  const int32_t status = Feed(&input, &decoder);
  const std::string name = "'" + args.input + "'";
  if (status < 0) {
    PrintResultLine("jbig", "cannot read " + input.Name(), status);
    return kExitFailure;
  }
  // Both accepted statuses can leave an image to write; the others are reported through
  // kStatusTexts.
  if (status != pdfcodecs::kJbigComplete && status != pdfcodecs::kJbigStoppedEarly) {
    PrintResultLine("jbig", name + ": " + TextOf(status).what, TextOf(status).code);
    return kExitFailure;
  }
  const std::string limit = std::to_string(args.maxWidth) + " x " + std::to_string(args.maxHeight);
  // No image despite an accepted status means that not one layer fitted the limits. PictureOf
  // reads the planes through this pointer, so the test must come first.
  if (decoder.GetImage() == nullptr) {
    PrintResultLine("jbig", name + ": even the lowest layer is larger than " + limit,
                    pdfcodecs::kErrLimits);
    return kExitFailure;
  }
  if (decoder.GetPlanes() > kMostPlanes) {
    PrintResultLine("jbig", name + ": a picture shows at most 16 planes",
                    pdfcodecs::kErrUnsupported);
    return kExitFailure;
  }
  // Owns the bytes the Picture points to and so has to outlive the write.
  std::vector<uint8_t> rows;
  r = WritePictureFile(PictureOf(decoder, &rows), args.format, args.output, &what);
  if (Failed(r)) {
    PrintResultLine("jbig", what, r);
    return kExitFailure;
  }
  // Reported only after the picture has been written: the output is usable but smaller than the
  // full image, hence a warning status and not a failure.
  if (status == pdfcodecs::kJbigStoppedEarly) {
    PrintResultLine("jbig",
                    name + ": the picture is the largest layer within " + limit + ", " +
                        std::to_string(decoder.GetWidth()) + " x " +
                        std::to_string(decoder.GetHeight()),
                    pdfcodecs::kErrLimits);
    return kExitWarning;
  }
  return kExitOk;
}

// The text is a format string; its two %u take kDefaultMaxSide, so the defaults shown follow the
// constant.
void PrintJbigHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n"
               "\n"
               "Decodes the JBIG (ITU-T T.82) image entity INPUT ('-': standard input), or\n"
               "several entities carrying the layers of one image one after another, and\n"
               "writes the highest layer as a picture to OUTPUT (absent or '-': standard\n"
               "output). One bit plane gives a PBM (1 is black); several give grey samples\n"
               "(maxval 255, or 65535 above 8 planes), plane 0 the most significant bit of a\n"
               "Gray code, as pbmtojbg splits a PGM into planes.\n"
               "\n"
               "  --format=pnm     a PBM or PGM file (the default)\n"
               "  --format=png     a PNG file\n"
               "  --max-width=N    no layer wider than N pixels is decoded (default %u)\n"
               "  --max-height=N   no layer higher than N pixels is decoded (default %u)\n"
               "\n"
               "An image with larger layers gives its largest layer within the limits, with\n"
               "a warning (exit status 3); one whose lowest layer is already larger fails.\n",
               kJbigUsage, kDefaultMaxSide, kDefaultMaxSide);
  PrintExitStatus(to, true);
}

}  // namespace pdfcodecs_tool
