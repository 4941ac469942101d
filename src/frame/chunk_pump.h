// The chunked read/decode/write loop of the filter functions, written once.
//
// Which loop each stream function runs (all of them keep the contract of stream_io.h):
// - RunChunkPump, for codecs that fill an output area: InflateBuff, DeflateBuff, LZWDecode,
//   LZWEncode, Decompress_CCITT_2 (and Decompress_CCITT through it), Compress_CCITT.
// - FeedChunks (chunk_feed.h), for decoders that write their own units: ASCIIHEXDecode,
//   ASCII85Decode.
// - The stream layer alone, reading a unit at a time: asciihex_encode, ascii85_encode,
//   rle_encode, rle_decode; and, without an owed length, BMPDecodeEx's row and run-length
//   readers (ReadWhatIsLeft).
//
// One work block holds an output area and an input area. The input is read in chunks of
// at most the input area's size and never beyond the bytes owed; the output area is
// written out whenever the codec fills it and once more at the end. A failed stream
// operation ends the loop with its code and nothing more is written. The block is freed
// on every path.
//
// A codec plugged in here provides:
//   void SetInput(const uint8_t* data, size_t len, bool last)  // last: nothing more owed
//   void SetOutput(uint8_t* area, size_t cap)
//   size_t OutputFilled() const        // bytes of the current area holding output; what is
//                                      // written when Step reports kOutputFull
//   PumpStep Step()                    // work until input or output is needed, or the end
//   EndAction InputEnded()             // Step wants input but nothing more is owed
//   int32_t FailureCode(int64_t written) const  // result after Step gave kFailed
//   bool FlushOnFailure() const        // write the filled area before reporting a failure
//   int32_t EndFailureCode() const     // result when InputEnded gave kFail
#ifndef PDFC_FRAME_CHUNK_PUMP_H
#define PDFC_FRAME_CHUNK_PUMP_H

#include <cstddef>
#include <cstdint>

#include "frame/owned.h"
#include "frame/stream_io.h"

namespace pdfcodecs {

enum class PumpStep { kNeedInput, kOutputFull, kFinished, kFailed };
enum class EndAction { kFinish, kContinue, kFail };

struct PumpConfig {
  size_t inputCapacity = 16384;
  size_t outputCapacity = 16384;
  int32_t noMemoryCode = kErrNoMemory;
};

template <class Codec>
int32_t RunChunkPump(Codec& codec, DSIO* out, DSIO* in, int64_t length, int64_t start,
                     const PumpConfig& config = PumpConfig()) {
  StreamSource source(in, length);
  StreamSink sink(out);
  int32_t code = source.Begin(start);
  if (Failed(code)) return code;

  const size_t chunk = source.owed() < static_cast<int64_t>(config.inputCapacity)
                           ? static_cast<size_t>(source.owed())
                           : config.inputCapacity;
  MKBlock block(config.outputCapacity + chunk);
  if (!block) return config.noMemoryCode;
  uint8_t* const outArea = block.get();
  uint8_t* const inArea = outArea + config.outputCapacity;

  auto readChunk = [&]() -> int32_t {
    const int64_t n = source.ReadChunk(inArea, chunk);
    if (n < 0) return static_cast<int32_t>(n);
    codec.SetInput(inArea, static_cast<size_t>(n), source.exhausted());
    return kOk;
  };
  auto flushFilled = [&]() -> int32_t {
    const size_t filled = codec.OutputFilled();
    return filled ? sink.Write(outArea, filled) : kOk;
  };

  codec.SetOutput(outArea, config.outputCapacity);
  if (chunk) {
    code = readChunk();
    if (Failed(code)) return code;
  } else {
    codec.SetInput(inArea, 0, true);
  }

  for (;;) {
    switch (codec.Step()) {
      case PumpStep::kNeedInput:
        if (!source.exhausted()) {
          code = readChunk();
          if (Failed(code)) return code;
          break;
        }
        switch (codec.InputEnded()) {
          case EndAction::kContinue:
            break;
          case EndAction::kFinish:
            return flushFilled();
          case EndAction::kFail:
            return codec.EndFailureCode();
        }
        break;
      case PumpStep::kOutputFull:
        // A codec that writes whole units may stop short of the area's end.
        code = flushFilled();
        if (Failed(code)) return code;
        codec.SetOutput(outArea, config.outputCapacity);
        break;
      case PumpStep::kFinished:
        return flushFilled();
      case PumpStep::kFailed:
        if (codec.FlushOnFailure()) {
          code = flushFilled();
          if (Failed(code)) return code;
        }
        return codec.FailureCode(sink.written());
    }
  }
}

}  // namespace pdfcodecs

#endif
