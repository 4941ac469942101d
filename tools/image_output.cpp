/*
 * Writes a decoded picture as PNM or PNG, to an open stream or to a file named by its path. The
 * writers do not check that the geometry suits the format, so CanWritePicture has to be asked
 * beforehand. RowReader pads a short last row with zeros for both formats, and the bytes leave
 * through WriteAll, which returns the first failure. libpng reports errors by longjmp, so the PNG
 * work is split: WritePng owns the objects, and WritePngStream makes the calls that may jump.
 */
#include "image_output.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command_files.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::CodeOf;
using pdfcodecs::DSIO;

// PNG stores width and height in 31 bits, so a taller picture cannot be expressed in its header.
constexpr int64_t kMaxPngHeight = 0x7fffffff;

// Hands out the rows of a picture, the short last one padded, in PDF sample order.
class RowReader {
 public:
  // Keeps a reference to the picture, which has to outlive the reader.
  explicit RowReader(const Picture& p) : p_(p), row_(p.geometry.rowBytes) {}

  // The index must be below the picture's row count, or the subtraction wraps around. With rows of
  // 100 bytes and 250 bytes of data, row 2 starts at 200, copies 50 and clears 50. The buffer is
  // reused, so a row is valid until the next call, and the caller may change it without touching
  // the picture.
  uint8_t* Row(int64_t index) {
    const size_t n = p_.geometry.rowBytes;
    const size_t at = static_cast<size_t>(index) * n;
    const size_t have = std::min(n, p_.size - at);
    std::memcpy(row_.data(), p_.data + at, have);
    std::fill(row_.begin() + have, row_.end(), 0);
    return row_.data();
  }

 private:
  const Picture& p_;
  std::vector<uint8_t> row_;
};

// Anything but 1 or 3 colors falls through to the four-component PAM header, which relies on
// CanWritePicture having refused other counts.
std::string PnmHeader(const RowGeometry& g, int64_t rows) {
  const std::string size = std::to_string(g.columns) + " " + std::to_string(rows) + "\n";
  const std::string maxval = g.bitsPerComponent == 16 ? "65535" : "255";
  if (g.bitsPerComponent == 1) return "P4\n" + size;
  if (g.colors == 1) return "P5\n" + size + maxval + "\n";
  if (g.colors == 3) return "P6\n" + size + maxval + "\n";
  return "P7\nWIDTH " + std::to_string(g.columns) + "\nHEIGHT " + std::to_string(rows) +
         "\nDEPTH 4\nMAXVAL " + maxval + "\nTUPLTYPE CMYK\nENDHDR\n";
}

