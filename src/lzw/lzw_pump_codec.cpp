/*
 * Adapts an LZWControl to the chunk pump. Each constructor starts its control and keeps the result
 * in started_, which Step checks before it runs the control and FailureCode reads to choose the
 * error. In between, Step turns the control's status into a pump step.
 */
#include "lzw/lzw_pump_codec.h"

namespace pdfcodecs {

PumpConfig LzwPumpConfig() {
  PumpConfig config;
  config.noMemoryCode = kErrNoMemoryF4;
  return config;
}

int32_t ResolveLzwLength(DSIO* in, int64_t start, int64_t whole, int64_t* length) {
  // Tested before the sign, since `whole` may itself be negative (-1 when decoding). In a stream
  // of 100 bytes a start of 30 gives 70, and one of 120 gives 0.
  if (*length == whole) {
    const int64_t size = in->GetSize();
    if (size < 0) return CodeOf(size);
    *length = size > start ? size - start : 0;
    return kOk;
  }
  return *length < 0 ? kErrArgument : kOk;
}

void LzwPumpCodec::SetInput(const uint8_t* data, size_t len, bool /*last*/) {
  control_.SetInBuffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(len));
}

void LzwPumpCodec::SetOutput(uint8_t* area, size_t cap) {
  control_.SetOutBuffer(area, static_cast<uint32_t>(cap));
}

int32_t LzwPumpCodec::FailureCode(int64_t /*written*/) const {
  return Failed(started_) ? kErrNoMemoryF4 : kErrCodecUnfinished;
}

LzwDecodeCodec::LzwDecodeCodec(int32_t earlyChange) {
  started_ = control_.StartDecompress(earlyChange);
}

PumpStep LzwDecodeCodec::Step() {
  if (Failed(started_)) return PumpStep::kFailed;
  switch (control_.Decompress()) {
    case kLzwNeedInput:
      return PumpStep::kNeedInput;
    case kLzwOutputFull:
      return PumpStep::kOutputFull;
    case kLzwDecodeEnd:
      return PumpStep::kFinished;
    default:
      return PumpStep::kFailed;
  }
}

LzwEncodeCodec::LzwEncodeCodec() {
  started_ = control_.StartCompress();
}

PumpStep LzwEncodeCodec::Step() {
  if (Failed(started_)) return PumpStep::kFailed;
  switch (control_.Compress()) {
    case kLzwNeedInput:
      return PumpStep::kNeedInput;
    case kLzwOutputFull:
    // The end is not reported until Compress returns kLzwEncodeEnd.
    case kLzwEncodeEndPending:
      return PumpStep::kOutputFull;
    case kLzwEncodeEnd:
      return PumpStep::kFinished;
    default:
      return PumpStep::kFailed;
  }
}

EndAction LzwEncodeCodec::InputEnded() {
  // Only Step can report the finish, so the pump is told to continue.
  control_.FinishCompress();
  return EndAction::kContinue;
}

}  // namespace pdfcodecs
