// APP0 (JFIF, JFXX), APP14 (Adobe) and the other APPn. Fields are taken only where the
// segment's length covers them; what follows is skipped or left to the marker search.
#include "jpeg/jfif_app_segments.h"

#include <cstring>

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Each state names the piece to take next. It moves on only once the piece before has been taken,
// so a Parse called again after kNeedInput asks for the same piece.
enum App0Field : int32_t { kApp0Lp = 0, kApp0Identifier, kJfxxCode, kJfifFields };
enum App14Field : int32_t { kApp14Lp = 0, kApp14Identifier, kAdobeFields };
enum AppField : int32_t { kAppLp = 0 };

constexpr uint32_t kIdentifierSize = 5;
constexpr uint8_t kJfifId[kIdentifierSize] = {'J', 'F', 'I', 'F', 0};
constexpr uint8_t kJfxxId[kIdentifierSize] = {'J', 'F', 'X', 'X', 0};
constexpr uint8_t kAdobeId[kIdentifierSize] = {'A', 'd', 'o', 'b', 'e'};
// Length fields that cover the identifier, a JFXX code, the JFIF fields, the Adobe fields.
constexpr uint16_t kWithIdentifier = 2 + kIdentifierSize;
// The length field counts its own two bytes: 2 + 5 + 1 = 8 here, 2 + 5 + 9 = 16 with the JFIF
// fields and 2 + 5 + 7 = 14 with the Adobe fields.
constexpr uint16_t kWithJfxxCode = kWithIdentifier + 1;
constexpr uint32_t kJfifFieldsSize = 9;
constexpr uint16_t kWithJfifFields = kWithIdentifier + kJfifFieldsSize;
constexpr uint32_t kAdobeFieldsSize = 7;
constexpr uint16_t kWithAdobeFields = kWithIdentifier + kAdobeFieldsSize;

// All five bytes count, so JFIF and JFXX must have their closing zero, while Adobe has none.
bool Is(const uint8_t* id, const uint8_t (&expected)[kIdentifierSize]) {
  return std::memcmp(id, expected, kIdentifierSize) == 0;
}

// Skips what the length field gives beyond `taken` bytes of the segment.
void SkipRest(DJFIFInput& in, uint16_t length, uint32_t taken) {
  // The test keeps the unsigned difference from wrapping when the length is 0 or 1, less than the
  // length field itself. With 16 bytes taken, a length of 20 skips 4.
  if (length > taken) in.Skip(length - taken);
}
}  // namespace

// The loop serves a single jump, from the identifier to the JFIF fields past the JFXX case; the
// other steps fall through or return.
int32_t DJFIFApp0::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  for (;;) {
    switch (in.parseState) {
      case kApp0Lp:
        if (!(p = in.Take(2))) return kNeedInput;
        length = JfifBe16(p);
        // Too short for an identifier: a length of 5 skips the 3 bytes after the length field, and
        // isJfif is left as it was.
        if (length < kWithIdentifier) {
          SkipRest(in, length, 2);
          return kDone;
        }
        in.parseState = kApp0Identifier;
        [[fallthrough]];
      case kApp0Identifier:
        if (!(p = in.Take(kIdentifierSize))) return kNeedInput;
        std::memcpy(identifier, p, kIdentifierSize);
        if (Is(identifier, kJfxxId) && length >= kWithJfxxCode) {
          in.parseState = kJfxxCode;
        } else if (Is(identifier, kJfifId) && length >= kWithJfifFields) {
          in.parseState = kJfifFields;
          // Enters the switch again in the new state; falling through would read the first JFIF
          // byte as a JFXX code.
          continue;
        } else {
          // A JFIF or JFXX segment too short for its fields is skipped as well.
          if (Is(identifier, kJfifId) || Is(identifier, kJfxxId))
            SkipRest(in, length, kWithIdentifier);
          return kDone;
        }
        [[fallthrough]];
      case kJfxxCode:
        if (!(p = in.Take(1))) return kNeedInput;
        extensionCode = p[0];
        SkipRest(in, length, kWithJfxxCode);
        return kDone;
      case kJfifFields:
        if (!(p = in.Take(kJfifFieldsSize))) return kNeedInput;
        versionMajor = p[0];
        versionMinor = p[1];
        units = p[2];
        Xdensity = JfifBe16(p + 3);
        Ydensity = JfifBe16(p + 5);
        Xthumbnail = p[7];
        Ythumbnail = p[8];
        // Set only after all nine bytes were taken, so a segment cut off or too short never sets
        // it.
        isJfif = true;
        // What is skipped goes by the length field alone; the thumbnail's width and height play no
        // part.
        SkipRest(in, length, kWithJfifFields);
        return kDone;
      default:
        return kErrArgument;
    }
  }
}

// The states follow in order, so no loop is needed. Unlike the APP0 parser this one skips nothing:
// bytes past the last piece taken stay in the input.
int32_t DJFIFApp14::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  switch (in.parseState) {
    case kApp14Lp:
      if (!(p = in.Take(2))) return kNeedInput;
      length = JfifBe16(p);
      if (length < kWithIdentifier) return kDone;
      in.parseState = kApp14Identifier;
      [[fallthrough]];
    case kApp14Identifier:
      if (!(p = in.Take(kIdentifierSize))) return kNeedInput;
      std::memcpy(identifier, p, kIdentifierSize);
      // The identifier is stored even when it does not match, but version, flags and transform
      // keep their earlier values.
      if (!Is(identifier, kAdobeId) || length < kWithAdobeFields) return kDone;
      in.parseState = kAdobeFields;
      [[fallthrough]];
    case kAdobeFields:
      if (!(p = in.Take(kAdobeFieldsSize))) return kNeedInput;
      version = JfifBe16(p);
      flags0 = JfifBe16(p + 2);
      flags1 = JfifBe16(p + 4);
      transform = p[6];
      // Tells that transform and the other fields come from a complete Adobe segment.
      isAdobe = true;
      return kDone;
    default:
      return kErrArgument;
  }
}

int32_t DJFIFAppSegment::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  // There is one piece to wait for, so the state never advances here and any other value is a
  // caller's error.
  if (in.parseState != kAppLp) return kErrArgument;
  if (!(p = in.Take(2))) return kNeedInput;
  length = JfifBe16(p);
  SkipRest(in, length, 2);
  return kDone;
}

}  // namespace pdfcodecs
