#include "bmp_command.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_header.h"
#include "cli_options.h"
#include "command_files.h"
#include "command_line.h"
#include "image_output.h"
#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::Failed;

// A bitmap file's header gives its size in 32 bits; no stream is taken beyond that.
constexpr int64_t kMaxBmpFile = UINT32_MAX;
constexpr uint32_t kDecodeFlags = pdfcodecs::kBmpAlphaMask | pdfcodecs::kBmpExpand;

struct BmpArgs {
  std::string input;
  std::string output = "-";
  Format format = kFormatPnm;
};

constexpr OptionRule kBmpOptions[] = {{"format", true}};

int ParseArgs(int argc, const char* const* argv, BmpArgs* args) {
  Arguments parsed;
  OptionValues o;
  std::string error;
  if (!SplitArguments(argc, argv, 1, &parsed, &error) ||
      !ReadOptions(parsed, kBmpOptions, 1, &o, &error))
    return UsageError("bmp", error);
  if (o.count("format")) {
    if (o["format"] != "pnm" && o["format"] != "png")
      return UsageError("bmp", OutsideAllowed("format", o["format"], "pnm|png"));
    args->format = o["format"] == "pnm" ? kFormatPnm : kFormatPng;
  }
  const std::vector<std::string>& paths = parsed.operands;
  if (paths.empty() || paths.size() > 2)
    return UsageError("bmp", paths.empty() ? "INPUT is missing" : "too many arguments");
  args->input = paths[0];
  if (paths.size() == 2) args->output = paths[1];
  return kExitOk;
}

// How much of its picture a file holds. The picture is sized from it, so a header claiming
// more rows than the data reaches costs nothing.
struct PixelExtent {
  uint32_t rows = 0;    // rows decoded: the header's, or the fewer the data reaches
  int64_t missing = 0;  // uncompressed: bytes the file lacks of its rows
  bool endCode = true;  // run-length: the data ends with its end-of-bitmap code
};

bool IsRunLength(const BmpHeader& h) {
  return h.compression == pdfcodecs::kBmpRle8 || h.compression == pdfcodecs::kBmpRle4;
}

// Run-length data is walked to the last row its codes reach; uncompressed rows count as far
// as the file holds them. A row cut short is kept only when read last (bottom row first);
// a file stored top row first keeps its whole rows, or the one row it holds in part.
int32_t MeasurePixels(const BmpHeader& h, pdfcodecs::DSIO* in, PixelExtent* e) {
  if (IsRunLength(h)) {
    int32_t complete = 0;
    if (in->Seek(pdfcodecs::kSeekSet, h.pixelOffset) < 0) return pdfcodecs::kErrStreamIO;
    if (pdfcodecs::BMPMeasureRuns(h.bitsPerPixel, h.compression, h.height, in, &e->rows,
                                  &complete) < 0)
      return pdfcodecs::kErrNoMemory;
    e->endCode = complete != 0;
    return pdfcodecs::kOk;
  }
  const int64_t held = in->GetSize() - h.pixelOffset;  // the header holds it positive
  const int64_t row = h.stride < 0 ? -int64_t{h.stride} : h.stride;
  e->missing = h.PixelBytes() - held;
  int64_t rows = held / row;
  if (rows == 0 || (!h.topDown && held % row)) ++rows;
  e->rows = rows < h.height ? static_cast<uint32_t>(rows) : h.height;
  return pdfcodecs::kOk;
}

bool LacksPixels(const BmpHeader& h, const PixelExtent& e) {
  return e.rows < h.height || e.missing > 0 || !e.endCode;
}

std::string LackText(const BmpHeader& h, const PixelExtent& e) {
  std::string text =
      !IsRunLength(h) ? "the file ends " + std::to_string(e.missing) + " bytes short of its pixels"
      : e.endCode     ? "the run-length data ends its bitmap early"
                      : "the run-length data ends before its end-of-bitmap code";
  if (e.rows < h.height)
    return text + "; the picture holds the " + std::to_string(e.rows) + " of " +
           std::to_string(h.height) + " rows it reaches";
  return text + "; the pixels it does not reach are black";
}

