// DQT: Lq, then tables of a Pq/Tq byte and 64 or 128 bytes while the segment lasts. A
// table the segment does not hold completely is dropped and the segment's rest skipped,
// so no byte beyond the segment is taken.
#include "jpeg/jfif_quant_segment.h"

#include <cstring>

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
enum Field : int32_t { kLq = 0, kPqTq, kData, kDropRest };
}  // namespace

DJFIFSegment* DJFIFQuantSegment::Clone() const {
  DJFIFQuantSegment* copy = CloneJfifTableSegment(*this);
  if (copy) copy->droppedIncomplete = droppedIncomplete;
  return copy;
}

int32_t DJFIFQuantSegment::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  for (;;) {
    switch (in.parseState) {
      case kLq:
        if (!(p = in.Take(2))) return kNeedInput;
        length = JfifBe16(p);
        in.remaining = int32_t{length} - 2;
        if (in.remaining <= 0) return kWarnJpegBadTable;
        in.parseState = kPqTq;
        break;
      case kPqTq: {
        if (!(p = in.Take(1))) return kNeedInput;
        JfifQuantTableData t;
        std::memset(&t, 0, sizeof t);
        t.pqtq = p[0];
        in.remaining -= 1;
        if (static_cast<int32_t>(t.size()) > in.remaining) {
          in.parseState = kDropRest;
          break;
        }
        if (!tables.Push(t)) return kErrNoMemory;
        in.parseState = kData;
        break;
      }
      case kData: {
        JfifQuantTableData& t = tables.back();
        if (!(p = in.Take(t.size()))) return kNeedInput;
        std::memcpy(t.data, p, t.size());
        in.remaining -= static_cast<int32_t>(t.size());
        if (in.remaining == 0) return kDone;
        in.parseState = kPqTq;
        break;
      }
      case kDropRest:
        droppedIncomplete = true;
        in.Skip(static_cast<uint32_t>(in.remaining));
        return kWarnJpegBadTable;
      default:
        return kErrArgument;
    }
  }
}

}  // namespace pdfcodecs
