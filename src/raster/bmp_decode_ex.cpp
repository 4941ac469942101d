// BMPDecodeEx: a bitmap's pixel array from a stream into a frame buffer, top row first.
//
// The k-th stored row read lies at first + k x stride and lands in frame-buffer row
// height - 1 - k. Raw rows are read straight into the locked rows and a stream that fails
// or ends inside one is reported; converted rows go through a work row and a stream that
// fails or ends just stops the decoding with the rows done so far.
#include <cstring>

#include "frame/owned.h"
#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"
#include "raster/bit_fields.h"
#include "raster/bmp_stream_job.h"

namespace pdfcodecs {
namespace {

// How stored pixels become frame-buffer pixels, when not copied raw.
enum class Conversion {
  kBitsToColour,     // 1 bit through the palette
  kNibblesToColour,  // 4 bits through the palette
  kNibblesToIndex,   // 4 bits, one index byte each
  kIndexToColour,    // 8 bits through the palette
  kRgbToColour,      // 24 bits plus alpha
  kFields16,         // 16-bit bit fields: blue, green, red (and alpha when wide)
  kFields32,         // 32-bit bit fields: blue, green, red, alpha
};

struct Converter {
  Conversion kind;
  bool wide;
  uint8_t alpha;  // 32-bit fields: the fourth byte of every pixel
  const ColourTable* colours;
  const ScaledFields* fields;

