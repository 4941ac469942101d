/*
 * Default stream operations for classes derived from DSIO, with CopyFrom built on their Read and
 * Write.
 */
#include "pdfcodecs/dsio.h"

#include "pdfcodecs/results.h"

namespace pdfcodecs {

DSIO::~DSIO() = default;

int64_t DSIO::CopyFrom(DSIO* source, uint32_t, uint32_t, uint32_t, int64_t count) {
  if (!source || count < 0) return StreamFailure(kErrArgument);
  unsigned char chunk[16384];
  int64_t copied = 0;
  // A count of 40000 goes in pieces of 16384, 16384 and 7232. A failure is returned as it came,
  // and pieces already written stay.
  while (copied < count) {
    const int32_t n = static_cast<int32_t>(
        count - copied < static_cast<int64_t>(sizeof chunk) ? count - copied : sizeof chunk);
    int64_t r = source->Read(chunk, n);
    if (r < 0) return r;
    r = Write(chunk, n);
    if (r < 0) return r;
    copied += n;
  }
  return copied;
}

int64_t DSIO::SetSize(int64_t) {
  return StreamFailure(kErrUnsupported);
}

int64_t DSIO::Collapse() {
  return 0;
}

}  // namespace pdfcodecs
