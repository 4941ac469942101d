// Sequential scans that interleave every component of the frame: MCU by MCU, each block
// decoded, transformed and written where the output wants it, with restart intervals.
#include "jpeg/jfif_frame.h"
#include "jpeg/jfif_sequential_block.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Runs a scan from its layout to its last MCU. DecodeScan sends buffered frames elsewhere; for the
// rest, DecodeSequential sets up one writer per block, then loops through entering an MCU,
// decoding its blocks, counting it and passing finished rows to the output. A step that has to
// wait returns its code, and scan.state with scan.blockIndex marks where the next call continues.
int32_t DJFIFFrame::DecodeScan() {
  if (!hasFrame()) return kErrArgument;
  if (scan.state == kJfifScanIdle || !scan.header) return kErrJpegUnsupported;
  return Buffered() ? DecodeBuffered() : DecodeSequential();
}

int32_t DJFIFFrame::SetUpSequential() {
  // With one component the MCU is a single 8x8 block whatever its sampling factors, so H and V are
  // ignored and the writer is set up with factors of 1.
  const bool single = componentCount() == 1;
  const uint32_t mcuWidth = single ? 8 : 8u * Hmax;
  const uint32_t mcuHeight = single ? 8 : 8u * Vmax;
  scan.mcusPerRow = JfifCeilDiv(width, mcuWidth);
  scan.mcuRows = JfifCeilDiv(height, mcuHeight);
  scan.writers.Clear();
  for (uint32_t j = 0; j < scan.componentCount; ++j) {
    const uint32_t c = scan.componentIndex[j];
    const DJFIFComponent& comp = *components[c];
    // Components of 2x2, 1x1 and 1x1 give 4 + 1 + 1 = 6 writers. Their order must be that of the
    // blocks in the stream, as DecodeMcuBlocks pairs them by index.
    const uint32_t blocks = single ? 1 : uint32_t{comp.H} * comp.V;
    for (uint32_t b = 0; b < blocks; ++b) {
      JfifBlockWriter w;
      const int32_t r =
          single ? w.Init(c, 0, 1, 1, 1, 1, 1, comp.multipliers)
                 : w.Init(c, b, comp.H, comp.V, Hmax, Vmax, componentCount(), comp.multipliers);
      if (Failed(r)) return r;
      if (!scan.writers.Push(w)) return kErrNoMemory;
    }
  }
  working.bytesPerPixel = componentCount();
  return scan.output.Begin(working, linear, mcuWidth, mcuHeight, scan.mcusPerRow, scan.mcuRows,
                           componentCount());
}

int32_t DJFIFFrame::DecodeSequential() {
  for (;;) {
    switch (scan.state) {
      case kJfifScanSetUp: {
        const int32_t r = SetUpSequential();
        if (Failed(r)) return r;
        scan.state = kJfifScanMcuStart;
        break;
      }
      case kJfifScanMcuStart:
        if (scan.EnterMcu() == kScanStepRestart) return kScanStepRestart;
        break;
      case kJfifScanBlocks: {
        const int32_t r = DecodeMcuBlocks();
        if (r != kDone) return r;
        scan.state = kJfifScanMcuEnd;
        break;
      }
      case kJfifScanMcuEnd: {
        scan.LeaveMcu();
        // The MCU is counted and the state moved on before EndMcu, which may stop for output. The
        // next call then continues with CopyOut instead of counting the MCU a second time.
        scan.state = kJfifScanCopyOut;
        const int32_t r = scan.output.EndMcu(working);
        if (r == kNeedOutput) return r;
        if (Failed(r)) return r;
        scan.state = kJfifScanMcuStart;
        break;
      }
      case kJfifScanCopyOut: {
        const int32_t r = scan.output.CopyOut(working);
        if (r != kDone) return r;
        scan.state = kJfifScanMcuStart;
        break;
      }
      case kJfifScanComplete:
        return kDone;
      default:
        return kErrJpegUnsupported;
    }
  }
}

int32_t DJFIFFrame::DecodeMcuBlocks() {
  uint32_t stride = 0;
  uint8_t* dest = scan.output.Destination(&stride);
  // Only at the MCU's first block, so resuming in the middle does not prefetch again.
  if (dest && scan.blockIndex == 0) scan.output.PrefetchNext(dest, stride);
  for (; scan.blockIndex < scan.writers.size(); ++scan.blockIndex) {
    const JfifBlockWriter& w = scan.writers[scan.blockIndex];
    DJFIFComponent& c = *components[w.component];
    const int32_t r = JfifDecodeSequentialBlock(c);
    if (r != kDone) return r;
    // A block without a place in the output is still decoded, because the bit position and DC
    // prediction of later blocks depend on it.
    if (dest && c.block != spareBlock) w.Emit(c.block, c.dcOnly, dest, stride);
  }
  return kDone;
}

}  // namespace pdfcodecs
