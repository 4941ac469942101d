// DRI: the restart interval in MCUs; 0 = no restart markers.
#ifndef PDFC_JPEG_JFIF_RESTART_INTERVAL_H
#define PDFC_JPEG_JFIF_RESTART_INTERVAL_H

#include <cstdint>

#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

class DJFIFRestartInterval : public DJFIFSegment {
 public:
  DJFIFRestartInterval(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kRestartInterval, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override { return CloneJfifSegment(*this); }

  uint16_t Ri = 0;
};

}  // namespace pdfcodecs

#endif
