#include "jfif_entries.h"

#include <algorithm>
#include <vector>

#include "bilevel_input.h"
#include "image_output.h"
#include "jpeg_pixels.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/results.h"
#include "pixel_sink.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DJFIFDecoder;
using pdfcodecs::DSIO;
using pdfcodecs::Failed;

constexpr uint32_t kInputChunk = 1 << 16;
// A multiple of 12: every full chunk holds whole pixels of 1, 3 or 4 samples.
constexpr uint32_t kOutputChunk = 12 * 5461;
constexpr uint32_t kUnknownOffset = 0xFFFFFFFF;

// Hands the decoder the input in chunks and, once it is used up, an end-of-image marker in
// place of what is missing, so that what the scans decoded so far still comes out.
class InputFeed {
 public:
  InputFeed(DSIO* in, int32_t length, int64_t start)
      : in_(in),
        remaining_(length),
        start_(start),
        buffer_(std::min<uint32_t>(length, kInputChunk)) {}

  // kDone, kNeedInput when nothing is left to give, or the stream's failure.
  int32_t Next(DJFIFDecoder& d) {
    if (remaining_ > 0) {
      const bool first = next_ == 0;
      if (first) {
        const int64_t at = in_->Seek(pdfcodecs::kSeekSet, start_);
        if (at < 0) return pdfcodecs::CodeOf(at);
      }
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(remaining_, kInputChunk));
      const int64_t got = in_->Read(buffer_.data(), n);
      if (got < 0) return pdfcodecs::CodeOf(got);
      if (got != n) return pdfcodecs::kErrEndOfData;
      remaining_ -= n;
      next_ += n;
      d.SetInputBuffer(buffer_.data(), static_cast<uint32_t>(n), first ? 0 : kUnknownOffset);
      return pdfcodecs::kDone;
    }
    if (endAdded_) return pdfcodecs::kNeedInput;
    endAdded_ = true;
    d.SetInputBuffer(endOfImage_, sizeof endOfImage_, kUnknownOffset);
    return pdfcodecs::kDone;
  }
  bool EndAdded() const { return endAdded_; }

 private:
  DSIO* in_;
  int64_t remaining_;
  int64_t start_;
  int64_t next_ = 0;
  std::vector<uint8_t> buffer_;
  unsigned char endOfImage_[2] = {0xFF, 0xD9};
  bool endAdded_ = false;
};

// Where the rows go: as the decoder writes them, or as a picture's RGB or grey pixels.
struct RowTarget {
  DSIO* out;
  bool picture;
  JpegPixels pixels = JpegPixels::kGrey;
};

struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  uint64_t bytes = 0;  // delivered to the target

  uint64_t Rows() const {
    const uint64_t row = uint64_t{width} * components;
    return row ? bytes / row : 0;
  }
  std::string RowsText() const {
    return std::to_string(Rows()) + " of " + std::to_string(height) + " rows";
  }
};

// At the first scan: checks the frame and chooses the pixels of a picture. 0, or a result
// code with why.
int32_t BeginOutput(DJFIFDecoder& d, RowTarget* target, std::string* why) {
  *why = JfifFrameRefusal(d);
  if (!why->empty()) return pdfcodecs::kErrUnsupported;
  if (!target->picture) return pdfcodecs::kOk;
  const uint32_t n = d.GetComponentsCount();
  if (ChooseJpegPixels(n, d.IsAdobeMarkerFound() != 0, d.GetAdobeMarkerValue(), &target->pixels))
    return pdfcodecs::kOk;
  *why = "a picture shows 1, 3 or 4 components; this frame has " + std::to_string(n) +
         ": --format=raw writes its samples";
  return pdfcodecs::kErrUnsupported;
}

// The chunk's `n` bytes to the target (pictures converted in place); a result code.
int32_t Deliver(RowTarget& target, uint8_t* chunk, uint32_t n, Decoded* decoded) {
  if (n == 0) return pdfcodecs::kOk;
  decoded->bytes += n;
  if (!target.picture) return WriteAll(target.out, chunk, n);
  const uint32_t count = n / SamplesPerPixel(target.pixels);
  ConvertJpegPixels(target.pixels, chunk, count, chunk);
  return WriteAll(target.out, chunk, size_t{count} * ColoursShown(target.pixels));
}

// What a run that ended with `r` (kImageComplete, the feed's kNeedInput or a failure)
// comes to: the result and the note that tells it.
int32_t Conclude(int32_t r, bool started, bool endAdded, const Decoded& d, std::string* note) {
  if (r == pdfcodecs::kNeedInput) {
    *note = "the JPEG data ends before the image is complete (" + d.RowsText() + " written)";
    return d.Rows() > 0 ? pdfcodecs::kWarnDamaged : pdfcodecs::kErrDamaged;
  }
  if (Failed(r)) {
    if (note->empty()) *note = "the JPEG decoder stopped after " + d.RowsText();
    return r;
  }
  if (d.width == 0) {
    *note = "the JPEG data holds no frame header";
    return pdfcodecs::kErrFormat;
  }
  if (!started || d.Rows() == 0) {
    *note = "the JPEG data holds no scan that gives a row";
    return pdfcodecs::kErrDamaged;
  }
  if (endAdded) {
    *note = "the JPEG data ends without its end-of-image marker (" + d.RowsText() + " written)";
    return pdfcodecs::kWarnDamaged;
  }
  if (d.Rows() < d.height) {
    *note = "the scans end early: " + d.RowsText() + " written";
    return pdfcodecs::kWarnDamaged;
  }
  return pdfcodecs::kOk;
}