// The frame buffer's blue, green, red, alpha pixels as rows of red, green, blue.
std::vector<uint8_t> RgbRows(const pdfcodecs::DFrameBuffer& frame) {
  std::vector<uint8_t> rgb(size_t{frame.width} * frame.height * 3);
  uint8_t* to = rgb.data();
  for (uint32_t y = 0; y < frame.height; ++y) {
    const uint8_t* from = frame.pixels + size_t{y} * frame.stride;
    for (uint32_t x = 0; x < frame.width; ++x, from += 4, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return rgb;
}

}  // namespace

const char kBmpUsage[] = "pdfcodecs bmp INPUT [OUTPUT] [--format=pnm|png]";

int RunBmpCommand(int argc, const char* const* argv) {
  BmpArgs args;
  if (const int usage = ParseArgs(argc, argv, &args)) return usage;

  InputFile input;
  std::string what;
  int32_t r = input.Open(args.input, kMaxBmpFile, &what);
  if (Failed(r)) {
    PrintResultLine("bmp", what, r);
    return kExitFailure;
  }
  if (SameFile(input, args.output)) return UsageError("bmp", "INPUT and OUTPUT are the same file");
  // The headers are read and checked before the rest of a stream is.
  BmpHeader header;
  std::string why;
  r = ReadBmpHeader(&input, &header, &why);
  if (Failed(r) && input.OverLimit())
    why = "a stream longer than " + std::to_string(kMaxBmpFile) + " bytes is no bitmap file";
  if (Failed(r)) {
    PrintResultLine("bmp", "'" + args.input + "': " + why, r);
    return kExitFailure;
  }

  PixelExtent extent;
  r = MeasurePixels(header, &input, &extent);
  pdfcodecs::DFrameBuffer frame;
  if (!Failed(r)) r = frame.Create(header.width, extent.rows, 32);
  if (!Failed(r) && input.Seek(pdfcodecs::kSeekSet, header.pixelOffset) < 0)
    r = pdfcodecs::kErrStreamIO;
  if (!Failed(r)) {
    pdfcodecs::DCallback progress;
    r = pdfcodecs::BMPDecodeEx(header.bitsPerPixel, header.width, extent.rows, &input,
                               header.stride, &frame, header.compression,
                               header.hasMasks ? header.masks : nullptr, progress, kDecodeFlags,
                               header.palette);
  }
  // A file that holds less than its header claims still shows what it holds, with a warning.
  if (LacksPixels(header, extent) && (r == pdfcodecs::kOk || r == pdfcodecs::kErrEndOfData))
    r = pdfcodecs::kWarnDamaged;
  if (Failed(r)) {
    PrintResultLine("bmp", "'" + args.input + "': the pixels cannot be decoded", r);
    return kExitFailure;
  }

  const std::vector<uint8_t> rgb = RgbRows(frame);
  RowGeometry geometry;
  geometry.colors = 3;
  geometry.bitsPerComponent = 8;
  geometry.columns = static_cast<int32_t>(header.width);
  geometry.rowBytes = header.width * 3;
  const int32_t written =
      WritePictureFile(Picture{geometry, rgb.data(), rgb.size()}, args.format, args.output, &what);
  if (Failed(written)) {
    PrintResultLine("bmp", what, written);
    return kExitFailure;
  }
  if (r == pdfcodecs::kWarnDamaged)
    PrintResultLine("bmp", "'" + args.input + "': " + LackText(header, extent), r);
  return ExitStatusFor(r);
}

void PrintBmpHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n"
               "\n"
               "Decodes the pixels of the bitmap file INPUT ('-': standard input) and writes\n"
               "them as a picture to OUTPUT (absent or '-': standard output).\n"
               "Headers: OS/2 core and 2.x, BITMAPINFOHEADER, V2 to V5. Depths 1, 4, 8, 16,\n"
               "24 and 32 bits; run-length (RLE8, RLE4) and bit-field compression.\n"
               "\n"
               "  --format=pnm   a PPM file (the default)\n"
               "  --format=png   a PNG file\n"
               "\n"
               "The picture is held whole: a header claiming more than %" PRIu64
               " pixels is\n"
               "refused. A file that holds fewer rows than its header claims (cut short, or\n"
               "run-length data that ends early or lacks its end-of-bitmap code) gives a\n"
               "picture of the rows its data reaches, with a warning (exit status 3).\n",
               kBmpUsage, static_cast<uint64_t>(kMaxBmpPixels));
  PrintExitStatus(to, true);
}

}  // namespace pdfcodecs_tool
