/*
 * Turns palettes into colour tables, locks frame rows after a range check, and reads long rows in
 * pieces, counting what arrived.
 */
#include "raster/bmp_stream_job.h"

#include "frame/stream_io.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

void MakeColourTable(const StreamJob& job, ColourTable* table) {
  const uint32_t entries = 1u << job.bitsPerPixel;
  for (uint32_t i = 0; i < entries; ++i) {
    const RGBQUAD& q = job.palette[i];
    table->bgra[i][0] = q.rgbBlue;
    table->bgra[i][1] = q.rgbGreen;
    table->bgra[i][2] = q.rgbRed;
    // The palette entry's own fourth byte is ignored.
    table->bgra[i][3] = job.Alpha();
  }
}

unsigned char* LockFrameRow(const StreamJob& job, int64_t row, DBitsData* bits, int32_t* status) {
  *status = kErrArgument;
  // With height 0x80000001 the first row asked for is 2147483648, which the cast below could not
  // hold.
  if (row < 0 || row > INT32_MAX) return nullptr;
  *status = kOk;
  return job.frame->LockRow(static_cast<int32_t>(row), kLockWrite, bits, status);
}

int32_t ReadRow(DSIO* in, uint8_t* buf, uint64_t len, uint64_t* got) {
  *got = 0;
  while (*got < len) {
    const uint64_t rest = len - *got;
    const int32_t piece = rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest);
    const int64_t n = ReadWhatIsLeft(in, buf + *got, piece);
    if (n < 0) return CodeOf(n);
    *got += static_cast<uint64_t>(n);
    // The short piece is already counted in got, so ConvertRows can keep a cut bit-field row's
    // whole pixels.
    if (n < piece) return kErrEndOfData;  // the stream has ended
  }
  return kOk;
}

}  // namespace pdfcodecs
