/*
 * Reads the headers, colour masks and palette of a bitmap file into a BmpHeader and refuses what
 * the decoder should not be given. ReadBmpHeader drives the helpers in file order over one
 * forward-moving stream: each leaves the position where the next begins, and the final position
 * tells where pixel data may start at the earliest. The helpers share the BmpHeader, later ones
 * relying on the size, depth and compression that earlier ones stored and checked. Each failure
 * returns a result code and sets a text saying why.
 */
#include "bmp_header.h"

#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::kErrFormat;

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeader = 12;      // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr uint32_t kOs2ShortHeader = 16;  // OS/2 2.x, only the first fields
constexpr uint32_t kInfoHeader = 40;      // BITMAPINFOHEADER
constexpr uint32_t kV2Header = 52;        // + red, green, blue masks
constexpr uint32_t kV3Header = 56;        // + alpha mask
constexpr uint32_t kOs2Header = 64;       // OS/2 2.x in full
constexpr uint32_t kV4Header = 108;
constexpr uint32_t kV5Header = 124;
constexpr uint32_t kMaxInfoHeader = kV5Header;

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each high byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t U32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int32_t Fail(std::string* why, const std::string& text, int32_t code = kErrFormat) {
  *why = text;
  return code;
}

// Running out of data inside a header is reported as a format error, because the file itself is
// malformed; other stream codes pass through unchanged.
int32_t ReadExactly(pdfcodecs::DSIO* in, void* buf, uint32_t len, const char* what,
                    std::string* why) {
  const int64_t r = in->Read(buf, static_cast<int32_t>(len));
  if (r >= 0) return pdfcodecs::kOk;
  const int32_t code = pdfcodecs::CodeOf(r);
  return Fail(why, std::string("the file ends inside the ") + what,
              code == pdfcodecs::kErrEndOfData ? kErrFormat : code);
}

// The exact list also bounds the later read: a listed size is at least 12 and at most 124, so
// taking 4 from it cannot wrap and the rest fits the info buffer.
bool KnownHeaderSize(uint32_t size) {
  switch (size) {
    case kCoreHeader:
    case kOs2ShortHeader:
    case kInfoHeader:
    case kV2Header:
    case kV3Header:
    case kOs2Header:
    case kV4Header:
    case kV5Header:
      return true;
    default:
      return false;
  }
}

bool IsOs2(uint32_t size) {
  return size == kCoreHeader || size == kOs2ShortHeader || size == kOs2Header;
}

// The geometry fields; `info` holds the info header after its size field.
int32_t ReadGeometry(const uint8_t* info, BmpHeader* h, std::string* why) {
  // 64 bits hold both the unsigned 16-bit sizes of the core header and the negation of a signed
  // 32-bit height.
  int64_t width, height;
  uint16_t planes;
  if (h->headerSize == kCoreHeader) {
    width = U16(info);
    height = U16(info + 2);
    planes = U16(info + 4);
    h->bitsPerPixel = U16(info + 6);
  } else {
    // Offsets here are 4 less than in the header's own layout, as its size field was read before.
    // The height is signed: -480 becomes 480 rows stored top first.
    width = static_cast<int32_t>(U32(info));
    height = static_cast<int32_t>(U32(info + 4));
    planes = U16(info + 8);
    h->bitsPerPixel = U16(info + 10);
    // The 16-byte header ends after the depth, so its compression is taken as 0.
    h->compression = h->headerSize > kOs2ShortHeader ? U32(info + 12) : 0;
  }
  if (width <= 0) return Fail(why, "the width " + std::to_string(width) + " is not positive");
  if (height == 0) return Fail(why, "the height is 0");
  // A negative height stores rows top first; its smallest value has no row count.
  if (height == INT32_MIN)
    return Fail(why, "the height " + std::to_string(height) +
                         " is out of range (rows stored top first go down to -2147483647)");
  if (planes != 1) return Fail(why, "the plane count is " + std::to_string(planes) + ", not 1");
  h->width = static_cast<uint32_t>(width);
  h->topDown = height < 0;
  h->height = static_cast<uint32_t>(height < 0 ? -height : height);
  return pdfcodecs::kOk;
}

int32_t CheckCoding(const BmpHeader& h, std::string* why) {
  const uint32_t bpp = h.bitsPerPixel, c = h.compression;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(why, "a depth of " + std::to_string(bpp) + " bits per pixel is not supported");
  // Run-length codings are tied to their own depth, and bit fields to 16 or 32 bits under a header
  // that is not OS/2.
  const bool fits =
      c == pdfcodecs::kBmpRgb || (c == pdfcodecs::kBmpRle8 && bpp == 8) ||
      (c == pdfcodecs::kBmpRle4 && bpp == 4) ||
      (c == pdfcodecs::kBmpBitFields && !IsOs2(h.headerSize) && (bpp == 16 || bpp == 32));
  if (!fits)
    return Fail(why, "compression " + std::to_string(c) + " is not supported at " +
                         std::to_string(bpp) + " bits per pixel");
  if (h.topDown && (c == pdfcodecs::kBmpRle8 || c == pdfcodecs::kBmpRle4))
    return Fail(why, "run-length data cannot be stored top row first");
  // The product is taken in 64 bits; in 32 bits, 65536 x 65536 would wrap to 0 and pass.
  if (uint64_t{h.width} * h.height > kMaxBmpPixels)
    return Fail(why,
                std::to_string(h.width) + " x " + std::to_string(h.height) +
                    " pixels are more than the tool holds (" + std::to_string(kMaxBmpPixels) + ")",
                pdfcodecs::kErrLimits);
  return pdfcodecs::kOk;
}

