#include "dct_entries.h"

#include <algorithm>
#include <vector>

#include "bilevel_input.h"
#include "jfif_entries.h"
#include "jpeg_info.h"
#include "libjpeg_messages.h"
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/results.h"
#include "pixel_input.h"
#include "pixel_sink.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::Failed;
using pdfcodecs::JPEG_COLOR_SPACE;
using pdfcodecs::JPEG_Core;
using pdfcodecs::JPEG_StreamCore;

// Enough for the frame header after large APP segments (ICC profiles, thumbnails).
constexpr int32_t kHeadersRead = 16 << 20;
constexpr PixelLimits kJpegLimits = {"the JPEG encoder", false, kMaxJpegSide};
// The codec's source asks for blocks until one comes short or its read-ahead is full; the
// next request begins a new fill.
constexpr uint32_t kBlocksPerFill = JPEG_Core::kReadAhead / JPEG_Core::kBlockSize;

// The library's codec over `length` bytes of the input, which also keeps the decompressor
// it reads with: the tool reads the Adobe marker there and sets the stream's colour space
// as ColorTransform says before decoding starts (libjpeg lets a caller do so between the
// header and the start). It notes libjpeg's warnings, and whether the data ran out before
// the end-of-image marker (the codec then ends the stream itself).
class ToolJpegCore : public JPEG_StreamCore {
 public:
  ToolJpegCore(DSIO* out, DSIO* in, int32_t length) : JPEG_StreamCore(out, in), left_(length) {}

  void d_src_init_src(jpeg_decompress_struct* info) override {
    JPEG_StreamCore::d_src_init_src(info);
    info_ = info;
    info->err->emit_message = NoteMessage;
  }

  uint32_t DecoderFillData(unsigned char* data, uint32_t len) override {
    const uint32_t want = std::min(len, left_);
    const uint32_t n = want > 0 ? JPEG_StreamCore::DecoderFillData(data, want) : 0;
    left_ -= n;
    if (n == 0 && fillStarts_) endSupplied_ = true;
    fullBlocks_ = n == kBlockSize ? fullBlocks_ + 1 : 0;
    fillStarts_ = n < kBlockSize || fullBlocks_ % kBlocksPerFill == 0;
    return n;
  }

  jpeg_decompress_struct* Info() const { return info_; }
  bool EndSupplied() const { return endSupplied_; }
  uint32_t Warnings() const { return warnings_; }
  std::string FirstWarning() const { return LibjpegMessage(firstWarning_); }

 private:
  static void NoteMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* core = static_cast<ToolJpegCore*>(static_cast<JPEG_Core*>(info->client_data));
    if (core->warnings_++ == 0) core->firstWarning_.Take(*info);
  }

  uint32_t left_;
  jpeg_decompress_struct* info_ = nullptr;
  bool fillStarts_ = true;
  uint32_t fullBlocks_ = 0;
  bool endSupplied_ = false;
  uint32_t warnings_ = 0;
  LibjpegMessageCode firstWarning_;
};

// How the stream's samples come out: what libjpeg is told the stream holds, what it
// converts to, and what the tool does with the rows.
struct DctColours {
  J_COLOR_SPACE stored = JCS_UNKNOWN;
  JPEG_COLOR_SPACE output = pdfcodecs::kJcsUnknown;
  PixelForm form;
  bool pictured = true;  // a picture can show it
};

// PDF's rule: ColorTransform when given, else the Adobe marker's transform, else 3
// components are converted and 4 are not.
DctColours ChooseColours(const jpeg_decompress_struct& info, const Settings& s, bool picture) {
  const int components = info.num_components;
  const bool adobe = info.saw_Adobe_marker != 0;
  const bool transform = s.Given(kKeyColorTransform) ? s.Get(kKeyColorTransform) != 0
                         : adobe                     ? info.Adobe_transform != 0
                                                     : components == 3;
  DctColours c;
  c.form.shown = picture;
  switch (components) {
    case 1:
      c.stored = info.jpeg_color_space;
      c.output = pdfcodecs::kJcsGrayscale;
      return c;
    case 3:
      c.stored = transform ? JCS_YCbCr : JCS_RGB;
      c.output = pdfcodecs::kJcsRGB;  // written B, G, R
      c.form = {3, true, picture, JpegPixels::kRgb};
      return c;
    case 4:
      // libjpeg writes YCCK converted as Adobe stores CMYK: inverted.
      c.stored = transform ? JCS_YCCK : JCS_CMYK;
      c.output = pdfcodecs::kJcsCMYK;
      c.form = {4, false, picture, adobe ? JpegPixels::kInvertedCmyk : JpegPixels::kCmyk};
      return c;
    default:
      c.stored = info.jpeg_color_space;
      c.form = {static_cast<uint32_t>(components), false, false, JpegPixels::kGrey};
      c.pictured = false;
      return c;
  }
}

struct DctImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t coloursShown = 1;
};

