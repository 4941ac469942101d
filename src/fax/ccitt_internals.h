// What DSCCITTCodec keeps out of the installed header: the helpers of its state machines and
// fast paths, friends of the class. The class keeps its fields and the members its
// interface names; a faster path or a new helper edits only this folder.
#ifndef PDFC_FAX_CCITT_INTERNALS_H
#define PDFC_FAX_CCITT_INTERNALS_H

#include <cstdint>

#include "pdfcodecs/fax.h"

namespace pdfcodecs {

struct CCITTInternals {
  using Codec = DSCCITTCodec;

  // Both directions (ccitt_codec.cpp).
  // A fresh state for a new image: settings, buffers and run vectors kept.
  static void ResetState(Codec& c);
  // Empties both run vectors; two-dimensional coding gets the imaginary white row in each.
  static bool ResetRunVectors(Codec& c);
  // Counts the source buffer as used (ccitt_decoder.cpp).
  static uint32_t SourceUsedUp(Codec& c);
  // Writes `count` (<= 64) bits of `value` (zeros above bit 32); short writes pend
  // (inline: put_code.h).
  static uint32_t PutCode(Codec& c, uint32_t value, uint32_t count);
  // Changing elements (inline: changing_elements.h). b1 on the reference row for a0 (-1 at
  // the start of a row) of the given colour; the cursor is left at b1, so B2 follows.
  static uint32_t FindB1(Codec& c, int64_t a0pos, uint32_t a0colour);
  static uint32_t B2(const Codec& c);
  // The first change of the coding row right of `after`; the cursor is left there.
  static uint32_t NextCodingChange(Codec& c, int64_t after);
  static uint32_t CodingChangeAfterA1(const Codec& c);

  // Decoder (ccitt_decoder.cpp).
  // The state machine of DecodeFax3_1D and DecodeFax3_2D.
  static uint32_t RunDecoder(Codec& c, bool twoDimensional);
  static uint32_t EolMet(Codec& c, bool twoDimensional);
  static uint32_t EolSearch(Codec& c);
  static void NewRow1D(Codec& c);
  // Row decoding pieces shared by both row decoders.
  static uint32_t DecodeRow(Codec& c, bool twoDimensional);
  static uint32_t DecodeCodesFast(Codec& c, bool twoDimensional);
  static void DecodeCodes2DFast(Codec& c);
  static bool AppendRun(Codec& c, uint32_t run);
  static bool AppendEnd(Codec& c) { return c.currentRuns->Push(0); }
  static uint32_t EolInRow(Codec& c);
  static uint32_t RunCode(Codec& c, int32_t value, bool horizontal);
  static uint32_t ModeCode(Codec& c, int32_t value);
  static uint32_t VerticalCode(Codec& c, int32_t offset);
  static uint32_t PassCode(Codec& c);
  static uint32_t CompleteRow(Codec& c);
  static void RowRepaired(Codec& c) { c.rowDamaged = 1; }
  static int64_t DecoderA0(const Codec& c);
  // FlushRowRun where the destination has room for the rest of the row.
  static void WriteRowWhole(Codec& c, uint32_t black);

  // Encoder (ccitt_encoder.cpp): one function per encoder state.
  static uint32_t EncodeStartRow(Codec& c);
  static uint32_t EncodeMeasured(Codec& c);
  static uint32_t EncodeWrite1D(Codec& c);
  static uint32_t EncodeNextChange(Codec& c);
  static uint32_t EncodeVertical(Codec& c);
  static uint32_t EncodeHorizontal(Codec& c);
  static uint32_t EncodeHorizRuns(Codec& c);
  static uint32_t EncodeEndRow(Codec& c);
  static uint32_t EncodeEndBlock(Codec& c);
  static int64_t EncoderA0(const Codec& c) { return c.rowStart ? -1 : static_cast<int64_t>(c.a0); }
};

}  // namespace pdfcodecs

#endif