// Must run before ReadPalette: with a 40-byte header the masks are 12 further bytes in the stream,
// and the palette starts behind them. Longer headers carry the masks inside, at byte 40, which is
// info + 36.
int32_t ReadMasks(pdfcodecs::DSIO* in, const uint8_t* info, BmpHeader* h, std::string* why) {
  if (h->compression != pdfcodecs::kBmpBitFields) return pdfcodecs::kOk;
  uint8_t after[12];
  const uint8_t* masks = info + 36;  // inside V2 and later headers
  if (h->headerSize == kInfoHeader) {
    const int32_t r = ReadExactly(in, after, sizeof after, "bit-field masks", why);
    if (r != pdfcodecs::kOk) return r;
    masks = after;
  }
  h->hasMasks = true;
  for (int c = 0; c < 3; ++c) h->masks[c] = U32(masks + 4 * c);
  return pdfcodecs::kOk;
}

// Depths above 8 bits take no palette from the stream. An entry count of 0, or a header too short
// to hold one, means the full table: 16 entries at 4 bits, which take 48 bytes after a core header
// and 64 after the others.
int32_t ReadPalette(pdfcodecs::DSIO* in, const uint8_t* info, BmpHeader* h, std::string* why) {
  if (h->bitsPerPixel > 8) return pdfcodecs::kOk;
  const uint32_t full = 1u << h->bitsPerPixel;
  const uint32_t used = h->headerSize >= kInfoHeader ? U32(info + 28) : 0;
  // Keeps the read within raw, which fits the largest table, 256 entries of 4 bytes.
  if (used > full)
    return Fail(why, std::to_string(used) + " palette entries for " +
                         std::to_string(h->bitsPerPixel) + " bits per pixel");
  h->paletteEntries = used ? used : full;
  const uint32_t entryBytes = h->headerSize == kCoreHeader ? 3 : 4;
  uint8_t raw[256 * 4];
  const int32_t r = ReadExactly(in, raw, h->paletteEntries * entryBytes, "palette", why);
  if (r != pdfcodecs::kOk) return r;
  for (uint32_t i = 0; i < h->paletteEntries; ++i) {
    const uint8_t* e = raw + i * entryBytes;
    // The fourth byte is set to 0 whatever the file holds there; core entries have none.
    h->palette[i] = {e[0], e[1], e[2], 0};
  }
  return pdfcodecs::kOk;
}

}  // namespace

// Run-length data has no size that follows from the geometry, hence 0. Otherwise the stride must
// already be set; its sign gives the row order and is dropped here.
int64_t BmpHeader::PixelBytes() const {
  if (compression == pdfcodecs::kBmpRle8 || compression == pdfcodecs::kBmpRle4) return 0;
  return static_cast<int64_t>(stride < 0 ? -int64_t{stride} : stride) * height;
}

int32_t ReadBmpHeader(pdfcodecs::DSIO* in, BmpHeader* h, std::string* why) {
  *h = BmpHeader();
  const int64_t r = in->Seek(pdfcodecs::kSeekSet, 0);
  if (r < 0) return Fail(why, "the file cannot be read", pdfcodecs::CodeOf(r));

  // Room for the file header and the 4-byte size field that opens the info header, which decides
  // how much to read next.
  uint8_t head[kFileHeaderBytes + 4];
  // The signature is read by itself, so other input is refused after two bytes.
  if (in->Read(head, 2) < 0 || head[0] != 'B' || head[1] != 'M')
    return Fail(why, "not a bitmap file (no 'BM' signature)");
  int32_t code = ReadExactly(in, head + 2, sizeof head - 2, "file header", why);
  if (code != pdfcodecs::kOk) return code;
  h->pixelOffset = U32(head + 10);
  h->headerSize = U32(head + kFileHeaderBytes);
  if (!KnownHeaderSize(h->headerSize))
    return Fail(why, "an info header of " + std::to_string(h->headerSize) + " bytes is unknown");

  uint8_t info[kMaxInfoHeader] = {};
  code = ReadExactly(in, info, h->headerSize - 4, "info header", why);
  if (code != pdfcodecs::kOk) return code;
  // The order matters: the geometry supplies the depth and compression that CheckCoding tests, and
  // the masks and palette are read from the stream with those values already checked.
  if ((code = ReadGeometry(info, h, why)) != pdfcodecs::kOk ||
      (code = CheckCoding(*h, why)) != pdfcodecs::kOk ||
      (code = ReadMasks(in, info, h, why)) != pdfcodecs::kOk ||
      (code = ReadPalette(in, info, h, why)) != pdfcodecs::kOk)
    return code;

  // Only headers that hold are worth the size: a stream is read to its end for it.
  const int64_t size = in->GetSize();
  if (size < 0) return Fail(why, "the file cannot be read", pdfcodecs::CodeOf(size));
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes. A top-down file gets -16 as its stride.
  const uint64_t rowBytes = (uint64_t{h->width} * h->bitsPerPixel + 31) / 32 * 4;
  h->stride = static_cast<int32_t>(h->topDown ? -static_cast<int64_t>(rowBytes) : rowBytes);
  // The position is now just behind the palette. A gap before the pixels is allowed, an overlap
  // with the headers is not, and at least one byte of pixel data must exist, which callers
  // subtracting the offset from the size rely on.
  if (h->pixelOffset < in->GetPosition() || h->pixelOffset >= size)
    return Fail(why, "the pixel data offset " + std::to_string(h->pixelOffset) +
                         " lies outside the file's " + std::to_string(size) +
                         " bytes after its headers");
  return pdfcodecs::kOk;
}

}  // namespace pdfcodecs_tool
