// DHT: one or more Huffman tables as the stream gives them (counts and values). The
// decoding tables are built from them when a scan header is applied.
#ifndef PDFC_JPEG_JFIF_HUFFMAN_SEGMENT_H
#define PDFC_JPEG_JFIF_HUFFMAN_SEGMENT_H

#include <cstdint>

#include "jpeg/jfif_array.h"
#include "jpeg/jfif_segment.h"

namespace pdfcodecs {

constexpr uint32_t kJfifMaxHuffmanValues = 256;

struct JfifHuffmanTableData {
  uint8_t tcth;         // Tc in bit 4 (1 = AC), Th in the low four bits
  uint8_t counts[16];   // L1 to L16
  uint16_t valueCount;  // sum of the counts as a 16-bit value
  bool hasValues;       // false: the counts did not fit the segment; treated as absent
  uint8_t values[kJfifMaxHuffmanValues];

  bool isAC() const { return (tcth & 0x10) != 0; }
  uint8_t slot() const { return tcth & 0x0F; }
};

class DJFIFHuffmanSegment : public DJFIFSegment {
 public:
  DJFIFHuffmanSegment(uint32_t offset, uint8_t marker)
      : DJFIFSegment(JfifSegmentKind::kHuffmanTables, offset, marker) {}
  int32_t Parse(DJFIFInput& input) override;
  DJFIFSegment* Clone() const override;

  JfifArray<JfifHuffmanTableData> tables;
};

}  // namespace pdfcodecs

#endif
