// The scan controller's copies and restarts.
#include "jpeg/jfif_scan.h"

#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Keeps the scan controller's fields consistent while a scan is copied, started, stepped or
// dropped. A copy takes the writers and output buffers first, since those can fail, and only then
// the plain fields. Restart leads to set-up or idle, EnterMcu moves from an MCU's start to its
// blocks or to completion, and Release drops the scan and its buffers.
bool DJFIFScan::CopyFrom(const DJFIFScan& other) {
  if (!writers.CopyFrom(other.writers) || !output.CopyFrom(other.output) ||
      !finalPass.CopyFrom(other.finalPass))
    return false;
  state = other.state;
  header = other.header;
  std::memcpy(componentIndex, other.componentIndex, sizeof componentIndex);
  componentCount = other.componentCount;
  mcusPerRow = other.mcusPerRow;
  mcuRows = other.mcuRows;
  mcuColumn = other.mcuColumn;
  mcuRow = other.mcuRow;
  blockIndex = other.blockIndex;
  restartInterval = other.restartInterval;
  mcusSinceRestart = other.mcusSinceRestart;
  endOfBandRun = other.endOfBandRun;
  Ss = other.Ss;
  Se = other.Se;
  Ah = other.Ah;
  Al = other.Al;
  blocksInMcu = other.blocksInMcu;
  blockStep = other.blockStep;
  k = other.k;
  r = other.r;
  newValue = other.newValue;
  passOver = other.passOver;
  lowerHalf = other.lowerHalf;
  prefetchBlocks = other.prefetchBlocks;
  finalPassBegun = other.finalPassBegun;
  return true;
}

void DJFIFScan::Restart(const DJFIFScanHeader* scanHeader) {
  state = scanHeader ? kJfifScanSetUp : kJfifScanIdle;
  header = scanHeader;
  componentCount = 0;
  mcusPerRow = mcuRows = mcuColumn = mcuRow = 0;
  blockIndex = 0;
  blocksInMcu = 0;
  blockStep = 0;
  k = r = newValue = 0;
  passOver = false;
  finalPassBegun = false;
  // Clears the counters only; restartInterval belongs to the stream's settings and carries over to
  // the new scan.
  ResetRestart();
  writers.Clear();
}

int32_t DJFIFScan::EnterMcu() {
  // A frame of width 0 has rows without MCUs: its scans are empty (the column would never
  // wrap to the next row).
  if (mcuRow >= mcuRows || mcusPerRow == 0) {
    state = kJfifScanComplete;
    return kDone;
  }
  // Checked after the end test, so no marker is awaited behind the last MCU. The caller must clear
  // the count with ResetRestart, or the next call returns the same step.
  if (RestartDue()) return kScanStepRestart;
  blockIndex = 0;
  state = kJfifScanBlocks;
  return kDone;
}

void DJFIFScan::Release() {
  Restart(nullptr);
  // Restart keeps the interval, so a full release has to clear it separately.
  restartInterval = 0;
  output.Release();
  finalPass.Release();
}

}  // namespace pdfcodecs
