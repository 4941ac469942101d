// Blocks of the scans of a buffered frame: sequential blocks into the coefficient buffers,
// and the four kinds of progressive scan (DC and AC, first and refinement passes), resumable
// at every code and bit through the scan's block step.
#ifndef PDFC_JPEG_JFIF_PROGRESSIVE_BLOCK_H
#define PDFC_JPEG_JFIF_PROGRESSIVE_BLOCK_H

#include <cstdint>

#include "jpeg/jfif_coefficient.h"

namespace pdfcodecs {

class DJFIFComponent;
class DJFIFScan;

// Where a progressive scan decodes one block: its 64 coefficients in natural order, whose
// first stands unused while the DC value is kept apart (DC scans then touch only the small
// plane of DC values); and its nonzero bits, bit k set exactly where the coefficient at
// zig-zag position k (1 to 63) is nonzero, kept so.
struct JfifProgressiveBlock {
  JfifCoefficient* coefficients;
  JfifCoefficient* dc;
  uint64_t* nonzero;
};

// Zig-zag positions as bits: k to 63 (none for k past 63), and `from` to `to` - 1.
inline uint64_t JfifZigzagFrom(int32_t k) {
  return k > 63 ? 0 : ~uint64_t{0} << k;
}
inline uint64_t JfifZigzagSpan(int32_t from, int32_t to) {
  return JfifZigzagFrom(from) & ~JfifZigzagFrom(to);
}

// Decodes the scan's part of block `b` for component `c`: kDone, kNeedInput, or kScanStepMcu
// when a marker ends the data first.
int32_t JfifDecodeProgressiveBlock(DJFIFScan& scan, DJFIFComponent& c,
                                   const JfifProgressiveBlock& b);

}  // namespace pdfcodecs

#endif
