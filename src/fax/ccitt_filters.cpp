// The CCITT filter functions: DSCCITTCodec between two streams, on the shared chunk pump.
#include <cstddef>
#include <cstdint>

#include "frame/chunk_pump.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {
namespace {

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

PumpConfig CCITTPumpConfig() {
  PumpConfig config;
  config.noMemoryCode = kErrNoMemoryF4;
  return config;
}

}  // namespace

int32_t Decompress_CCITT_2(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t k,
                           int32_t endOfLine, int32_t encodedByteAlign, int32_t columns,
                           int32_t rows, int32_t endOfBlock, int32_t blackIs1) {
  return Decompress_CCITT_2(out, in, start, length, k, endOfLine, encodedByteAlign, columns, rows,
                            endOfBlock, blackIs1, nullptr);
}

int32_t Decompress_CCITT_2(DSIO* out, DSIO* in, int64_t start, int64_t length, int32_t k,
                           int32_t endOfLine, int32_t encodedByteAlign, int32_t columns,
                           int32_t rows, int32_t endOfBlock, int32_t blackIs1,
                           CCITTDamage* damage) {
  if (damage) *damage = CCITTDamage{};
  DSCCITTCodec codec;
  codec.SetFlags(DSCCITTCodec::kRowAlign8 | DSCCITTCodec::kNoEolSearch |
                     (endOfLine ? DSCCITTCodec::kEndOfLine : 0) |
                     (encodedByteAlign ? DSCCITTCodec::kCodedAlign8 : 0) |
                     (endOfBlock ? DSCCITTCodec::kEndOfBlock : 0) |
                     (blackIs1 ? DSCCITTCodec::kBlackIs1 : 0),
                 0);
  codec.SetPDFnK(k);
  int32_t r = codec.SetSize(static_cast<uint32_t>(columns), static_cast<uint32_t>(rows));
  if (Failed(r)) return r;
  if (Failed(codec.PreDecode())) return kErrNoMemoryF4;
  CCITTDecodePump pump(codec);
  r = RunChunkPump(pump, out, in, length, start, CCITTPumpConfig());
  if (damage) *damage = codec.GetDamage();
  return r;
}

int32_t Decompress_CCITT(DSIO* out, DSIO* in, int32_t k, int32_t endOfLine,
                         int32_t encodedByteAlign, int32_t columns, int32_t rows,
                         int32_t endOfBlock, int32_t blackIs1) {
  const int64_t size = in->GetSize();
  if (size < 0) return CodeOf(size);
  return Decompress_CCITT_2(out, in, 0, size, k, endOfLine, encodedByteAlign, columns, rows,
                            endOfBlock, blackIs1);
}

int32_t Compress_CCITT(DSIO* out, DSIO* in, uint32_t columns, uint32_t rows, int32_t k,
                       int32_t endOfLine, int32_t encodedByteAlign, int32_t endOfBlock) {
  const int64_t size = in->GetSize();
  if (size < 0) return CodeOf(size);
  // Rows of no pixels would take no input: Rows of them could run for ever.
  if (columns == 0) return kErrArgument;
  DSCCITTCodec codec;
  codec.SetFlags(DSCCITTCodec::kRowAlign8 | (endOfLine ? DSCCITTCodec::kEndOfLine : 0) |
                     (encodedByteAlign ? DSCCITTCodec::kCodedAlign8 : 0) |
                     (endOfBlock ? DSCCITTCodec::kEndOfBlock : 0),
                 0);
  codec.SetPDFnK(k);
  const int32_t r = codec.SetSize(columns, rows);
  if (Failed(r)) return r;
  if (Failed(codec.PreEncode())) return kErrNoMemoryF4;
  CCITTEncodePump pump(codec);
  return RunChunkPump(pump, out, in, size, 0, CCITTPumpConfig());
}

}  // namespace pdfcodecs
