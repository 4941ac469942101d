// LZW_base's decoding of one code, inline for the decoding loops of the engine and of
// LZWControl.
#ifndef PDFC_LZW_LZW_APPLY_CODE_H
#define PDFC_LZW_LZW_APPLY_CODE_H

#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

inline int32_t LZW_base::ApplyCode(uint32_t code) {
  if (code == kLzwEndCode) {
    stringLength = 0;
    return kLzwAtEnd;
  }
  if (code == kLzwClearCode) {
    ClearTable();
    return kLzwCodeDone;
  }
  // A table that is never cleared stops growing: its last entry is overwritten.
  if (nextCode > kLzwLastEntry) {
    nextCode = kLzwLastEntry;
    table->trusted = 0;
  }
  const uint32_t oldLength = stringLength;
  if (code < 256) {
    stringBuffer[0] = static_cast<unsigned char>(code);
    stringLength = 1;
  } else if (code < nextCode) {
    uint32_t length = table->length[code];
    if (length > kLzwStringCapacity) length = kLzwStringCapacity;
    // Locals: stores through the byte buffer would otherwise reload the table pointers.
    const uint32_t* const prefix = table->prefix;
    const uint8_t* const suffix = table->suffix;
    unsigned char* const out = stringBuffer;
    uint32_t c = code;
    for (uint32_t i = length; i-- > 0;) {
      out[i] = suffix[c];
      c = prefix[c];
    }
    stringLength = length;
  } else if (code == nextCode) {
    if (stringLength < kLzwStringCapacity) stringBuffer[stringLength++] = stringBuffer[0];
    // With no string before it, the entries that follow no longer match what was written.
    if (firstFlag) table->trusted = 0;
  } else {
    // Not valid LZW: repeat the previous string.
    code = nextCode;
    table->trusted = 0;
  }
  firstByte = stringBuffer[0];
  if (firstFlag) {
    firstFlag = 0;
    previousCode = code;
    return kLzwCodeDone;
  }
  table->heads[nextCode] = ExtendLzwHeads(table->heads[previousCode], oldLength, firstByte);
  table->length[nextCode] = oldLength < kLzwStringCapacity ? oldLength + 1 : kLzwStringCapacity;
  table->prefix[nextCode] = previousCode;
  table->suffix[nextCode] = firstByte;
  ++nextCode;
  codeWidth = WidthAtPoint(static_cast<int64_t>(nextCode) + earlyChange, codeWidth);
  previousCode = code;
  return kLzwCodeDone;
}

}  // namespace pdfcodecs

#endif
