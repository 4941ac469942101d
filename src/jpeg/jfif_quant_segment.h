// DQT: one or more quantisation tables in zig-zag order, 8-bit (64 bytes) or 16-bit (64
// big-endian values). A table the segment does not hold completely is dropped.
#ifndef PDFC_JPEG_JFIF_QUANT_SEGMENT_H
#define PDFC_JPEG_JFIF_QUANT_SEGMENT_H

#include <cstdint>

#include "jpeg/jfif_array.h"
#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

struct JfifQuantTableData {
  uint8_t pqtq;       // Pq in the high, Tq in the low half
  uint8_t data[128];  // 64 bytes, or 64 big-endian 16-bit values when pqtq >= 16

  bool is16Bit() const { return pqtq >= 16; }
  uint8_t slot() const { return pqtq & 0x0F; }
  uint32_t size() const { return is16Bit() ? 128 : 64; }
  // Element `z` of the zig-zag ordered data.
  uint32_t At(uint32_t z) const {
    return is16Bit() ? (uint32_t{data[2 * z]} << 8) | data[2 * z + 1] : data[z];
  }
};

class DJFIFQuantSegment : public DJFIFSegment {
 public:
  DJFIFQuantSegment(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kQuantTables, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override;

  JfifArray<JfifQuantTableData> tables;
  // The segment ended inside a table, which was dropped.
  bool droppedIncomplete = false;
};

}  // namespace pdfcodecs

#endif
