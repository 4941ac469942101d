// DRI: Lr, Ri.
#include "jpeg/jfif_restart_interval.h"

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Reads two 2-byte fields in order, with parseState naming the one awaited, so that a call after
// kNeedInput resumes there.
enum Field : int32_t { kLr = 0, kRi };
}  // namespace

int32_t DJFIFRestartInterval::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  switch (in.parseState) {
    case kLr:
      if (!(p = in.Take(2))) return kNeedInput;
      length = JfifBe16(p);
      in.parseState = kRi;
      [[fallthrough]];
    case kRi:
      // Reached by fallthrough or on resuming; Lr is already stored and is not read again.
      if (!(p = in.Take(2))) return kNeedInput;
      Ri = JfifBe16(p);
      return kDone;
    default:
      return kErrArgument;
  }
}

}  // namespace pdfcodecs