// Decodes the first image of the input to `target`; the result, with `note` telling what
// went wrong.
int32_t RunDecoder(DSIO* in, int32_t length, int64_t start, RowTarget& target, Decoded* decoded,
                   std::string* note) {
  DJFIFDecoder d;
  d.SetFlags(DJFIFDecoder::kModeMask, DJFIFDecoder::kDecode | DJFIFDecoder::kDecodeToOutput);
  InputFeed feed(in, length, start);
  std::vector<uint8_t> chunk;
  int32_t r = feed.Next(d);
  while (!Failed(r)) {
    r = d.ProcessDecode();
    if (r == pdfcodecs::kNeedInput) {
      r = feed.Next(d);
      if (r == pdfcodecs::kNeedInput) break;
    } else if (r == pdfcodecs::kNeedOutput && chunk.empty()) {
      // The first scan waits for an output area: the frame is known.
      decoded->width = d.WidthImage();
      decoded->height = d.HeightImage();
      decoded->components = d.GetComponentsCount();
      r = BeginOutput(d, &target, note);
      if (Failed(r)) return r;
      chunk.resize(kOutputChunk);
      d.InitLinearOutputBuffer();
      d.SetOutputBuffer(chunk.data(), kOutputChunk);
    } else if (r == pdfcodecs::kNeedOutput) {
      r = Deliver(target, chunk.data(), d.GetLastWritten(), decoded);
      d.SetOutputBuffer(chunk.data(), kOutputChunk);
    } else {
      break;
    }
  }
  if (decoded->width == 0) decoded->width = d.WidthImage();
  // What the decoder wrote before it stopped is kept, whatever stopped it.
  const int32_t last =
      chunk.empty() ? pdfcodecs::kOk : Deliver(target, chunk.data(), d.GetLastWritten(), decoded);
  if (Failed(last) && !Failed(r)) return last;
  return Conclude(r, !chunk.empty(), feed.EndAdded(), *decoded, note);
}

}  // namespace

std::string JfifFrameRefusal(DJFIFDecoder& d) {
  const uint32_t type = d.GetTypeJPEG();
  std::string kind;
  if (type & 0x08)
    kind = "arithmetic-coded";
  else if (type & 0x02)
    kind = "lossless";
  else if (type & 0x04)
    kind = "hierarchical (differential)";
  else if (d.GetBitsPerChannel() != 8)
    kind = "of " + std::to_string(d.GetBitsPerChannel()) + "-bit samples";
  if (!kind.empty())
    return "the frame is " + kind +
           "; the library's JPEG decoder takes Huffman-coded DCT frames of 8-bit samples";
  if (d.WidthImage() == 0 || d.HeightImage() == 0)
    return "the frame is " + std::to_string(d.WidthImage()) + " x " +
           std::to_string(d.HeightImage()) +
           " pixels (a height given later by a DNL marker is not supported)";
  return {};
}

int32_t JfifDecodeNoting(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings&,
                         std::string* note) {
  RowTarget target{out, false};
  Decoded decoded;
  return RunDecoder(in, length, start, target, &decoded, note);
}

int32_t JfifDecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::string note;
  return JfifDecodeNoting(out, in, length, start, s, &note);
}

int32_t JfifDecodeShaping(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings&,
                          PictureShape* shape, std::string* note) {
  RowTarget target{out, true};
  Decoded decoded;
  const int32_t r = RunDecoder(in, length, start, target, &decoded, note);
  if (Failed(r)) return r;
  *shape = PixelPicture(decoded.width, ColoursShown(target.pixels));
  return r;
}

int32_t JfifCheckInput(Command, const Settings&, DSIO* in, int64_t length, int64_t start,
                       std::string* why) {
  std::vector<uint8_t> head;
  const int32_t r =
      ReadInputRange(in, start, static_cast<int32_t>(std::min<int64_t>(length, 4)), &head);
  if (Failed(r)) return r;
  if (!head.empty() && DJFIFDecoder::CheckStreamFormat(
                           head.data(), static_cast<uint32_t>(head.size())) == pdfcodecs::kDone)
    return pdfcodecs::kOk;
  *why = length == 0
             ? "the input is empty"
             : "the input is not a JPEG stream: it does not start with the SOI marker FF D8";
  return pdfcodecs::kErrFormat;
}

}  // namespace pdfcodecs_tool
