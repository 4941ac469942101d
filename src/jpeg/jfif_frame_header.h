// SOF0 to SOF15 (not DHT, JPG, DAC): the frame header.
#ifndef PDFC_JPEG_JFIF_FRAME_HEADER_H
#define PDFC_JPEG_JFIF_FRAME_HEADER_H

#include <cstdint>

#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

// Limits of the frame header a decoder accepts.
constexpr uint8_t kJfifMaxPrecision = 16;
constexpr uint8_t kJfifMaxComponents = 64;

// Frame-type flags a frame header's marker sets (the decoder's GetTypeJPEG bits).
constexpr uint32_t kJfifTypeProgressive = 0x01;
constexpr uint32_t kJfifTypeLossless = 0x02;
constexpr uint32_t kJfifTypeDifferential = 0x04;
constexpr uint32_t kJfifTypeArithmetic = 0x08;
constexpr uint32_t kJfifTypeBaseline = 0x10;
constexpr uint32_t kJfifTypeDHP = 0x20;
constexpr uint32_t kJfifTypeMask = 0x3F;
constexpr uint32_t kJfifSeenFrameHeader = 0x100;
constexpr uint32_t kJfifSeenApp0 = 0x200;
constexpr uint32_t kJfifSeenEndOfImage = 0x400;

// The kJfifType* bits of a frame header marker (0 for SOF1 and for other codes).
uint32_t JfifFrameTypeBits(uint8_t marker);
inline bool IsProgressiveFrameMarker(uint8_t marker) {
  return (JfifFrameTypeBits(marker) & kJfifTypeProgressive) != 0;
}

struct JfifFrameComponentParams {
  uint8_t id;        // Ci
  uint8_t sampling;  // Hi in the high, Vi in the low half
  uint8_t quant;     // Tqi
};

class DJFIFFrameHeader : public DJFIFSegment {
 public:
  DJFIFFrameHeader(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kFrameHeader, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }

  uint8_t H(uint32_t i) const { return components[i].sampling >> 4; }
  uint8_t V(uint32_t i) const { return components[i].sampling & 0x0F; }
  bool progressive() const { return IsProgressiveFrameMarker(marker); }

  uint8_t P = 0;
  uint16_t Y = 0;
  uint16_t X = 0;
  uint8_t Nf = 0;
  JfifFrameComponentParams components[kJfifMaxComponents] = {};
  // Duplicate component identifiers were replaced by unused ones.
  bool idsRenumbered = false;

 private:
  void RenumberDuplicateIds();
};

}  // namespace pdfcodecs

#endif
