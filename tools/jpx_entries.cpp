#include "jpx_entries.h"

#include <utility>
#include <vector>

#include "image_output.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"
#include "pixel_input.h"
#include "pixel_sink.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::Failed;

constexpr PixelLimits kJpxLimits = {"the JPEG 2000 encoder", false, 1u << 24};

// What J2K_Decode wrote of an image: rows of 1-bit grey pixels eight to a byte, or of
// `samples` bytes a pixel.
struct JpxRows {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samples = 0;
  bool bilevel = false;
};

// The header as J2K_GetStreamInfo reads it; 0 or its failure.
int32_t ReadHeader(DSIO* in, int64_t start, JpxRows* rows, uint32_t* components, uint32_t* bits) {
  pdfcodecs::JPEG_COLOR_SPACE space = pdfcodecs::kJcsUnknown;
  return pdfcodecs::J2K_GetStreamInfo(in, start, rows->width, rows->height, *components, *bits,
                                      space);
}

// The shape of `size` bytes of rows; false when they are no whole number of pixels. The
// decoder chooses what it writes (three components as B, G, R, others as stored), so the
// bytes tell it.
bool FindShape(size_t size, uint32_t components, uint32_t bits, JpxRows* rows) {
  const uint64_t pixels = uint64_t{rows->width} * rows->height;
  rows->bilevel = components == 1 && bits == 0;
  if (rows->bilevel) return size == uint64_t{(rows->width + 7) / 8} * rows->height;
  if (pixels == 0 || size % pixels != 0 || size == 0) return false;
  rows->samples = static_cast<uint32_t>(size / pixels);
  return true;
}

// Decodes the image into memory, then writes it on with R, G, B in PDF's order.
int32_t RunJpx(DSIO* out, DSIO* in, int64_t start, bool picture, JpxRows* rows, std::string* note) {
  uint32_t components = 0, bits = 0;
  if (Failed(ReadHeader(in, start, rows, &components, &bits))) {
    *note =
        "the JPEG 2000 header cannot be read (neither a JP2 file nor a code stream, or cut "
        "short)";
    return pdfcodecs::kErrHeader;
  }
  pdfcodecs::DSizedMemoryBlock decoded;
  const int64_t created = decoded.Create(0, 0);
  if (created < 0) return pdfcodecs::CodeOf(created);
  uint32_t width = 0, height = 0;
  unsigned char count = 0;
  const int32_t r = pdfcodecs::J2K_Decode(&decoded, in, &width, &height, &count, start);
  if (Failed(r)) {
    *note =
        "the JPEG 2000 decoder failed (damaged or cut-short data, or a kind it does not "
        "decode)";
    return r;
  }
  uint8_t* data = decoded.GetDataPtr();
  const size_t size = data ? static_cast<size_t>(decoded.GetSize()) : 0;
  if (size == 0) {
    *note = "the JPEG 2000 decoder writes no rows for this image (" + std::to_string(components) +
            " components)";
    return pdfcodecs::kErrUnsupported;
  }
  if (!FindShape(size, components, bits, rows)) {
    *note = "the decoder wrote " + std::to_string(size) + " bytes, no whole number of " +
            std::to_string(rows->width) + " x " + std::to_string(rows->height) + " pixels";
    return pdfcodecs::kErrDamaged;
  }
  if (picture && !rows->bilevel && rows->samples != 1 && rows->samples != 3) {
    *note = "a picture shows grey or RGB; this image has " + std::to_string(rows->samples) +
            " components: --format=raw writes them";
    return pdfcodecs::kErrUnsupported;
  }
  if (rows->samples == 3)
    for (size_t i = 0; i + 2 < size; i += 3) std::swap(data[i], data[i + 2]);
  return WriteAll(out, data, size);
}

}  // namespace

int32_t JpxDecodeNoting(DSIO* out, DSIO* in, int32_t, int64_t start, const Settings&,
                        std::string* note) {
  JpxRows rows;
  return RunJpx(out, in, start, false, &rows, note);
}

int32_t JpxDecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::string note;
  return JpxDecodeNoting(out, in, length, start, s, &note);
}

int32_t JpxDecodeShaping(DSIO* out, DSIO* in, int32_t, int64_t start, const Settings&,
                         PictureShape* shape, std::string* note) {
  JpxRows rows;
  const int32_t r = RunJpx(out, in, start, true, &rows, note);
  if (Failed(r)) return r;
  *shape = PixelPicture(rows.width, rows.bilevel ? 1 : rows.samples, rows.bilevel ? 1 : 8);
  return r;
}

int32_t JpxEncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::vector<uint8_t> data;
  PixelRows rows;
  int32_t r = ReadPixelInput(s, kJpxLimits, in, length, start, &data, &rows);
  if (Failed(r)) return r;
  // The codec takes B, G, R.
  if (rows.components == 3)
    for (size_t i = 0; i + 2 < data.size(); i += 3) std::swap(data[i], data[i + 2]);
  // The codec class itself, as J2K_Encode drives it, but on the rows already in memory (no
  // second copy of the image) and in either form.
  const uint32_t components = rows.components;
  const auto form =
      s.Get(kKeyJp2) ? pdfcodecs::JPEG2000::kFmtJP2 : pdfcodecs::JPEG2000::kFmtCodestream;
  pdfcodecs::JPEG2000_Stream codec(nullptr, out);
  r = codec.Encode(form, rows.width, rows.height, components * 8, components, data.data(),
                   static_cast<uint32_t>(s.Get(kKeyQuality)));
  return Failed(r) || codec.LastStreamResult() >= 0 ? r
                                                    : pdfcodecs::CodeOf(codec.LastStreamResult());
}

int32_t JpxCheckInput(Command direction, const Settings& s, DSIO* in, int64_t length, int64_t start,
                      std::string* why) {
  if (direction == Command::kEncode) return CheckPixelInput(s, kJpxLimits, in, length, start, why);
  JpxRows rows;
  uint32_t components = 0, bits = 0;
  if (!Failed(ReadHeader(in, start, &rows, &components, &bits))) return pdfcodecs::kOk;
  *why = length == 0 ? "the input is empty"
                     : "the input is neither a JP2 file nor a JPEG 2000 code stream (or its "
                       "header is cut short)";
  return pdfcodecs::kErrFormat;
}

}  // namespace pdfcodecs_tool
