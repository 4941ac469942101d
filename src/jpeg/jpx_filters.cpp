// The JPX filter functions and the stream class they drive JPEG2000 with.
#include "frame/owned.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

int32_t LowHalf(int64_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
}

constexpr unsigned char kDepth8 = 7;  // the precision byte of 8-bit samples

}  // namespace

int32_t JPEG2000_Stream::Input_Read(char* buf, int32_t len) {
  const int64_t r = in_->Read(buf, len);
  if (r >= 0 || CodeOf(r) != kErrEndOfData) return LowHalf(r);
  const int64_t rest = in_->Read(buf, LowHalf(r));
  return rest < 0 ? 0 : LowHalf(rest);
}

int32_t JPEG2000_Stream::Input_Seek(int32_t offset, int32_t origin) {
  lastResult_ = in_->Seek(origin, origin == kSeekSet ? baseOffset_ + offset : offset);
  return lastResult_ < 0 ? 1 : 0;
}

int32_t JPEG2000_Stream::Output_Write(char* buf, int32_t len) {
  lastResult_ = out_->Write(buf, len);
  return LowHalf(lastResult_);
}

// A stream writes all or nothing; one that took only a part, or failed, gets the rest a
// byte at a time, as it would have.
void JPEG2000_Stream::WriteByteByByte(char* buf, int32_t len) {
  if (len <= 0) return;
  const int64_t r = out_->Write(buf, len);
  if (r == len) {
    lastResult_ = 1;  // what the last one-byte write gave
    return;
  }
  for (int32_t i = r > 0 && r < len ? static_cast<int32_t>(r) : 0; i < len; ++i)
    JPEG2000_Stream::Output_Write(buf + i, 1);
}

int32_t JPEG2000_Stream::Output_Seek(int32_t offset, int32_t origin) {
  lastResult_ = out_->Seek(origin, offset);
  return lastResult_ < 0 ? 1 : 0;
}

int32_t J2K_GetStreamInfo(DSIO* in, int64_t offset, uint32_t& width, uint32_t& height,
                          uint32_t& components, uint32_t& bits, JPEG_COLOR_SPACE& space) {
  width = height = components = bits = 0;
  space = kJcsUnknown;
  if (!in) return kErrArgument;
  in->Seek(kSeekSet, offset);
  JPEG2000_Stream s(in, nullptr, offset);
  uint16_t n = 0;
  unsigned char depth = 0;
  uint32_t code = 0;
  int32_t codestream = 0;
  const int32_t r = s.GetPageInfo(&n, &height, &width, &depth, &code, &codestream);
  if (Failed(r)) return r;
  components = n;
  space = n == 1 ? kJcsGrayscale : kJcsRGB;
  bits = depth == kDepth8 ? 8 : depth;
  return kOk;
}

int32_t J2K_Decode(DSIO* out, DSIO* in, uint32_t* width, uint32_t* height,
                   unsigned char* components, int64_t offset) {
  if (!in || !out) return kErrArgument;
  in->Seek(kSeekSet, offset);
  JPEG2000_Stream s(in, out, offset);
  uint16_t n = 0;
  unsigned char depth = 0;
  uint32_t space = 0, w = 0, h = 0;
  int32_t codestream = 0;
  s.GetPageInfo(&n, &h, &w, &depth, &space, &codestream);  // Decode fails on its own
  if (width) *width = w;
  if (height) *height = h;
  if (components) *components = static_cast<unsigned char>(n);
  return s.Decode();
}

int32_t J2K_Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height, unsigned char components,
                   unsigned char quality) {
  if (!in || !out) return kErrArgument;
  in->GetSize();
  in->Seek(kSeekSet, 0);
  size_t bytes = 0;
  if (!CheckedSize(size_t{width} * components, height, &bytes) || bytes > INT32_MAX)
    return kErrNoMemoryF4;
  MKBlock data(bytes ? bytes : 1);
  if (!data) return kErrNoMemoryF4;
  // A short input would leave the image undefined: its failure is the result.
  const int64_t r = in->Read(data.get(), static_cast<int32_t>(bytes));
  if (r < 0) return CodeOf(r);
  JPEG2000_Stream s(in, out);
  return s.Encode(JPEG2000::kFmtCodestream, width, height, uint32_t{components} * 8u, components,
                  data.get(), quality);
}

}  // namespace pdfcodecs
