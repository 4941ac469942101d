// Application segments: APP0 (JFIF resolution, JFXX), APP14 (Adobe transform) and the
// other APPn, whose payload is skipped.
#ifndef PDFC_JPEG_JFIF_APP_SEGMENTS_H
#define PDFC_JPEG_JFIF_APP_SEGMENTS_H

#include <cstdint>

#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

constexpr uint8_t kJfifUnitsDotsPerCm = 2;

class DJFIFApp0 : public DJFIFSegment {
 public:
  DJFIFApp0(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kApp0, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }

  // "JFIF" and a zero byte, with its fields read.
  bool IsJfif() const { return isJfif; }

  uint8_t identifier[5] = {};
  uint8_t extensionCode = 0;  // JFXX
  uint8_t versionMajor = 1;
  uint8_t versionMinor = 2;
  uint8_t units = 0;
  uint16_t Xdensity = 0;
  uint16_t Ydensity = 0;
  uint8_t Xthumbnail = 0;
  uint8_t Ythumbnail = 0;
  bool isJfif = false;
};

class DJFIFApp14 : public DJFIFSegment {
 public:
  DJFIFApp14(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kApp14, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }

  // "Adobe" with the transform read.
  bool IsAdobe() const { return isAdobe; }

  uint8_t identifier[5] = {};
  uint16_t version = 0;
  uint16_t flags0 = 0;
  uint16_t flags1 = 0;
  uint8_t transform = 0;
  bool isAdobe = false;
};

// APP1 to APP13.
class DJFIFAppSegment : public DJFIFSegment {
 public:
  DJFIFAppSegment(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kAppOther, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }
};

}  // namespace pdfcodecs

#endif