// Why the headers cannot be read: 12-bit samples in a build without them, or damage.
std::string HeaderRefusal(DSIO* in, int32_t length, int64_t start) {
  std::vector<uint8_t> head;
  const int32_t r = ReadInputRange(in, start, std::min(length, kHeadersRead), &head);
  if (!Failed(r) && JpegFramePrecision(head) == 12 && !JPEG_Core::Supports12Bit())
    return "the frame is of 12-bit samples, which this build of libjpeg does not decode (see "
           "'pdfcodecs --version')";
  return "libjpeg cannot read the JPEG headers (damaged, cut short, or of a kind it does not "
         "decode)";
}

// What a decode that ran to its end comes to: done, or a warning telling what libjpeg
// repaired.
int32_t Conclude(const ToolJpegCore& core, int64_t rows, uint32_t height, std::string* note) {
  const std::string written = std::to_string(rows) + " of " + std::to_string(height) + " rows";
  if (core.EndSupplied()) {
    *note = "the JPEG data ends before its end-of-image marker (" + written +
            " written; libjpeg fills what is missing)";
    return pdfcodecs::kWarnDamaged;
  }
  if (core.Warnings() > 0) {
    const uint32_t more = core.Warnings() - 1;
    *note = "libjpeg found damaged data (" + core.FirstWarning() +
            (more > 0 ? "; " + std::to_string(more) + " more warnings" : "") + ")";
    return pdfcodecs::kWarnDamaged;
  }
  return pdfcodecs::kOk;
}

// Decodes the first image of the input to `out`, as raw samples or picture pixels.
int32_t RunDct(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s, bool picture,
               DctImage* image, std::string* note) {
  const int64_t at = in->Seek(pdfcodecs::kSeekSet, start);
  if (at < 0) return pdfcodecs::CodeOf(at);
  PixelSink sink(out, {});
  ToolJpegCore core(&sink, in, length);
  uint32_t colour = 0;
  if (core.ReadPageInfo(&colour, &image->width, &image->height) != pdfcodecs::kDone) {
    *note = HeaderRefusal(in, length, start);
    return pdfcodecs::kErrHeader;
  }
  jpeg_decompress_struct& info = *core.Info();
  const DctColours colours = ChooseColours(info, s, picture);
  if (picture && !colours.pictured) {
    *note = "a picture shows 1, 3 or 4 components; this frame has " +
            std::to_string(info.num_components) + ": --format=raw writes its samples";
    core.FinishDecompress();
    return pdfcodecs::kErrUnsupported;
  }
  info.jpeg_color_space = colours.stored;
  sink.SetForm(colours.form);
  image->coloursShown = picture ? ColoursShown(colours.form.pixels) : colours.form.bytes;
  // libjpeg refuses an empty frame in its header, but a row is never taken for granted.
  const uint32_t rowBytes = std::max(image->width * colours.form.bytes, 1u);
  const int32_t r = core.DecodeImage(nullptr, nullptr, colours.output);
  const int32_t written = sink.Finish();
  if (Failed(r)) {
    *note = "libjpeg stopped after " + std::to_string(sink.Received() / rowBytes) + " of " +
            std::to_string(image->height) + " rows";
    return r;
  }
  if (Failed(written)) return written;
  return Conclude(core, sink.Received() / rowBytes, image->height, note);
}

}  // namespace

int32_t DctDecodeNoting(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
                        std::string* note) {
  if (s.Given(kKeyDecoder)) return JfifDecodeNoting(out, in, length, start, s, note);
  DctImage image;
  return RunDct(out, in, length, start, s, false, &image, note);
}

int32_t DctDecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::string note;
  return DctDecodeNoting(out, in, length, start, s, &note);
}

int32_t DctDecodeShaping(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
                         PictureShape* shape, std::string* note) {
  if (s.Given(kKeyDecoder)) return JfifDecodeShaping(out, in, length, start, s, shape, note);
  DctImage image;
  const int32_t r = RunDct(out, in, length, start, s, true, &image, note);
  if (Failed(r)) return r;
  *shape = PixelPicture(image.width, image.coloursShown);
  return r;
}

int32_t DctEncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  PixelRows rows;
  std::string why;
  const int32_t r = FindPixelInput(s, kJpegLimits, in, length, start, &rows, &why);
  if (Failed(r)) return r;
  // The codec reads R, G, B or grey rows as the input holds them.
  InputWindow pixels(in, start + static_cast<int64_t>(rows.offset),
                     static_cast<int64_t>(rows.Bytes()));
  return pdfcodecs::DCT_Encode(out, &pixels, rows.width, rows.height, rows.components == 1 ? 1 : 0,
                               static_cast<unsigned char>(s.Get(kKeyQuality)));
}

int32_t DctCheckInput(Command direction, const Settings& s, DSIO* in, int64_t length, int64_t start,
                      std::string* why) {
  if (direction == Command::kEncode) return CheckPixelInput(s, kJpegLimits, in, length, start, why);
  return JfifCheckInput(direction, s, in, length, start, why);
}

bool DctSupported(Command, const Settings& s, std::string* why) {
  if (!s.Given(kKeyDecoder) || !s.Given(kKeyColorTransform)) return true;
  *why =
      "--ColorTransform applies to the libjpeg-based decoder; --decoder=jfif writes the "
      "samples as stored";
  return false;
}

}  // namespace pdfcodecs_tool
