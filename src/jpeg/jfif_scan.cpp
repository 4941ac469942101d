// The scan controller's copies and restarts.
#include "jpeg/jfif_scan.h"

#include <cstring>

namespace pdfcodecs {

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
  return true;
}

void DJFIFScan::Restart(const DJFIFScanHeader* scanHeader) {
  state = scanHeader ? kJfifScanSetUp : kJfifScanIdle;
  header = scanHeader;
  componentCount = 0;
  mcusPerRow = mcuRows = mcuColumn = mcuRow = 0;
  blockIndex = 0;
  ResetRestart();
  writers.Clear();
}

void DJFIFScan::Release() {
  Restart(nullptr);
  restartInterval = 0;
  output.Release();
  finalPass.Release();
}

}  // namespace pdfcodecs
