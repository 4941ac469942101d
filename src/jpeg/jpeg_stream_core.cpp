// JPEG_StreamCore: JPEG_Core's callbacks on two DSIO streams.
#include <typeinfo>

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

// A memory block behind this class's own callbacks: rows can stay where they lie. Any
// other stream, or a subclass whose callbacks may do more, moves rows through the buffer.
DSizedMemoryBlock* JPEG_StreamCore::PlainBlock(DSIO* stream) const {
  if (typeid(*this) != typeid(JPEG_StreamCore) || typeid(*stream) != typeid(DSizedMemoryBlock))
    return nullptr;
  return static_cast<DSizedMemoryBlock*>(stream);
}

// The row is decoded into the block's room at its position; DecoderGetData's Write then
// takes it where it is.
unsigned char* JPEG_StreamCore::DecoderRowPlace(uint32_t len) {
  DSizedMemoryBlock* block = PlainBlock(out_);
  return block && len <= INT32_MAX ? block->GetWriteSpace(static_cast<int32_t>(len)) : nullptr;
}

// The row where it lies in the block, passed over as Read would; a row the block does not
// hold whole is left to EncoderGetData, which fails as the read does.
const unsigned char* JPEG_StreamCore::EncoderRowPlace(uint32_t len) {
  DSizedMemoryBlock* block = PlainBlock(in_);
  if (!block) return nullptr;
  const int64_t at = block->GetPosition();
  if (at < 0 || len > INT32_MAX || block->GetSize() - at < int64_t{len}) return nullptr;
  block->Seek(kSeekSet, at + len);
  Record(len);
  return block->GetDataPtr() + at;
}

void JPEG_StreamCore::Record(int64_t result) {
  lastResult_ = result;
  if (result < 0 && firstFailure_ == 0) firstFailure_ = result;
}

}  // namespace pdfcodecs
