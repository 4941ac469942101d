/*
 * Connects the tool's settings and inputs to the JBIG2 filter in both directions. Decoding runs
 * through one helper that opens the globals file if one is given; the shaping variant also turns
 * the page width into a row geometry for a picture. Encoding reads raw or PBM rows, brings them to
 * 0 = black and hands them to the filter, or to a codec set up here for a standalone file. The
 * input check tries the globals or the rows beforehand, because it can explain a failure in words
 * where the entries return just a code.
 */
#include "jbig2_entries.h"

#include <algorithm>
#include <vector>

#include "bilevel_input.h"
#include "codec_runner.h"
#include "command_files.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

// The JBIG2 encoder answers -1 for a page mode it does not code.
int32_t Jbig2Result(int32_t r) {
  return r == -1 ? pdfcodecs::kErrUnsupported : r;
}

// A standalone sequential file of the one page (rows 0 = black, as the filter takes them).
int32_t EncodeFile(DSIO* out, std::vector<uint8_t>& rows, const BilevelRows& shape, int32_t mode) {
  // Flips `rows` in place to 1 = black for AddPage, so the caller's buffer no longer suits the
  // filter afterwards. PBM rows have then been flipped twice: F0 became 0F in Jbig2EncodeEntry and
  // is F0 again here.
  std::transform(rows.begin(), rows.end(), rows.begin(), [](uint8_t b) { return uint8_t(~b); });
  pdfcodecs::DJbig2Codec codec;
  codec.InitEncoder(static_cast<uint32_t>(mode) << 4 | 0x100);
  // Rounds up to whole bytes: 10 columns take 2.
  const uint32_t rowBytes = (shape.columns + 7) / 8;
  const int32_t added =
      codec.AddPage(rows.data(), shape.columns, shape.rows, static_cast<int32_t>(rowBytes));
  // AddPage's -1 becomes kErrLimits here, before Jbig2Result could take it for an unsupported
  // mode.
  if (added < 0) return added == -1 ? pdfcodecs::kErrLimits : added;
  return codec.Encode(out, pdfcodecs::DJbig2Codec::kEncodeFileHeader |
                               pdfcodecs::DJbig2Codec::kEncodeSequential |
                               pdfcodecs::DJbig2Codec::kEncodeEndOfFile);
}

// The globals file, opened and measured; a result code with *what.
int32_t OpenGlobals(const Settings& s, InputFile* file, int64_t* length, std::string* what) {
  // `what` must not be null: on failure the option's name is put before the text already in it.
  const std::string& path = s.Text(kKeyJBIG2Globals);
  int32_t r = file->Open(path, kMaxFilterInput, what);
  if (!Failed(r)) r = file->Measure(length, what);
  if (Failed(r)) *what = "--JBIG2Globals: " + *what;
  return r;
}

// Runs the filter; `width` receives the page width.
int32_t Decode(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
               uint32_t* width) {
  // Declared at function level so that the open file lasts until JBIG2Decode has returned. Without
  // globals it stays unopened and null is passed in its place.
  InputFile globals;
  int64_t globalsLength = 0;
  const bool withGlobals = s.Given(kKeyJBIG2Globals);
  if (withGlobals) {
    std::string what;
    const int32_t r = OpenGlobals(s, &globals, &globalsLength, &what);
    if (Failed(r)) return r;  // Jbig2CheckInput has told why
  }
  uint32_t height = 0;
  return pdfcodecs::JBIG2Decode(out, in, start, length, withGlobals ? &globals : nullptr,
                                globals.Start(), globalsLength, *width, height, 0);
}

}  // namespace

int32_t Jbig2DecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  uint32_t width = 0;
  return Decode(out, in, length, start, s, &width);
}

int32_t Jbig2DecodeShaping(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
                           PictureShape* shape, std::string*) {
  uint32_t width = 0;
  const int32_t r = Decode(out, in, length, start, s, &width);
  if (Failed(r)) return r;
  // Tested before the cast to int32_t below, which could not hold a very large width. The filter
  // has already run by then, so a failure here comes after its output.
  if (width > static_cast<uint32_t>(KeyInfo(kKeyColumns).max)) return pdfcodecs::kErrLimits;
  Settings bilevel;
  bilevel.Set(kKeyColors, 1);
  bilevel.Set(kKeyBitsPerComponent, 1);
  bilevel.Set(kKeyColumns, static_cast<int32_t>(width));
  std::string why;
  MakeRowGeometry(bilevel, &shape->geometry, &why);  // one bit per pixel always fits
  shape->blackIs1 = false;                           // the filter writes PDF's 0 = black
  return r;
}

int32_t Jbig2EncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::vector<uint8_t> data;
  BilevelRows shape;
  const int32_t r = ReadBilevelInput(in, length, start, s, &data, &shape);
  if (Failed(r)) return r;
  // Copies the rows alone, leaving out whatever stands before shape.offset.
  std::vector<uint8_t> rows(data.begin() + shape.offset,
                            data.begin() + shape.offset + shape.Bytes());
  if (shape.pbm)  // PBM has 1 = black
    std::transform(rows.begin(), rows.end(), rows.begin(), [](uint8_t b) { return uint8_t(~b); });
  const int32_t mode = s.Get(kKeyMode);
  if (s.Get(kKeyFile)) return Jbig2Result(EncodeFile(out, rows, shape, mode));
  // The filter reads its page from a stream, so the rows go into a memory block; with no rows the
  // write is skipped.
  DSizedMemoryBlock page;
  page.Create(0, static_cast<uint32_t>(rows.size()));
  if (!rows.empty()) {
    const int64_t w = page.Write(rows.data(), static_cast<int32_t>(rows.size()));
    if (w < 0) return pdfcodecs::CodeOf(w);
  }
  return Jbig2Result(pdfcodecs::JBIG2Encode(out, &page, shape.columns, shape.rows, 0,
                                            static_cast<uint32_t>(mode)));
}

int32_t Jbig2CheckInput(Command direction, const Settings& s, DSIO* in, int64_t length,
                        int64_t start, std::string* why) {
  if (direction == Command::kEncode) {
    if (!s.Given(kKeyColumns)) {
      std::vector<uint8_t> head;
      // At most three bytes are fetched, fewer from a shorter input, to recognise a PBM. If that
      // read fails, control goes on to CheckBilevelInput.
      const int32_t headSize = static_cast<int32_t>(std::min<int64_t>(length, 3));
      const int32_t r = ReadInputRange(in, start, headSize, &head);
      if (!Failed(r) && !LooksLikePbm(head.data(), head.size())) {
        *why = "raw rows need --Columns (pixels per row); a PBM file gives its own";
        return pdfcodecs::kErrArgument;
      }
    }
    return CheckBilevelInput(s, in, length, start, why);
  }
  if (!s.Given(kKeyJBIG2Globals)) return pdfcodecs::kOk;
  // Opened only to see that it can be; this object ends with the call, and Decode opens the file
  // again.
  InputFile globals;
  int64_t globalsLength = 0;
  return OpenGlobals(s, &globals, &globalsLength, why);
}

}  // namespace pdfcodecs_tool
