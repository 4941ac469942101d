// SOF: Lf, P, Y, X, Nf and the component triples, field by field.
#include "jpeg/jfif_frame_header.h"

#include <cstring>

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Reads a frame header one field at a time and can stop at any field for want of input:
// in.parseState names the field due next and moves on only once that field's bytes are taken. The
// cases fall through in stream order, so a call with enough input runs from the stored field to
// the component triples, whose size needs Nf. Duplicate identifiers are replaced last, before
// kDone.
enum Field : int32_t { kLf = 0, kP, kY, kX, kNf, kComponents };
constexpr uint32_t kIdBits = 32;
}  // namespace

uint32_t JfifFrameTypeBits(uint8_t marker) {
  if (!IsFrameHeaderMarker(marker)) return 0;
  if (marker == kMarkerSOF0) return kJfifTypeBaseline;
  const uint32_t n = marker & 0x0F;
  uint32_t bits = 0;
  // The low two bits of n pick the process and n itself the coding: 0xCA has n = 10, so 10 & 3 = 2
  // sets progressive and n >= 9 adds arithmetic, giving 0x09.
  if ((n & 3) == 2) bits |= kJfifTypeProgressive;
  if ((n & 3) == 3) bits |= kJfifTypeLossless;
  if (n == 5 || n == 6 || n == 7 || n >= 13) bits |= kJfifTypeDifferential;
  if (n >= 9) bits |= kJfifTypeArithmetic;
  return bits;
}

int32_t DJFIFFrameHeader::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  switch (in.parseState) {
    case kLf:
      if (!(p = in.Take(2))) return kNeedInput;
      length = JfifBe16(p);
      in.parseState = kP;
      [[fallthrough]];
    case kP:
      if (!(p = in.Take(1))) return kNeedInput;
      P = p[0];
      if (P > kJfifMaxPrecision) return kErrJpegUnsupported;
      in.parseState = kY;
      [[fallthrough]];
    case kY:
      if (!(p = in.Take(2))) return kNeedInput;
      Y = JfifBe16(p);
      in.parseState = kX;
      [[fallthrough]];
    case kX:
      if (!(p = in.Take(2))) return kNeedInput;
      X = JfifBe16(p);
      in.parseState = kNf;
      [[fallthrough]];
    case kNf:
      if (!(p = in.Take(1))) return kNeedInput;
      Nf = p[0];
      if (Nf > kJfifMaxComponents) return kErrJpegUnsupported;
      in.parseState = kComponents;
      [[fallthrough]];
    case kComponents:
      if (!(p = in.Take(3u * Nf))) return kNeedInput;
      for (uint32_t i = 0; i < Nf; ++i) components[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
      RenumberDuplicateIds();
      return kDone;
    default:
      return kErrArgument;
  }
}

void DJFIFFrameHeader::RenumberDuplicateIds() {
  uint32_t seen = 0;
  for (uint32_t i = 0; i < Nf; ++i) {
    uint8_t& id = components[i].id;
    // Bit id & 31 of seen stands for an identifier already met. Identifiers 1, 1, 2 become 1, 2,
    // 3: the second 1 takes the free 2, so the original 2 is then a duplicate itself.
    if (seen & (1u << (id & 31))) {
      // The smallest free identifier; with all 32 bits taken the identifier stays.
      for (uint32_t v = 1; v <= kIdBits; ++v) {
        if (!(seen & (1u << (v & 31)))) {
          id = static_cast<uint8_t>(v);
          idsRenumbered = true;
          break;
        }
      }
    }
    seen |= 1u << (id & 31);
  }
}

}  // namespace pdfcodecs