// PBM has 1 for black, PDF 0: invert, keeping the padding bits 0.
void ToPbmRow(uint8_t* row, const RowGeometry& g) {
  for (uint32_t i = 0; i < g.rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  // Inverting also turned the zero padding into ones. For 10 columns in 2 bytes, 6 bits are spare
  // and the mask 0xc0 keeps the top two bits of the last byte.
  const int32_t spare = static_cast<int32_t>(g.rowBytes) * 8 - g.columns;
  if (spare > 0) row[g.rowBytes - 1] &= static_cast<uint8_t>(0xff << spare);
}

struct PngSink {
  DSIO* out;
  volatile int32_t failure;
};

void PngWrite(png_structp png, png_bytep data, png_size_t len) {
  PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  const int32_t r = WriteAll(sink->out, data, len);
  if (pdfcodecs::Failed(r)) {
    // Stored before png_error, which does not return: WritePngStream reads it after the jump to
    // give the stream's own code.
    sink->failure = r;
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp) {}
void PngError(png_structp png, png_const_charp) {
  // libpng requires that an error handler does not return. Jumping without printing leaves the
  // message to the caller.
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

int32_t WriteAll(DSIO* out, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    // Write takes a 32-bit length, so larger data goes in pieces of 1 GiB: 2.5 GiB takes three
    // calls.
    const int32_t piece = static_cast<int32_t>(std::min<size_t>(len, 1u << 30));
    const int64_t r = out->Write(p, piece);
    if (r < 0) return CodeOf(r);
    p += piece;
    len -= static_cast<size_t>(piece);
  }
  return pdfcodecs::kOk;
}

bool CanWritePicture(const RowGeometry& g, Format format, std::string* why) {
  if (format == kFormatRaw) return true;
  const bool bilevel = g.bitsPerComponent == 1 && g.colors == 1;
  const bool wide = g.bitsPerComponent == 8 || g.bitsPerComponent == 16;
  // Four colors pass for PNM alone, as PNG has no CMYK color type.
  const bool colors = g.colors == 1 || g.colors == 3 || (format == kFormatPnm && g.colors == 4);
  if (bilevel || (wide && colors)) return true;
  *why = std::string("--format=") + (format == kFormatPnm ? "pnm" : "png") +
         " takes BitsPerComponent 1 with Colors 1, or BitsPerComponent 8 or 16 with Colors " +
         (format == kFormatPnm ? "1, 3 or 4" : "1 or 3") + "; got Colors " +
         std::to_string(g.colors) + ", BitsPerComponent " + std::to_string(g.bitsPerComponent);
  return false;
}

int32_t WritePnm(const Picture& p, DSIO* out) {
  const int64_t rows = p.Rows();
  if (rows == 0) return pdfcodecs::kErrFormat;
  const std::string header = PnmHeader(p.geometry, rows);
  int32_t r = WriteAll(out, header.data(), header.size());
  if (p.geometry.bitsPerComponent != 1) {
    // The samples are already in PNM order (16-bit big-endian); only a short row needs padding.
    const size_t whole = static_cast<size_t>(rows - 1) * p.geometry.rowBytes;
    // All rows but the last are complete and go out straight from the picture's memory; the last
    // passes through RowReader for its padding.
    if (!pdfcodecs::Failed(r)) r = WriteAll(out, p.data, whole);
    RowReader reader(p);
    if (!pdfcodecs::Failed(r)) r = WriteAll(out, reader.Row(rows - 1), p.geometry.rowBytes);
    return r;
  }
  // One-bit rows have to be inverted, so each is copied and written singly.
  RowReader reader(p);
  for (int64_t y = 0; y < rows && !pdfcodecs::Failed(r); ++y) {
    uint8_t* row = reader.Row(y);
    ToPbmRow(row, p.geometry);
    r = WriteAll(out, row, p.geometry.rowBytes);
  }
  return r;
}

namespace {

// Every libpng call that may fail. Its errors longjmp back here, so this frame and the ones
// in between (libpng's and PngWrite) hold nothing that needs destroying.
int32_t WritePngStream(png_structp png, png_infop info, const Picture& p, int64_t rows,
                       RowReader* reader, PngSink* sink) {
  // Returns 0 at first and nonzero after a jump from PngError. A stored failure means the stream
  // refused the bytes; without one, libpng itself objected.
  if (setjmp(png_jmpbuf(png)))
    return sink->failure != pdfcodecs::kOk ? static_cast<int32_t>(sink->failure)
                                           : pdfcodecs::kErrFormat;
  png_set_write_fn(png, sink, PngWrite, PngFlush);
  // Lifts libpng's own default limits on width and height, which are lower than what PNG allows.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  const int colorType = p.geometry.colors == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.geometry.columns),
               static_cast<png_uint_32>(rows), p.geometry.bitsPerComponent, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // libpng needs the header set before this call, the info before the rows, and the end after the
  // last of them.
  png_write_info(png, info);
  for (int64_t y = 0; y < rows; ++y) png_write_row(png, reader->Row(y));
  png_write_end(png, nullptr);
  return pdfcodecs::kOk;
}

}  // namespace

int32_t WritePng(const Picture& p, DSIO* out) {
  const int64_t rows = p.Rows();
  if (rows == 0) return pdfcodecs::kErrFormat;
  if (rows > kMaxPngHeight) return pdfcodecs::kErrLimits;
  // Created in this frame and not in WritePngStream, so that a jump does not skip the destructor
  // of its buffer.
  RowReader reader(p);
  PngSink sink{out, pdfcodecs::kOk};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return pdfcodecs::kErrNoMemory;
  png_infop info = png_create_info_struct(png);
  const int32_t r =
      info ? WritePngStream(png, info, p, rows, &reader, &sink) : pdfcodecs::kErrNoMemory;
  // Reached after success and failure alike, since the jump ends inside WritePngStream. The info
  // pointer is passed only if it was created.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return r;
}

// Whatever is not PNG is written as PNM, including kFormatRaw, so callers must keep raw output
// away from here.
int32_t WritePicture(const Picture& picture, Format format, DSIO* out) {
  return format == kFormatPng ? WritePng(picture, out) : WritePnm(picture, out);
}

int32_t WritePictureFile(const Picture& picture, Format format, const std::string& path,
                         std::string* what) {
  OutputFile file;
  int32_t r = file.Open(path, what);
  if (pdfcodecs::Failed(r)) return r;
  r = WritePicture(picture, format, &file);
  if (!pdfcodecs::Failed(r)) return file.Finish(what);
  // A failed picture is abandoned and not finished. The file's own account of a write problem is
  // preferred to the general message, which remains for failures that did not come from writing.
  file.Abandon();
  *what =
      file.WriteProblem().empty() ? "cannot write the picture '" + path + "'" : file.WriteProblem();
  return r;
}

int32_t WritePngFile(const Picture& picture, const std::string& path, std::string* what) {
  return WritePictureFile(picture, kFormatPng, path, what);
}

}  // namespace pdfcodecs_tool
