/*
 * Decodes CCITT data from a range of a stream, or from the whole of it, and writes the rows to
 * another stream. The shorter overloads end in the one that takes a damage record, which sets up
 * the codec and lets the chunk pump drive it.
 */
#include "fax/ccitt_pump.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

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
  // Cleared before anything can fail, so an early return leaves an empty record and not one from a
  // previous call.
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
  // The pump takes length before start, the reverse of this function's own order.
  r = RunChunkPump(pump, out, in, length, start, CCITTPumpConfig());
  // Copied before r is looked at, because a failed run may still have written rows.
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

}  // namespace pdfcodecs
