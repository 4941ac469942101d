// DSCCITTCodec on the shared chunk pump: the adapters of the CCITT filter functions.
#ifndef PDFC_FAX_CCITT_PUMP_H
#define PDFC_FAX_CCITT_PUMP_H

#include <cstddef>
#include <cstdint>

#include "frame/chunk_pump.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

// Buffers and the filled part of the output area, shared by both directions.
class CCITTPumpBase {
 public:
  explicit CCITTPumpBase(DSCCITTCodec& codec) : codec_(codec) {}
  void SetInput(const uint8_t* data, size_t len, bool /*last*/) {
    codec_.SetSrcBuffer(const_cast<uint8_t*>(data), static_cast<uint32_t>(len));
  }
  void SetOutput(uint8_t* area, size_t cap) {
    codec_.SetDstBuffer(area, static_cast<uint32_t>(cap));
  }
  size_t OutputFilled() const { return codec_.GetEncPosWritten(); }
  int32_t FailureCode(int64_t /*written*/) const { return kErrNoMemoryF4; }

 protected:
  // What a codec answer means to the pump; both directions share these numbers.
  PumpStep StepFor(uint32_t result) const {
    if (result == DSCCITTCodec::kSourceUsed) return PumpStep::kNeedInput;
    if (result == DSCCITTCodec::kDestinationFull) return PumpStep::kOutputFull;
    return codec_.OutOfMemory() ? PumpStep::kFailed : PumpStep::kFinished;
  }

  DSCCITTCodec& codec_;
};

// Decoding ends at RTC or EOFB, or when the owed bytes are used up; what was decoded is
// written. A run vector that cannot grow fails the call after writing the rows before.
class CCITTDecodePump : public CCITTPumpBase {
 public:
  using CCITTPumpBase::CCITTPumpBase;
  PumpStep Step() {
    for (;;) {
      const uint32_t result = codec_.Decode();
      if (result != DSCCITTCodec::kRowDone) return StepFor(result);
    }
  }
  EndAction InputEnded() { return EndAction::kFinish; }
  bool FlushOnFailure() const { return true; }
  int32_t EndFailureCode() const { return kErrCodecUnfinished; }
};

// Encoding needs every row: input that ends early fails without writing the rest.
class CCITTEncodePump : public CCITTPumpBase {
 public:
  using CCITTPumpBase::CCITTPumpBase;
  PumpStep Step() { return StepFor(codec_.Encode()); }
  EndAction InputEnded() { return EndAction::kFail; }
  bool FlushOnFailure() const { return false; }
  int32_t EndFailureCode() const { return kErrCodecUnfinished; }
};

inline PumpConfig CCITTPumpConfig() {
  PumpConfig config;
  config.noMemoryCode = kErrNoMemoryF4;
  return config;
}

}  // namespace pdfcodecs

#endif