  // Bytes a frame-buffer pixel takes.
  uint32_t OutBytes() const {
    if (kind == Conversion::kNibblesToIndex) return 1;
    return kind == Conversion::kFields16 && !wide ? 3 : 4;
  }
  // Stored bytes of `n` pixels.
  uint64_t InBytes(uint64_t n) const {
    switch (kind) {
      case Conversion::kBitsToColour:
        return (n + 7) / 8;
      case Conversion::kNibblesToColour:
      case Conversion::kNibblesToIndex:
        return (n + 1) / 2;
      case Conversion::kIndexToColour:
        return n;
      case Conversion::kRgbToColour:
        return 3 * n;
      case Conversion::kFields16:
        return 2 * n;
      case Conversion::kFields32:
        return 4 * n;
    }
    return 0;
  }
  // Whether a row cut short keeps its whole pixels (these paths read pixel by pixel).
  bool KeepsPartialRow() const {
    return kind == Conversion::kFields16 || kind == Conversion::kFields32;
  }
  void Run(const uint8_t* src, uint32_t n, uint8_t* dst) const;
};

void Converter::Run(const uint8_t* src, uint32_t n, uint8_t* dst) const {
  const uint8_t(*bgra)[4] = colours ? colours->bgra : nullptr;
  switch (kind) {
    case Conversion::kBitsToColour:
      for (uint32_t x = 0; x < n; ++x, dst += 4)
        std::memcpy(dst, bgra[(src[x / 8] >> (7 - x % 8)) & 1], 4);
      return;
    case Conversion::kNibblesToColour:
      for (uint32_t x = 0; x < n; ++x, dst += 4)
        std::memcpy(dst, bgra[(x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4], 4);
      return;
    case Conversion::kNibblesToIndex:
      for (uint32_t x = 0; x < n; ++x)
        dst[x] = static_cast<uint8_t>((x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4);
      return;
    case Conversion::kIndexToColour:
      for (uint32_t x = 0; x < n; ++x, dst += 4) std::memcpy(dst, bgra[src[x]], 4);
      return;
    case Conversion::kRgbToColour:
      for (uint32_t x = 0; x < n; ++x, src += 3, dst += 4) {
        std::memcpy(dst, src, 3);
        dst[3] = alpha;
      }
      return;
    case Conversion::kFields16:
      for (uint32_t x = 0; x < n; ++x, src += 2, dst += OutBytes()) {
        const uint32_t v = src[0] | static_cast<uint32_t>(src[1]) << 8;
        for (uint32_t c = 0; c < 3; ++c) dst[2 - c] = fields->Channel(c, v);
        if (wide) dst[3] |= alpha;
      }
      return;
    case Conversion::kFields32:
      for (uint32_t x = 0; x < n; ++x, src += 4, dst += 4) {
        const uint32_t v = src[0] | static_cast<uint32_t>(src[1]) << 8 |
                           static_cast<uint32_t>(src[2]) << 16 |
                           static_cast<uint32_t>(src[3]) << 24;
        for (uint32_t c = 0; c < 3; ++c) dst[2 - c] = fields->Channel(c, v);
        dst[3] = alpha;
      }
      return;
  }
}

// What a row body asks of the loop.
struct RowStep {
  bool stop;
  int32_t code;
};
constexpr RowStep kNextRow{false, kOk};

// For each stored row: seek to it, lock its frame-buffer row, run `body`, unlock, tick.
// `quiet`: a failed seek ends the decoding with 0 instead of its code.
template <class Body>
int32_t EachStoredRow(const StreamJob& job, bool quiet, Body body) {
  for (uint32_t k = 0; k < job.height; ++k) {
    const int64_t s = job.in->Seek(kSeekSet, job.first + static_cast<int64_t>(k) * job.stride);
    if (s < 0) return quiet ? kOk : CodeOf(s);
    DBitsData bits{};
    int32_t status = kOk;
    uint8_t* row = LockFrameRow(job, int64_t{job.height} - 1 - k, &bits, &status);
    if (!row) return Failed(status) ? status : kBmpFailed;
    const RowStep step = body(row, bits.byteCount);
    job.frame->UnlockRow(&bits);
    if (step.stop) return step.code;
    job.callback->Tick(1);
  }
  return kOk;
}

uint64_t RawRowBytes(const StreamJob& job) {
  const uint64_t w = job.width;
  switch (job.bitsPerPixel) {
    case 1:
      return (w + 7) / 8;
    case 8:
      return w;
    case 24:
      return 3 * w;
    default:
      return 4 * w;
  }
}

int32_t CopyRawRows(const StreamJob& job) {
  job.frame->SetDirectAccess(1);
  const uint64_t rowBytes = RawRowBytes(job);
  const bool opaque = job.bitsPerPixel == 32 && !(job.flags & kBmpExpand);
  return EachStoredRow(job, false, [&](uint8_t* row, uint32_t byteCount) {
    uint64_t got = 0;
    const int32_t r = ReadRow(job.in, row, rowBytes < byteCount ? rowBytes : byteCount, &got);
    if (Failed(r)) return RowStep{true, r};
    if (opaque) {
      const uint32_t n = job.frame->width < byteCount / 4 ? job.frame->width : byteCount / 4;
      for (uint32_t x = 0; x < n; ++x) row[4 * x + 3] = 255;
    }
    return kNextRow;
  });
}

int32_t ConvertRows(const StreamJob& job, const Converter& convert, uint8_t* work) {
  const uint32_t width = job.Pixels();
  return EachStoredRow(job, true, [&](uint8_t* row, uint32_t byteCount) {
    const uint32_t fit = byteCount / convert.OutBytes();
    const uint32_t n = width < fit ? width : fit;
    uint64_t got = 0;
    if (Failed(ReadRow(job.in, work, convert.InBytes(n), &got))) {
      if (convert.KeepsPartialRow())
        convert.Run(work, static_cast<uint32_t>(got / convert.InBytes(1)), row);
      return RowStep{true, kOk};
    }
    convert.Run(work, n, row);
    return kNextRow;
  });
}

// The fourth byte of a 32-bit bit-field pixel: the flags' alpha byte whenever they ask for
// colour, whatever the frame buffer's depth; else opaque.
uint8_t FieldsAlpha(const StreamJob& job) {
  return (job.flags & kBmpExpand) ? job.Alpha() : 255;
}

// Allocates what the conversion needs and runs it; -1 when memory is short.
int32_t Convert(const StreamJob& job, Conversion kind) {
  const uint8_t alpha = kind == Conversion::kFields32 ? FieldsAlpha(job) : job.Alpha();
  Converter convert{kind, job.Wide(), alpha, nullptr, nullptr};
  // The work row is as wide as what can land, never more.
  MKBlock work(static_cast<size_t>(convert.InBytes(job.Pixels())));
  if (!work) return kBmpFailed;

  ColourTable colours;
  if (kind == Conversion::kBitsToColour || kind == Conversion::kNibblesToColour ||
      kind == Conversion::kIndexToColour) {
    MakeColourTable(job, &colours);
    convert.colours = &colours;
  }
  if (kind != Conversion::kFields16 && kind != Conversion::kFields32)
    return ConvertRows(job, convert, work.get());

  MKBlock table(ScaledFields::kTableBytes);
  if (!table) return kBmpFailed;
  const uint32_t* masks =
      kind == Conversion::kFields16 ? MasksFor16(job.compression, job.masks) : job.masks;
  const ScaledFields fields(masks, table.get());
  convert.fields = &fields;
  return ConvertRows(job, convert, work.get());
}

bool PlainMasks32(const uint32_t* masks) {
  return !masks || (masks[kRed] == 0xFF0000 && masks[kGreen] == 0xFF00 && masks[kBlue] == 0xFF);
}

int32_t DecodeByDepth(const StreamJob& job) {
  switch (job.bitsPerPixel) {
    case 1:
      return job.ExpandIndices() ? Convert(job, Conversion::kBitsToColour) : CopyRawRows(job);
    case 4:
      if (job.compression == kBmpRle4) return DecodeRunsToFrame(job);
      return Convert(
          job, job.ExpandIndices() ? Conversion::kNibblesToColour : Conversion::kNibblesToIndex);
    case 8:
      if (job.compression == kBmpRle8) return DecodeRunsToFrame(job);
      return job.ExpandIndices() ? Convert(job, Conversion::kIndexToColour) : CopyRawRows(job);
    case 16:
      return Convert(job, Conversion::kFields16);
    case 24:
      return job.Wide() ? Convert(job, Conversion::kRgbToColour) : CopyRawRows(job);
    default:
      return job.compression == kBmpBitFields && !PlainMasks32(job.masks)
                 ? Convert(job, Conversion::kFields32)
                 : CopyRawRows(job);
  }
}

bool Supported(uint32_t bitsPerPixel, uint32_t compression) {
  switch (bitsPerPixel) {
    case 1:
    case 16:
    case 24:
      return true;
    case 4:
      return compression == kBmpRgb || compression == kBmpRle4;
    case 8:
      return compression == kBmpRgb || compression == kBmpRle8;
    case 32:
      return compression == kBmpRgb || compression == kBmpBitFields;
    default:
      return false;
  }
}

}  // namespace

int32_t BMPDecodeEx(uint32_t bitsPerPixel, uint32_t width, uint32_t height, DSIO* in,
                    int32_t stride, DFrameBuffer* frameBuffer, uint32_t compression,
                    const uint32_t* masks, DCallback& callback, uint32_t flags, RGBQUAD* palette) {
  if (!Supported(bitsPerPixel, compression) || !in || !frameBuffer) return kBmpFailed;
  const int64_t at = in->GetPosition();
  if (at < 0) return CodeOf(at);
  StreamJob job{bitsPerPixel, width, height,    in,    stride,  frameBuffer,
                compression,  masks, &callback, flags, palette, at};
  if (stride < 0 && height > 1) {
    // Rows stored top first: the bottom one is the last.
    const uint64_t span = static_cast<uint64_t>(-job.stride) * (height - 1);
    if (span > static_cast<uint64_t>(INT64_MAX - at)) return kBmpFailed;
    job.first = at + static_cast<int64_t>(span);
    const int64_t s = in->Seek(kSeekSet, job.first);
    if (s < 0) return CodeOf(s);
  } else if (height > 1) {
    const uint64_t span = static_cast<uint64_t>(job.stride) * (height - 1);
    if (span > static_cast<uint64_t>(INT64_MAX - at)) return kBmpFailed;
  }
  return DecodeByDepth(job);
}

}  // namespace pdfcodecs
