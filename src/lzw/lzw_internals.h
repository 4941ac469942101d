// What the LZW classes keep out of the installed header: the accelerators in the blocks
// they allocate, and the helpers that run them, friends of the classes. The accelerators
// never change what a codec produces, so a faster path edits only this folder.
#ifndef PDFC_LZW_LZW_INTERNALS_H
#define PDFC_LZW_LZW_INTERNALS_H

#include <cstdint>

#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// The first bytes of a decoded string kept beside each entry.
constexpr uint32_t kLzwHeadBytes = 8;
// The encoder's index beside its tree: (prefix, byte) keys hashed to their codes.
constexpr uint32_t kLzwIndexSlots = 32768;

// The one block behind an LZW_base: its table and string buffer, then the accelerators.
struct LzwTableBlock : LZW_table {
  // Decoding, while the table holds what its codes wrote (trusted): each entry's first
  // bytes, and where its string was written on a clock of output positions, so strings are
  // stored or copied rather than rebuilt.
  uint64_t heads[kLzwTableEntries];
  uint32_t where[kLzwTableEntries];
  uint32_t clock;
  int32_t trusted;
  // Encoding: the tree's last child of each node, and the index of its (prefix, byte) keys
  // (used while it holds every node: indexed).
  uint32_t lastChild[kLzwTableEntries];
  uint32_t index[kLzwIndexSlots];
  int32_t indexed;
};

// LZW_Decoder's accelerators, as LzwTableBlock's for decoding.
struct LZW_DecoderAccel {
  uint64_t heads[kLzwDecoderCodes];
  uint32_t where[kLzwDecoderCodes];
  uint32_t clock;
};

// The most entries one table generation of LZW_Encoder sets: codes 258 to 4095.
constexpr uint32_t kLzwEncoderEntries = kLzwEncoderCodes - kLzwFirstTableCode;

// The block behind LZW_Encoder's code table: the table, then the entries set since it was
// last cleared, so clearing rewrites only those (usedCount kLzwEncoderEntries + 1: not
// known, clear it all).
struct LzwEncoderBlock {
  uint16_t codes[kLzwEncoderTableBytes / sizeof(uint16_t)];
  uint32_t usedCount;
  uint32_t usedEntries[kLzwEncoderEntries];
};

struct LzwInternals {
  // LZW_base.
  static LzwTableBlock* Block(const LZW_base& b) { return static_cast<LzwTableBlock*>(b.table); }
  // Allocates the table when there is none; false when that fails.
  static bool AllocateTables(LZW_base& b);
  static void CopyFields(LZW_base& b, const LZW_base& other);
  // Decodes a code already read (inline: lzw_apply_code.h).
  static int32_t ApplyCode(LZW_base& b, uint32_t code);
  // Encodes one byte already taken.
  static void TakeByte(LZW_base& b, unsigned char byte);
  // The codes that end the data: the prefix, kLzwEndCode and a 0 that pushes the last bits
  // out.
  static void WriteFinalCodes(LZW_base& b);

  // LZWControl. `own`: GetNextByte and PutByte are LZWControl's own, so bytes may move in
  // blocks.
  static bool OwnHooks(const LZWControl& c);
  static bool ReadCode(LZWControl& c, bool own, uint32_t* code);
  static void DetectOrder(LZWControl& c);
  static bool WriteFromIndex(LZWControl& c, const unsigned char* data, uint32_t length, bool own);
  static bool WriteString(LZWControl& c, bool own);
  static bool WritePending(LZWControl& c, bool own);
  static int32_t FinishedResult(LZWControl& c, bool own);
  static int32_t DecodeCodes(LZWControl& c, bool own);
  static bool CanDecodeFast(const LZWControl& c);
  static uint32_t DecodeFast(LZWControl& c);
  static void EncodeInput(LZWControl& c);
  static void EncodeFast(LZWControl& c);

  // LZW_Encoder.
  static LzwEncoderBlock* Block(const LZW_Encoder& e) {
    return reinterpret_cast<LzwEncoderBlock*>(e.codeTable);
  }
  // True when a code was emitted (the output state follows).
  static bool EncodeByte(LZW_Encoder& e, unsigned char byte);
  static void AppendFinalCodes(LZW_Encoder& e);
  static void GrowWidth(LZW_Encoder& e);
  static void EncodeFast(LZW_Encoder& e);

  // LZW_Decoder.
  static bool FillMsb(LZW_Decoder& d);
  static bool ReadLsb(LZW_Decoder& d);
  static void DetectOrder(LZW_Decoder& d);
  static void AddEntry(LZW_Decoder& d);
  static bool CopyOut(LZW_Decoder& d);
  static bool CanDecodeFast(const LZW_Decoder& d);
  static void DecodeFast(LZW_Decoder& d);
};

}  // namespace pdfcodecs

#endif
