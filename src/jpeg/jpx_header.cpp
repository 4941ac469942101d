/*
 * Finds a JPEG 2000 image's size, component count, precision and colour space without decoding it,
 * reading only through the codec's own read and seek callbacks. ReadJpxHeader tries a box at
 * position 0: a signature box leads along the box chain to jp2h, and any other start is read again
 * from 0 as a bare code stream. A failure of either reader becomes kErrHeader. PeekJpxHead and
 * JpxFormatOf stand apart from this: one fetches the leading bytes and steps back, the other
 * compares such bytes with two fixed starts.
 */
#include "jpeg/jpx_header.h"

#include <climits>
#include <cstring>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Packs the characters big-endian, so a type compares directly with Be32 of the input: "jp2h"
// gives 0x6A703268. The cast to uint8_t keeps a negative char from spreading its sign over the
// other bytes.
constexpr uint32_t BoxType(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

constexpr uint32_t kBoxSignature = BoxType("jP  ");
constexpr uint32_t kBoxHeader = BoxType("jp2h");
constexpr uint32_t kBoxImageHeader = BoxType("ihdr");
constexpr uint32_t kBoxColour = BoxType("colr");
constexpr uint16_t kMarkerSOC = 0xFF4F;
constexpr uint16_t kMarkerSIZ = 0xFF51;
constexpr uint8_t kColourEnumerated = 1;
constexpr uint8_t kColourRestrictedIcc = 2;
constexpr uint8_t kSizPrecisionMask = 0x7F;

uint32_t Be16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 8 | p[1];
}
uint32_t Be32(const uint8_t* p) {
  return Be16(p) << 16 | Be16(p + 2);
}

// Reads at absolute positions of the input through the callbacks.
class Cursor {
 public:
  explicit Cursor(JPEG2000& codec) : codec_(codec) {}

  bool MoveTo(int64_t at) {
    // Input_Seek takes a 32-bit offset, so a position that would not survive the cast is refused
    // first.
    if (at < 0 || at > INT32_MAX) return false;
    if (codec_.Input_Seek(static_cast<int32_t>(at), kSeekSet) != 0) return false;
    at_ = at;
    return true;
  }
  // Exactly `n` bytes from the current position.
  bool Read(uint8_t* buf, uint32_t n) {
    uint32_t done = 0;
    while (done < n) {
      const int32_t ask = static_cast<int32_t>(n - done);
      const int32_t got = codec_.Input_Read(reinterpret_cast<char*>(buf + done), ask);
      // A callback may give fewer bytes than asked, and the loop then asks for the rest; zero, a
      // negative result or a count above the request fails the read.
      if (got <= 0 || got > ask) return false;
      done += static_cast<uint32_t>(got);
    }
    at_ += n;
    return true;
  }
  bool Skip(uint32_t n) { return MoveTo(at_ + n); }
  int64_t at() const { return at_; }

 private:
  JPEG2000& codec_;
  int64_t at_ = 0;
};

struct Box {
  int64_t start;
  uint32_t type;
  uint64_t length;  // 0: to the end of the data
  uint32_t headerLength;
};

// Reads the box header at `at`, leaving the cursor after it. A length below the header's
// own would not move on, and one beyond what a seek can address cannot be followed.
bool ReadBox(Cursor& c, int64_t at, Box* box) {
  uint8_t b[16];
  if (!c.MoveTo(at) || !c.Read(b, 8)) return false;
  box->start = at;
  box->type = Be32(b + 4);
  box->length = Be32(b);
  box->headerLength = 8;
  // A 32-bit length of 1 says that the real one follows in 64 bits: high half 0 and low half 40
  // give a length of 40, of which 16 are header and 24 contents.
  if (box->length == 1) {
    if (!c.Read(b + 8, 8)) return false;
    box->length = static_cast<uint64_t>(Be32(b + 8)) << 32 | Be32(b + 12);
    box->headerLength = 16;
  }
  if (box->length == 0) return true;
  return box->length >= box->headerLength && box->length <= static_cast<uint64_t>(INT32_MAX);
}

// The length must not be 0, or the result would be the same box again. Start and length are each
// at most INT32_MAX, so the sum cannot overflow.
int64_t NextBox(const Box& box) {
  return box.start + static_cast<int64_t>(box.length);
}

