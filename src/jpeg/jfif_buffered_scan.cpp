// Scans of a frame kept as coefficients (progressive frames, and sequential frames whose
// scans do not interleave every component): each MCU's blocks are found in the components'
// coefficient buffers and decoded there; the output pass at the end of the image writes them.
#include "jpeg/jfif_default_tables.h"
#include "jpeg/jfif_frame.h"
#include "jpeg/jfif_progressive_block.h"
#include "jpeg/jfif_scan_header.h"
#include "jpeg/jfif_sequential_block.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Blocks ahead of the one decoded whose coefficients are fetched into the cache.
constexpr uint64_t kPrefetchDistance = 8;
}  // namespace

void DJFIFFrame::SetUpBuffered() {
  const DJFIFScanHeader& h = *scan.header;
  scan.Ss = h.Ss;
  scan.Se = h.Se;
  scan.Ah = h.Ah();
  scan.Al = h.Al();
  // Sequential scans cover the whole band; their blocks are decoded whole.
  if (!progressive) {
    scan.Ss = 0;
    scan.Se = 63;
  }
  if (scan.componentCount == 1) {
    const DJFIFComponent& c = *components[scan.componentIndex[0]];
    scan.mcusPerRow = JfifCeilDiv(uint32_t{c.H} * width, 8u * Hmax);
    scan.mcuRows = JfifCeilDiv(uint32_t{c.V} * height, 8u * Vmax);
    scan.blocksInMcu = 1;
  } else {
    scan.mcusPerRow = JfifCeilDiv(width, 8u * Hmax);
    scan.mcuRows = JfifCeilDiv(height, 8u * Vmax);
    scan.blocksInMcu = 0;
    for (uint32_t j = 0; j < scan.componentCount; ++j) {
      const DJFIFComponent& c = *components[scan.componentIndex[j]];
      scan.blocksInMcu += uint32_t{c.H} * c.V;
    }
  }
  // What of the blocks the scan reads: nothing but DC values, or coefficients; and whether
  // its band reaches a block's rows 4 to 7 (its second half, in memory).
  scan.prefetchBlocks = !progressive || scan.Ss != 0;
  scan.lowerHalf = false;
  for (uint32_t k = scan.Ss; k <= scan.Se && k < 64; ++k)
    if (kJfifZigzagToNatural[k] >= kJfifBlockSize / 2) scan.lowerHalf = true;
  // A progressive AC scan of a component without its table decodes nothing.
  scan.passOver = false;
  if (progressive && scan.Ss != 0)
    for (uint32_t j = 0; j < scan.componentCount; ++j)
      if (!components[scan.componentIndex[j]]->ac->HasTable()) scan.passOver = true;
}

JfifProgressiveBlock DJFIFFrame::BufferedBlock(uint32_t b, DJFIFComponent** component) {
  uint64_t index = 0;
  DJFIFComponent* c = nullptr;
  if (scan.componentCount == 1) {
    c = components[scan.componentIndex[0]];
    index = uint64_t{scan.mcuRow} * c->blocksPerRow + scan.mcuColumn;
  } else {
    for (uint32_t j = 0; j < scan.componentCount; ++j) {
      c = components[scan.componentIndex[j]];
      const uint32_t blocks = uint32_t{c->H} * c->V;
      if (b < blocks) {
        index = (uint64_t{c->V} * scan.mcuRow + b / c->H) * c->blocksPerRow +
                uint64_t{c->H} * scan.mcuColumn + b % c->H;
        break;
      }
      b -= blocks;
    }
  }
  *component = c;
  if (!c->coefficients || index >= c->blockCount) return {spareBlock, &spareDc, &spareNonzero};
  // A scan walks its blocks along rows: the one a few blocks ahead is fetched meanwhile, as
  // a frame's coefficients outgrow the caches and each pass would wait on every block. (A
  // progressive DC scan reads only the small plane of DC values.)
  if (index + kPrefetchDistance < c->blockCount && scan.prefetchBlocks) {
    const JfifCoefficient* ahead =
        c->CoefficientBlock(static_cast<uint32_t>(index + kPrefetchDistance));
    __builtin_prefetch(ahead, 1);
    if (scan.lowerHalf) __builtin_prefetch(ahead + kJfifBlockSize / 2, 1);
  }
  return {c->CoefficientBlock(static_cast<uint32_t>(index)), c->dcValues + index,
          c->nonzero + index};
}

