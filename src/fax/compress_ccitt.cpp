/*
 * Encodes rows of pixels from one stream as CCITT data on another: the codec gets its flags, k and
 * size, is prepared, and is then driven by the chunk pump.
 */
#include "fax/ccitt_pump.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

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
  // Whatever code PreEncode fails with, the caller sees the out-of-memory one.
  if (Failed(codec.PreEncode())) return kErrNoMemoryF4;
  CCITTEncodePump pump(codec);
  return RunChunkPump(pump, out, in, size, 0, CCITTPumpConfig());
}

}  // namespace pdfcodecs
