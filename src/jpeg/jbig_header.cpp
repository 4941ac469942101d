/*
 * Turns the 20 header bytes of a JBIG entity into fields and back, and works out from them what
 * must be settled before JBIG-KIT sees the header. The decoder asks for the verdict on the raw
 * bytes first, then looks for the highest layer within its size limit. When that is not the top
 * layer, the header is shortened to it, provided the entity may end there. The plane size is then
 * taken from the header that will be written back for JBIG-KIT.
 */
#include "jpeg/jbig_header.h"

#include <cstdint>

#include "pdfcodecs/jbig.h"

namespace pdfcodecs {

namespace {

// Each byte is widened before its shift: a p[0] of 128 or more, shifted by 24 as an int, would
// reach the sign bit.
uint32_t ReadBig32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void WriteBig32(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;
constexpr uint32_t kLargestMx = 32;

}  // namespace

JbigHeader ReadJbigHeader(const unsigned char* bytes) {
  JbigHeader h;
  h.dl = bytes[0];
  h.d = bytes[1];
  h.planes = bytes[2];
  h.xd = ReadBig32(bytes + 4);
  h.yd = ReadBig32(bytes + 8);
  h.l0 = ReadBig32(bytes + 12);
  h.mx = bytes[16];
  h.my = bytes[17];
  h.order = bytes[18];
  h.options = bytes[19];
  return h;
}

void WriteJbigHeader(const JbigHeader& h, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(h.dl);
  bytes[1] = static_cast<unsigned char>(h.d);
  bytes[2] = static_cast<unsigned char>(h.planes);
  // Byte 3 has no field in the struct; the verdict refuses a header where it is not 0.
  bytes[3] = 0;
  WriteBig32(h.xd, bytes + 4);
  WriteBig32(h.yd, bytes + 8);
  WriteBig32(h.l0, bytes + 12);
  bytes[16] = static_cast<unsigned char>(h.mx);
  bytes[17] = static_cast<unsigned char>(h.my);
  bytes[18] = static_cast<unsigned char>(h.order);
  bytes[19] = static_cast<unsigned char>(h.options);
}

int32_t JbigHeaderVerdict(const unsigned char* bytes) {
  const JbigHeader h = ReadJbigHeader(bytes);
  const bool malformed =
      h.dl > h.d || bytes[3] != 0 || h.order > 15 || (h.options & 0x80) != 0 || (h.mx & 0x80) != 0;
  if (malformed) return kJbigInvalid;
  const bool severalLayers = h.d > h.dl;
  const bool layerOrderUnsupported =
      severalLayers && (h.order & (kJbigOrderHitolo | kJbigOrderSeq)) != 0;
  if (h.yd == kUnknownHeight || h.mx > kLargestMx || h.my != 0 || layerOrderUnsupported)
    return kJbigNotImplemented;
  return -1;
}

uint32_t JbigLayerSize(uint32_t size, int32_t halvings) {
  if (halvings <= 0) return size;
  // From 32 halvings on, any nonzero 32-bit size has come down to 1, and the shift below stays
  // under the 64 bits of its type.
  if (halvings >= 32) return size == 0 ? 0 : 1;
  const uint64_t unit = uint64_t{1} << halvings;
  // A size of 1001 with 2 halvings gives (1001 + 3) >> 2 = 251; the 64-bit sum cannot wrap.
  return static_cast<uint32_t>((uint64_t{size} + unit - 1) >> halvings);
}

int32_t JbigHighestLayerWithin(const JbigHeader& h, uint32_t xmax, uint32_t ymax) {
  // Sizes never grow on the way down, so the first layer that fits is the highest.
  for (int32_t layer = h.d; layer >= h.dl; --layer) {
    const int32_t halvings = h.d - layer;
    if (JbigLayerSize(h.xd, halvings) <= xmax && JbigLayerSize(h.yd, halvings) <= ymax)
      return layer;
  }
  return -1;
}

bool JbigMayEndEarly(const JbigHeader& h) {
  if ((h.options & kJbigOptionVlength) != 0) return false;
  // The layer loop is the outermost with ILEAVE; without ILEAVE and SMID only the plane
  // loop lies outside it.
  switch (h.order & (kJbigOrderIleave | kJbigOrderSmid)) {
    case kJbigOrderIleave:
    case kJbigOrderIleave | kJbigOrderSmid:
      return true;
    // With a single plane the outer loop runs once, so the layers still follow one another.
    case 0:
      return h.planes == 1;
    default:
      return false;
  }
}

JbigHeader JbigHeaderUpTo(const JbigHeader& h, int32_t layer) {
  JbigHeader up = h;
  up.d = layer;
  up.xd = JbigLayerSize(h.xd, h.d - layer);
  up.yd = JbigLayerSize(h.yd, h.d - layer);
  return up;
}

size_t JbigPlaneBytes(const JbigHeader& h) {
  // The largest fields give a product of about 2^70, hence the 128 bits.
  const unsigned __int128 rowBytes = (uint64_t{h.xd} + 7) / 8;
  const unsigned __int128 bytes = rowBytes * h.yd * 2u * static_cast<uint32_t>(h.planes);
  if (bytes >= SIZE_MAX) return SIZE_MAX;
  return static_cast<size_t>(bytes);
}

}  // namespace pdfcodecs
