// SOS: the scan header. Nothing is validated here; selectors that match no frame
// component are ignored when the scan is set up.
#ifndef PDFC_JPEG_JFIF_SCAN_HEADER_H
#define PDFC_JPEG_JFIF_SCAN_HEADER_H

#include <cstdint>

#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

constexpr uint32_t kJfifMaxScanComponents = 255;

struct JfifScanComponentParams {
  uint8_t selector;  // Csj
  uint8_t tables;    // Tdj in the high, Taj in the low half
  uint8_t Td() const { return tables >> 4; }
  uint8_t Ta() const { return tables & 0x0F; }
};

class DJFIFScanHeader : public DJFIFSegment {
 public:
  DJFIFScanHeader(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kScanHeader, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }

  uint8_t Ah() const { return AhAl >> 4; }
  uint8_t Al() const { return AhAl & 0x0F; }

  uint8_t Ns = 0;
  JfifScanComponentParams components[kJfifMaxScanComponents] = {};
  uint8_t Ss = 0;
  uint8_t Se = 0;
  uint8_t AhAl = 0;
};

}  // namespace pdfcodecs

#endif
