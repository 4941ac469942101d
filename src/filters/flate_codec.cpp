#include "filters/flate_codec.h"

namespace pdfcodecs {

FlateCodecBase::FlateCodecBase() {
  zip_.stream.zalloc = &NoticedAlloc;
  zip_.stream.opaque = this;
}

voidpf FlateCodecBase::NoticedAlloc(voidpf codec, uInt items, uInt size) {
  voidpf p = DZip::zalloc(nullptr, items, size);
  if (p == Z_NULL) static_cast<FlateCodecBase*>(codec)->outOfMemory_ = true;
  return p;
}

void FlateCodecBase::SetOutput(uint8_t* area, size_t cap) {
  if (!started_) {
    started_ = true;
    Start();
  }
  capacity_ = cap;
  zip_.SetOutBuffer(area, static_cast<uint32_t>(cap));
}

void FlateCodecBase::GiveInput(const uint8_t* data, size_t len) {
  zip_.SetInBuffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(len));
}

PumpStep FlateCodecBase::Run(bool moreInput) {
  for (;;) {
    if (zip_.GetAvailIn() == 0 && moreInput) return PumpStep::kNeedInput;
    if (zip_.GetAvailOut() == 0) return PumpStep::kOutputFull;
    // A failed set-up shows here as a negative result.
    last_ = zip_.Procceed(flush_);
    if (last_ != Z_OK) return PumpStep::kFinished;
  }
}

// The result of zlib's set-up is not looked at: a failed one makes the first inflate fail.
void InflateCodec::Start() {
  zip_.InitDecompress(kZlibWindowBits);
}

void InflateCodec::SetInput(const uint8_t* data, size_t len, bool /*last*/) {
  GiveInput(data, len);
  // An empty first chunk: there is no input, and zlib will say it cannot progress.
  if (len == 0) inputOpen_ = false;
}

PumpStep InflateCodec::Step() {
  const PumpStep step = Run(inputOpen_);
  if (step != PumpStep::kFinished) return step;
  // Told to finish, zlib calls a filled area an error though it only needs the area
  // drained. 16 KB areas never fill here (at most one match is pending once the input is
  // used up); smaller ones would lose the rest of the output.
  if (last_ == Z_BUF_ERROR && zip_.GetAvailOut() == 0) return PumpStep::kOutputFull;
  return last_ < 0 ? PumpStep::kFailed : PumpStep::kFinished;
}

EndAction InflateCodec::InputEnded() {
  flush_ = Z_FINISH;
  inputOpen_ = false;
  return EndAction::kContinue;
}

void DeflateCodec::Start() {
  zip_.InitCompress(level_, Z_DEFLATED, kZlibWindowBits, kDeflateMemLevel, Z_DEFAULT_STRATEGY);
}

void DeflateCodec::SetInput(const uint8_t* data, size_t len, bool last) {
  GiveInput(data, len);
  lastChunk_ = last;
  // With no input at all zlib is never told to finish, so it reports that it cannot
  // progress and nothing is written.
  if (last && len > 0) flush_ = Z_FINISH;
}

PumpStep DeflateCodec::Step() {
  const PumpStep step = Run(!lastChunk_);
  return step == PumpStep::kFinished && last_ != Z_STREAM_END ? PumpStep::kFailed : step;
}

// Not reached: the last chunk already carries Z_FINISH. Finishing is the sound answer.
EndAction DeflateCodec::InputEnded() {
  flush_ = Z_FINISH;
  lastChunk_ = true;
  return EndAction::kContinue;
}

}  // namespace pdfcodecs
