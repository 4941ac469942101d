// A stream that only takes writes, in order, and counts them: the base of the sinks that
// turn a decoder's output into something else on its way.
#ifndef PDFC_TOOLS_WRITE_ONLY_STREAM_H
#define PDFC_TOOLS_WRITE_ONLY_STREAM_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {

class WriteOnlyStream : public pdfcodecs::DSIO {
 public:
  int64_t GetPosition() override { return accepted_; }
  int64_t GetSize() override { return accepted_; }
  // Only to where the stream stands.
  int64_t Seek(int32_t origin, int64_t offset) override {
    const int64_t at = origin == pdfcodecs::kSeekSet   ? offset
                       : origin == pdfcodecs::kSeekCur ? accepted_ + offset
                                                       : -1;
    if (at != accepted_) return pdfcodecs::StreamFailure(pdfcodecs::kErrUnsupported);
    return at;
  }
  int64_t Read(void*, int32_t) override {
    return pdfcodecs::StreamFailure(pdfcodecs::kErrUnsupported);
  }

 protected:
  int64_t accepted_ = 0;  // bytes written so far
};

}  // namespace pdfcodecs_tool

#endif