void DJFIFFrame::PassOverEndOfBand() {
  if (!progressive || scan.componentCount != 1 || scan.Ss == 0 || scan.blockStep != 0) return;
  const DJFIFComponent& c = *components[scan.componentIndex[0]];
  const uint64_t band = JfifZigzagSpan(scan.Ss, scan.Se + 1);
  while (scan.endOfBandRun > 0 && scan.mcuRow < scan.mcuRows && !scan.RestartDue()) {
    if (scan.Ah != 0) {
      // A refinement reads a correction bit for each nonzero coefficient of the band.
      const uint64_t index = uint64_t{scan.mcuRow} * c.blocksPerRow + scan.mcuColumn;
      const uint64_t nonzero =
          c.coefficients && index < c.blockCount ? c.nonzero[index] : spareNonzero;
      if (nonzero & band) return;
    }
    --scan.endOfBandRun;
    scan.LeaveMcu();
  }
}

int32_t DJFIFFrame::DecodeBufferedBlocks() {
  for (; scan.blockIndex < scan.blocksInMcu; ++scan.blockIndex) {
    DJFIFComponent* c = nullptr;
    const JfifProgressiveBlock block = BufferedBlock(scan.blockIndex, &c);
    int32_t r;
    if (progressive) {
      r = JfifDecodeProgressiveBlock(scan, *c, block);
    } else {
      c->block = block.coefficients;
      r = JfifDecodeSequentialBlock(*c);
    }
    if (r != kDone) return r;
  }
  return kDone;
}

int32_t DJFIFFrame::DecodeBuffered() {
  for (;;) {
    switch (scan.state) {
      case kJfifScanSetUp:
        SetUpBuffered();
        if (scan.passOver) {
          // Its data is passed over by the marker search.
          scan.state = kJfifScanComplete;
          return kScanStepMcu;
        }
        scan.state = kJfifScanMcuStart;
        break;
      case kJfifScanMcuStart:
        PassOverEndOfBand();
        if (scan.EnterMcu() == kScanStepRestart) return kScanStepRestart;
        break;
      case kJfifScanBlocks: {
        const int32_t r = DecodeBufferedBlocks();
        if (r != kDone) return r;
        scan.LeaveMcu();
        scan.state = kJfifScanMcuStart;
        break;
      }
      case kJfifScanComplete:
        return scan.passOver ? kScanStepMcu : kDone;
      default:
        return kErrJpegUnsupported;
    }
  }
}

int32_t DJFIFFrame::FinishBuffered() {
  if (!hasFrame()) return kDone;
  // The planes point into this frame's components (also in a copy of the decoder).
  for (uint32_t i = 0; i < componentCount(); ++i) {
    const DJFIFComponent& c = *components[i];
    // Sequential blocks keep no nonzero bits, and their DC values in place.
    planes_[i] = {c.coefficients,
                  c.blocksPerRow,
                  c.blockCount,
                  c.multipliers,
                  c.H,
                  c.V,
                  progressive ? c.nonzero : nullptr,
                  progressive ? c.dcValues : nullptr};
    if (!c.coefficients) return kDone;  // no scan came: nothing to write
  }
  if (!scan.finalPassBegun) {
    const int32_t r =
        scan.finalPass.Begin(working, planes_, componentCount(), Hmax, Vmax, width, height);
    if (Failed(r)) return r;
    scan.finalPassBegun = true;
  }
  return scan.finalPass.Run(working, planes_);
}

}  // namespace pdfcodecs
