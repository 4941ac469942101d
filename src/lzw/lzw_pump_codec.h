// The pump codecs of LZWDecode and LZWEncode: an LZWControl driven by RunChunkPump.
#ifndef PDFC_LZW_LZW_PUMP_CODEC_H
#define PDFC_LZW_LZW_PUMP_CODEC_H

#include <cstddef>
#include <cstdint>

#include "frame/chunk_pump.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// The pump settings of both filter functions: allocation failures are facility 4's.
PumpConfig LzwPumpConfig();

// Resolves the length argument of a filter function: `whole` stands for the rest of the
// stream after `start`; any other negative length is refused. 0 or a result code.
int32_t ResolveLzwLength(DSIO* in, int64_t start, int64_t whole, int64_t* length);

// Shared by both directions: the control, its buffers and how a failure is reported.
class LzwPumpCodec {
 public:
  void SetInput(const uint8_t* data, size_t len, bool last);
  void SetOutput(uint8_t* area, size_t cap);
  size_t OutputFilled() const { return control_.GetAvailOut(); }
  bool FlushOnFailure() const { return false; }
  int32_t FailureCode(int64_t written) const;
  int32_t EndFailureCode() const { return kErrCodecUnfinished; }

 protected:
  LZWControl control_;
  int32_t started_ = kOk;
};

// Input that runs out without an end-of-data code ends with what its complete codes gave.
class LzwDecodeCodec : public LzwPumpCodec {
 public:
  explicit LzwDecodeCodec(int32_t earlyChange);
  PumpStep Step();
  EndAction InputEnded() { return EndAction::kFinish; }
};

class LzwEncodeCodec : public LzwPumpCodec {
 public:
  LzwEncodeCodec();
  PumpStep Step();
  EndAction InputEnded();
};

}  // namespace pdfcodecs

#endif
