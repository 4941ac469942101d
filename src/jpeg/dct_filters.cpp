// The DCT stream filters: thin drivers over JPEG_StreamCore, one fresh codec each at 8 bits.
#include <memory>

#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

struct CoreDelete {
  void operator()(JPEG_StreamCore* core) const { delete core; }
};
using CorePtr = std::unique_ptr<JPEG_StreamCore, CoreDelete>;

CorePtr NewCore(DSIO* out, DSIO* in, int32_t flag) {
  return CorePtr(new JPEG_StreamCore(out, in, flag));
}

}  // namespace

int32_t DCDDecode(DSIO* out, DSIO* in, int32_t flag) {
  CorePtr core = NewCore(out, in, flag);
  if (!core) return 0;
  uint32_t colour = 0, width = 0, height = 0;
  if (core->ReadPageInfo(&colour, &width, &height) != kDone) return 0;
  return core->Decode(flag, 0xFFFFFFFF) == kDone ? 1 : 0;
}

int32_t DCT_GetStreamInfo(DSIO* in, int64_t offset, uint32_t& width, uint32_t& height,
                          uint32_t& components, uint32_t& bits, JPEG_COLOR_SPACE& space) {
  const int64_t sought = in->Seek(kSeekSet, offset);
  if (sought < 0) return CodeOf(sought);
  CorePtr core = NewCore(nullptr, in, 0);
  if (!core) return kErrNoMemory;
  return core->GetStreamInfo(in, width, height, components, bits, space);
}

int32_t DCT_DecodeImage(DSIO* out, DSIO* in, int64_t offset, JPEG_COLOR_SPACE space) {
  const int64_t sought = in->Seek(kSeekSet, offset);
  if (sought < 0) return CodeOf(sought);
  CorePtr core = NewCore(out, in, 0);
  if (!core) return kErrNoMemory;
  return core->DecodeImage(out, in, space);
}

// A failed read of the rows or write of the stream is reported: the stream written would
// not hold the image.
int32_t DCT_Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height, unsigned char grey,
                   unsigned char quality) {
  in->GetSize();
  const int64_t sought = in->Seek(kSeekSet, 0);
  if (sought < 0) return CodeOf(sought);
  JPEG_StreamCore core(out, in, 0);
  const int32_t result = core.Encode(grey == 1 ? 0 : 1, width, height, quality);
  if (Failed(result)) return result;
  if (core.FirstStreamFailure() < 0) return CodeOf(core.FirstStreamFailure());
  return result;
}

}  // namespace pdfcodecs
