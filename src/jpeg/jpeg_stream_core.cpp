// JPEG_StreamCore: JPEG_Core's callbacks on two DSIO streams.
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

JPEG_StreamCore::JPEG_StreamCore(DSIO* out, DSIO* in, int32_t flag)
    : in_(in), out_(out), flag_(flag) {}

// A short read reads nothing and tells how much is left, so the rest is read in a second
// try. Any other failure ends the data: the count it carries is no byte count.
uint32_t JPEG_StreamCore::DecoderFillData(unsigned char* data, uint32_t len) {
  int64_t got = in_->Read(data, static_cast<int32_t>(len));
  if (got >= 0) return static_cast<uint32_t>(got);
  if (CodeOf(got) != kErrEndOfData) return 0;
  const uint32_t left = static_cast<uint32_t>(got & 0xFFFFFFFF);
  if (left == 0 || left > len) return 0;
  got = in_->Read(data, static_cast<int32_t>(left));
  return got < 0 ? 0 : static_cast<uint32_t>(got);
}

void JPEG_StreamCore::DecoderGetData(unsigned char* data, uint32_t len) {
  out_->Write(data, static_cast<int32_t>(len));
}

void JPEG_StreamCore::EncoderGetData(unsigned char* data, uint32_t len) {
  Record(in_->Read(data, static_cast<int32_t>(len)));
}

void JPEG_StreamCore::EncoderWriteData(unsigned char* data, uint32_t len) {
  Record(out_->Write(data, static_cast<int32_t>(len)));
}

void JPEG_StreamCore::Record(int64_t result) {
  lastResult_ = result;
  if (result < 0 && firstFailure_ == 0) firstFailure_ = result;
}

}  // namespace pdfcodecs
