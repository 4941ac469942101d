#include "jbig2_entries.h"

#include "codec_runner.h"
#include "command_files.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::Failed;

// The globals file, opened and measured; a result code with *what.
int32_t OpenGlobals(const Settings& s, InputFile* file, int64_t* length, std::string* what) {
  const std::string& path = s.Text(kKeyJBIG2Globals);
  int32_t r = file->Open(path, kMaxFilterInput, what);
  if (!Failed(r)) r = file->Measure(length, what);
  if (Failed(r)) *what = "--JBIG2Globals: " + *what;
  return r;
}

// Runs the filter; `width` receives the page width.
int32_t Decode(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
               uint32_t* width) {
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
                           PictureShape* shape) {
  uint32_t width = 0;
  const int32_t r = Decode(out, in, length, start, s, &width);
  if (Failed(r)) return r;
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

int32_t Jbig2CheckInput(Command direction, const Settings& s, DSIO*, int64_t, int64_t,
                        std::string* why) {
  if (direction != Command::kDecode || !s.Given(kKeyJBIG2Globals)) return pdfcodecs::kOk;
  InputFile globals;
  int64_t length = 0;
  return OpenGlobals(s, &globals, &length, why);
}

}  // namespace pdfcodecs_tool