bool ReadCodestream(Cursor& c, JpxHeader* h) {
  uint8_t siz[40];
  if (!c.MoveTo(0) || !c.Read(siz, 4)) return false;
  if (Be16(siz) != kMarkerSOC || Be16(siz + 2) != kMarkerSIZ) return false;
  // Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz.
  if (!c.Read(siz, 38)) return false;
  const uint32_t xsiz = Be32(siz + 4), ysiz = Be32(siz + 8);
  const uint32_t xosiz = Be32(siz + 12), yosiz = Be32(siz + 16);
  const uint32_t csiz = Be16(siz + 36);
  // An image area that is empty or turned round is no image.
  if (xosiz >= xsiz || yosiz >= ysiz || csiz == 0) return false;
  // The size is what remains of the grid after the image offset: xsiz 1000 and xosiz 200 give a
  // width of 800.
  h->width = xsiz - xosiz;
  h->height = ysiz - yosiz;
  uint8_t component[3];  // Ssiz, XRsiz, YRsiz
  for (uint32_t i = 0; i < csiz; ++i) {
    if (!c.Read(component, 3)) return false;
    // The top bit of Ssiz marks signed samples and is dropped: 0x87 leaves 7, which means 8 bits.
    if (i == 0) h->depth = component[0] & kSizPrecisionMask;
  }
  // Several components are reported as three of 8 bits in sRGB, whatever their number: csiz 4
  // still gives components 3 and depth 7.
  if (csiz == 1) {
    h->components = 1;
    h->space = JPEG2000::kSpaceGrey;
  } else {
    h->components = 3;
    h->space = JPEG2000::kSpaceSRGB;
    h->depth = 7;
  }
  h->codestream = 1;
  return true;
}

bool ReadImageHeaderBox(Cursor& c, JpxHeader* h) {
  uint8_t b[11];  // HEIGHT, WIDTH, NC, BPC
  if (!c.Read(b, sizeof b)) return false;
  h->height = Be32(b);
  h->width = Be32(b + 4);
  h->components = static_cast<uint16_t>(Be16(b + 8));
  h->depth = b[10];
  return h->height != 0 && h->width != 0 && h->components != 0;  // else no image
}

bool ReadColourBox(Cursor& c, JpxHeader* h) {
  uint8_t b[7];  // METH, PREC, APPROX, EnumCS
  if (!c.Read(b, 3)) return false;
  // An ICC profile has no enumerated number, so kSpaceNone is reported and the profile stays
  // unread.
  if (b[0] == kColourRestrictedIcc) {
    h->space = JPEG2000::kSpaceNone;
    return true;
  }
  if (b[0] != kColourEnumerated || !c.Read(b + 3, 4)) return false;
  h->space = Be32(b + 3);
  return true;
}

// The sub-boxes of jp2h until both ihdr and colr have been seen or the chain ends.
bool ReadJp2Header(Cursor& c, const Box& jp2h, JpxHeader* h) {
  bool imageHeader = false, colour = false;
  int64_t at = jp2h.start + jp2h.headerLength;
  const int64_t end = jp2h.length ? NextBox(jp2h) : INT64_MAX;
  Box box;
  while (!(imageHeader && colour) && at < end && ReadBox(c, at, &box)) {
    if (box.type == kBoxImageHeader && !imageHeader) {
      if (!ReadImageHeaderBox(c, h)) return false;
      imageHeader = true;
    } else if (box.type == kBoxColour && !colour) {
      if (!ReadColourBox(c, h)) return false;
      colour = true;
    }
    if (box.length == 0) break;
    at = NextBox(box);
    if (!c.MoveTo(at)) return false;
  }
  return imageHeader;
}

bool ReadJp2(Cursor& c, const Box& signature, JpxHeader* h) {
  if (signature.length == 0) return false;
  Box box;
  for (int64_t at = NextBox(signature);; at = NextBox(box)) {
    if (!ReadBox(c, at, &box) || box.length == 0) return false;
    if (box.type == kBoxHeader) break;
  }
  h->codestream = 0;
  return ReadJp2Header(c, box, h);
}

}  // namespace

int32_t ReadJpxHeader(JPEG2000& codec, JpxHeader* header) {
  Cursor c(codec);
  JpxHeader h;
  Box first;
  const bool jp2 = ReadBox(c, 0, &first) && first.type == kBoxSignature;
  // Both readers fill a local header, so a failure leaves the caller's untouched.
  if (!(jp2 ? ReadJp2(c, first, &h) : ReadCodestream(c, &h))) return kErrHeader;
  *header = h;
  return kDone;
}

// On a short input only the returned number of bytes in head is set.
uint32_t PeekJpxHead(JPEG2000& codec, uint8_t (&head)[kJpxSignatureBytes]) {
  int32_t got = 0;
  while (got < static_cast<int32_t>(kJpxSignatureBytes)) {
    const int32_t ask = static_cast<int32_t>(kJpxSignatureBytes) - got;
    const int32_t n = codec.Input_Read(reinterpret_cast<char*>(head + got), ask);
    if (n <= 0 || n > ask) break;
    got += n;
  }
  if (got) codec.Input_Seek(-got, kSeekCur);
  return static_cast<uint32_t>(got);
}

JPEG2000::JPEG2000_Fmt JpxFormatOf(const uint8_t* bytes, uint32_t size) {
  static constexpr uint8_t kJp2Signature[kJpxSignatureBytes] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                                                0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  static constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
  if (size >= sizeof kJp2Signature && std::memcmp(bytes, kJp2Signature, sizeof kJp2Signature) == 0)
    return JPEG2000::kFmtJP2;
  if (size >= sizeof kCodestreamStart &&
      std::memcmp(bytes, kCodestreamStart, sizeof kCodestreamStart) == 0)
    return JPEG2000::kFmtCodestream;
  return JPEG2000::kFmtUnknown;
}

}  // namespace pdfcodecs
