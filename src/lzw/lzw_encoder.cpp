#include <cstring>

#include "lzw/lzw_bits.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

LZW_Encoder::LZW_Encoder(const LZW_Encoder& other) : LZWBuffers() {
  *this = other;
}

LZW_Encoder& LZW_Encoder::operator=(const LZW_Encoder& other) {
  if (this == &other) return *this;
  uint16_t* mine =
      static_cast<uint16_t*>(CopyTableBlock(codeTable, other.codeTable, kLzwEncoderTableBytes));
  LZWBuffers::operator=(other);
  codeWidth = other.codeWidth;
  bitCount = other.bitCount;
  bitBuffer = other.bitBuffer;
  state = other.state;
  nextState = other.nextState;
  prefixCode = other.prefixCode;
  nextCode = other.nextCode;
  maxCode = other.maxCode;
  earlyChange = other.earlyChange;
  switchPoint = other.switchPoint;
  finishing = other.finishing;
  // Without a table of its own the copy must be started again.
  if (other.codeTable && !mine) state = kUnstarted;
  codeTable = mine;
  return *this;
}

LZW_Encoder::~LZW_Encoder() {
  MKfree(codeTable);
}

int32_t LZW_Encoder::StartCompress(uint32_t early) {
  if (!codeTable) {
    codeTable = static_cast<uint16_t*>(MKallocI(kLzwEncoderTableBytes, kMKDefaultPool));
    if (!codeTable) return kErrNoMemory;
  }
  earlyChange = early < 1 ? early : 1;
  state = kClear;
  // A restarted encoder must not believe it has already finished.
  nextState = kUnstarted;
  finishing = false;
  codeWidth = kLzwMinWidth;
  prefixCode = kLzwClearCode;
  bitCount = 0;
  bitBuffer = 0;
  return kOk;
}

void LZW_Encoder::PutCode(uint32_t c) {
  bitBuffer |= c << (32 - bitCount - codeWidth);
  bitCount += codeWidth;
}

void LZW_Encoder::ResetCodes() {
  nextCode = kLzwFirstTableCode;
  codeWidth = kLzwMinWidth;
  maxCode = (1u << codeWidth) - 1;
  switchPoint = (1u << codeWidth) + 1 - earlyChange;
  std::memset(codeTable, 0xFF, kLzwEncoderTableBytes);
}

void LZW_Encoder::GrowWidth() {
  if (nextCode != switchPoint || codeWidth >= kLzwMaxWidth) return;
  ++codeWidth;
  maxCode = (1u << codeWidth) - 1;
  switchPoint = (1u << codeWidth) - earlyChange + 1;
}

bool LZW_Encoder::EncodeByte(unsigned char byte) {
  if (prefixCode == kLzwClearCode) {
    prefixCode = byte;
    return false;
  }
  uint16_t& entry = codeTable[prefixCode * 256 + byte];
  if (entry != kLzwNoCode) {
    prefixCode = entry;
    return false;
  }
  PutCode(prefixCode);
  entry = static_cast<uint16_t>(nextCode++);
  nextState = kEncoding;
  if (nextCode == kLzwCodeLimit) {
    // The table is full: this byte ends the string and the clear code follows.
    PutCode(byte);
    nextState = kClear;
  } else {
    prefixCode = byte;
    GrowWidth();
  }
  return true;
}

void LZW_Encoder::AppendFinalCodes() {
  if (prefixCode != kLzwClearCode) {
    PutCode(prefixCode);
    // A decoder adds an entry for this code too and may widen before reading 257.
    ++nextCode;
    GrowWidth();
  }
  PutCode(kLzwEndCode);
  bitCount = (bitCount + 7) & ~7u;
  nextState = kFinished;
  finishing = false;
}

int32_t LZW_Encoder::Compress() {
  for (;;) {
    switch (state) {
      case kClear:
        PutCode(kLzwClearCode);
        nextState = kEncoding;
        prefixCode = kLzwClearCode;
        ResetCodes();
        state = kOutput;
        break;
      case kEncoding:
        for (;;) {
          if (inUsed >= inSize) {
            if (!finishing) return kWarnLzwInputUsed;
            AppendFinalCodes();
            break;
          }
          if (EncodeByte(inData[inUsed++])) break;
        }
        state = kOutput;
        break;
      case kOutput:
        while (bitCount >= 8) {
          if (outUsed >= outSize) return kWarnLzwOutputFull;
          outData[outUsed++] = static_cast<unsigned char>(bitBuffer >> 24);
          bitBuffer <<= 8;
          bitCount -= 8;
        }
        state = nextState;
        break;
      case kFinished:
        return kWarnLzwFinished;
      case kUnstarted:
      default:
        return kErrNotStarted;
    }
  }
}

int32_t LZW_Encoder::FinishCompress() {
  if (state == kUnstarted) return kErrNotStarted;
  if (nextState != kFinished) {
    if (state == kClear && GetAvailableIn() == 0) {
      // Nothing taken yet: the end-of-data code alone.
      AppendFinalCodes();
      state = kOutput;
    } else {
      // The rest of the input and any code bytes still pending go out first.
      finishing = true;
    }
  }
  return Compress();
}

}  // namespace pdfcodecs
