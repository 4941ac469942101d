// The scan controller of the JFIF decoder: which scan is under way, where its MCU loop
// stands, the restart and end-of-band counters and the block writers that place decoded
// samples. Every field persists across ProcessDecode calls, so a scan resumes mid-MCU.
#ifndef PDFC_JPEG_JFIF_SCAN_H
#define PDFC_JPEG_JFIF_SCAN_H

#include <cstdint>

#include "jpeg/jfif_scan_header.h"

namespace pdfcodecs {

// Steps of the scan decoder.
enum JfifScanState : int32_t {
  kJfifScanIdle = 0,      // no scan header applied
  kJfifScanSetUp = 1,     // header applied; the first call sets up the MCU loop
  kJfifScanMcuStart = 2,  // at the start of an MCU (restart check, destination)
  kJfifScanBlocks = 3,    // decoding the MCU's blocks, at block `blockIndex`
  kJfifScanMcuEnd = 4,    // the MCU decoded; write-out and counters
  kJfifScanComplete = 5,
};

// Steps inside one progressive block.
enum JfifProgressiveStep : int32_t {
  kJfifProgStart = 0,
  kJfifProgDcSize,
  kJfifProgDcBits,
  kJfifProgDcRefineBit,
  kJfifProgAcRunSize,
  kJfifProgAcBits,
  kJfifProgEobRunBits,
  kJfifProgRefineSignBit,
  kJfifProgRefineCorrect,
  kJfifProgBandCorrect,
  kJfifProgDone,
};

struct DJFIFScan {
  int32_t state = kJfifScanIdle;
  // The scan header in use; it lives in the decoder's segment list.
  const DJFIFScanHeader* header = nullptr;
  // Scan components in scan order, as indexes of frame components (selectors that match
  // no frame component are left out).
  uint8_t componentIndex[kJfifMaxScanComponents] = {};
  uint32_t componentCount = 0;

  uint32_t mcusPerRow = 0;
  uint32_t mcuRows = 0;
  uint32_t mcuColumn = 0;
  uint32_t mcuRow = 0;
  // The block of the MCU being decoded, counted over all its components' blocks.
  uint32_t blockIndex = 0;
  uint32_t blocksInMcu = 0;

  uint32_t restartInterval = 0;  // Ri; 0 = none
  uint32_t mcusSinceRestart = 0;
  uint32_t endOfBandRun = 0;

  // Progressive block decoding.
  int32_t progStep = kJfifProgStart;
  int32_t k = 0;
  int32_t r = 0;
  int32_t newValue = 0;

  // Resets the counters a restart marker resets (the DC predictions are the components').
  void ResetRestart() {
    mcusSinceRestart = 0;
    endOfBandRun = 0;
  }
};

}  // namespace pdfcodecs

#endif
