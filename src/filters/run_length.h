// The run-length format: a length byte opens each run.
#ifndef PDFC_FILTERS_RUN_LENGTH_H
#define PDFC_FILTERS_RUN_LENGTH_H

#include <cstddef>
#include <cstdint>

#include "frame/stream_io.h"

namespace pdfcodecs {

constexpr size_t kRleMaxRun = 128;
constexpr uint8_t kRleEndOfData = 128;
constexpr uint8_t kRleMaxLiteralCode = 127;  // 0..127: length + 1 literal bytes follow

// 129..255: the next byte repeated 257 - code times.
constexpr size_t kRleRepeatBase = 257;

// Positions the input and runs a coder built over the two streams; `Coder(source, sink)`
// provides `int32_t Run()`.
template <class Coder>
int32_t RunRleCoder(DSIO* out, DSIO* in, int32_t length, int64_t start) {
  StreamSource source(in, length);
  StreamSink sink(out);
  const int32_t r = source.Begin(start);
  if (Failed(r)) return r;
  Coder coder(source, sink);
  return coder.Run();
}

}  // namespace pdfcodecs

#endif
