// The scan controller of the JFIF decoder: which scan is under way, where its MCU loop
// stands, the restart and end-of-band counters, the block writers that place decoded samples
// and the output buffers. Every field persists across ProcessDecode calls, so a scan resumes
// mid-MCU.
#ifndef PDFC_JPEG_JFIF_SCAN_H
#define PDFC_JPEG_JFIF_SCAN_H

#include <cstdint>

#include "jpeg/block_writer.h"
#include "jpeg/jfif_array.h"
#include "jpeg/jfif_scan_header.h"

namespace pdfcodecs {

// Steps of the scan decoder.
enum JfifScanState : int32_t {
  kJfifScanIdle = 0,      // no scan header applied
  kJfifScanSetUp = 1,     // header applied; the first call lays out the MCUs
  kJfifScanMcuStart = 2,  // at the start of an MCU: restart check
  kJfifScanBlocks = 3,    // decoding the MCU's blocks, at block `blockIndex`
  kJfifScanMcuEnd = 4,    // the MCU decoded: counters, border copy, row copy-out
  kJfifScanCopyOut = 5,   // a full linear chunk stopped the copy-out of an MCU row
  kJfifScanComplete = 6,
};

class DJFIFScan {
 public:
  DJFIFScan() = default;
  DJFIFScan(const DJFIFScan&) = delete;
  DJFIFScan& operator=(const DJFIFScan&) = delete;

  // A copy of `other` with its own buffers; the header pointer is remapped by the caller.
  // False when memory runs out.
  bool CopyFrom(const DJFIFScan& other);
  // A new scan (or none): every MCU-level and block-level state starts afresh; the restart
  // interval stays.
  void Restart(const DJFIFScanHeader* scanHeader);
  // Frees the output buffers (frame reset).
  void Release();
  // At the start of an MCU: state Complete after the last one, else Blocks from block 0;
  // kScanStepRestart (state unchanged) when a restart marker is due first, else kDone.
  int32_t EnterMcu();
  // A restart marker is due before the next MCU.
  bool RestartDue() const { return restartInterval && mcusSinceRestart == restartInterval; }
  // After an MCU: the next one, and the count since the last restart.
  void LeaveMcu() {
    if (++mcuColumn == mcusPerRow) {
      mcuColumn = 0;
      ++mcuRow;
    }
    if (restartInterval) ++mcusSinceRestart;
  }
  // Counters a restart marker resets (the DC predictions are the components').
  void ResetRestart() {
    mcusSinceRestart = 0;
    endOfBandRun = 0;
  }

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

  uint32_t restartInterval = 0;  // Ri; 0 = none
  uint32_t mcusSinceRestart = 0;
  uint32_t endOfBandRun = 0;

  // Scans of a buffered frame: the spectral band and successive approximation in use, the
  // blocks of an MCU, and where the block under way stands.
  uint8_t Ss = 0;
  uint8_t Se = 63;
  uint8_t Ah = 0;
  uint8_t Al = 0;
  uint32_t blocksInMcu = 0;
  int32_t blockStep = 0;
  int32_t k = 0;
  int32_t r = 0;
  int32_t newValue = 0;
  // The scan reads coefficient blocks (a progressive DC scan does not), and its band reaches
  // the second half of a block's coefficients.
  bool prefetchBlocks = true;
  bool lowerHalf = true;
  // The scan's data decodes to nothing (an AC scan without its table): it is passed over.
  bool passOver = false;
  // The output pass of a buffered frame has begun.
  bool finalPassBegun = false;

  // One writer per block of the MCU, in MCU order.
  JfifArray<JfifBlockWriter> writers;
  // Where sequential MCUs go, and the output pass of a frame kept as coefficients.
  JfifMcuOutput output;
  JfifProgressiveOutput finalPass;
};

}  // namespace pdfcodecs

#endif
