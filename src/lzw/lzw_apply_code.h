// LZW_base's decoding of one code, inline for the decoding loops of the engine and of
// LZWControl.
#ifndef PDFC_LZW_LZW_APPLY_CODE_H
#define PDFC_LZW_LZW_APPLY_CODE_H

#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "lzw/lzw_internals.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

inline int32_t LzwInternals::ApplyCode(LZW_base& b, uint32_t code) {
  if (code == kLzwEndCode) {
    b.stringLength = 0;
    return kLzwAtEnd;
  }
  if (code == kLzwClearCode) {
    b.ClearTable();
    return kLzwCodeDone;
  }
  // A table that is never cleared stops growing: its last entry is overwritten.
  if (b.nextCode > kLzwLastEntry) {
    b.nextCode = kLzwLastEntry;
    Block(b)->trusted = 0;
  }
  const uint32_t oldLength = b.stringLength;
  if (code < 256) {
    b.stringBuffer[0] = static_cast<unsigned char>(code);
    b.stringLength = 1;
  } else if (code < b.nextCode) {
    uint32_t length = b.table->length[code];
    if (length > kLzwStringCapacity) length = kLzwStringCapacity;
    // Locals: stores through the byte buffer would otherwise reload the table pointers.
    const uint32_t* const prefix = b.table->prefix;
    const uint8_t* const suffix = b.table->suffix;
    unsigned char* const out = b.stringBuffer;
    uint32_t c = code;
    for (uint32_t i = length; i-- > 0;) {
      out[i] = suffix[c];
      c = prefix[c];
    }
    b.stringLength = length;
  } else if (code == b.nextCode) {
    if (b.stringLength < kLzwStringCapacity) b.stringBuffer[b.stringLength++] = b.stringBuffer[0];
    // With no string before it, the entries that follow no longer match what was written.
    if (b.firstFlag) Block(b)->trusted = 0;
  } else {
    // Not valid LZW: repeat the previous string.
    code = b.nextCode;
    Block(b)->trusted = 0;
  }
  b.firstByte = b.stringBuffer[0];
  if (b.firstFlag) {
    b.firstFlag = 0;
    b.previousCode = code;
    return kLzwCodeDone;
  }
  Block(b)->heads[b.nextCode] =
      ExtendLzwHeads(Block(b)->heads[b.previousCode], oldLength, b.firstByte);
  b.table->length[b.nextCode] = oldLength < kLzwStringCapacity ? oldLength + 1 : kLzwStringCapacity;
  b.table->prefix[b.nextCode] = b.previousCode;
  b.table->suffix[b.nextCode] = b.firstByte;
  ++b.nextCode;
  b.codeWidth = WidthAtPoint(static_cast<int64_t>(b.nextCode) + b.earlyChange, b.codeWidth);
  b.previousCode = code;
  return kLzwCodeDone;
}

}  // namespace pdfcodecs

#endif
