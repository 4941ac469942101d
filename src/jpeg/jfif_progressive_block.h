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

// Decodes the scan's part of `block` (64 coefficients, natural order) for component `c`:
// kDone, kNeedInput, or kScanStepMcu when a marker ends the data first. `nonzero` holds bit k
// set exactly where the coefficient at zig-zag position k (1 to 63) is nonzero, and is kept
// so.
int32_t JfifDecodeProgressiveBlock(DJFIFScan& scan, DJFIFComponent& c, JfifCoefficient* block,
                                   uint64_t& nonzero);

}  // namespace pdfcodecs

#endif
