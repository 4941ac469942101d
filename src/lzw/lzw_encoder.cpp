#include <cstring>

#include "lzw/lzw_bits.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

namespace {

// usedCount when the table's contents are not known (fresh, or more set than listed).
constexpr uint32_t kUnknownUse = kLzwEncoderEntries + 1;

}  // namespace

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
  usedCount = other.usedCount;
  std::memcpy(usedEntries, other.usedEntries, sizeof usedEntries);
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
    usedCount = kUnknownUse;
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
  if (usedCount > kLzwEncoderEntries) {
    std::memset(codeTable, 0xFF, kLzwEncoderTableBytes);
  } else {
    for (uint32_t i = 0; i < usedCount; ++i) codeTable[usedEntries[i]] = kLzwNoCode;
  }
  usedCount = 0;
}

namespace {

// The width grows when next code reaches the switch point.
inline void GrowCodeWidth(uint32_t next, uint32_t early, uint32_t& width, uint32_t& maxCode,
                          uint32_t& switchPoint) {
  if (next != switchPoint || width >= kLzwMaxWidth) return;
  ++width;
  maxCode = (1u << width) - 1;
  switchPoint = (1u << width) - early + 1;
}

// Lists a table entry set, or gives the list up when it is full.
inline void RecordTableEntry(uint32_t* list, uint32_t& count, uint32_t at) {
  if (count < kLzwEncoderEntries)
    list[count++] = at;
  else
    count = kUnknownUse;
}

}  // namespace

void LZW_Encoder::GrowWidth() {
  GrowCodeWidth(nextCode, earlyChange, codeWidth, maxCode, switchPoint);
}

// EncodeByte and the output state on locals while no code bits are pending and the output
// has room for every code one byte can complete; stops where the state machine takes over
// (input used up, a full table, little room) in the state it would be in there.
void LZW_Encoder::EncodeFast() {
  if (bitCount >= 8) return;
  uint16_t* const table = codeTable;
  const unsigned char* const in = inData;
  unsigned char* const out = outData;
  const uint32_t inEnd = inSize, outEnd = outSize, early = earlyChange;
  uint32_t pos = inUsed, at = outUsed, prefix = prefixCode, next = nextCode, width = codeWidth;
  uint32_t buffer = bitBuffer, count = bitCount, maxC = maxCode, switchAt = switchPoint;
  uint32_t used = usedCount;
  while (pos < inEnd && outEnd - at >= kLzwStepBytes) {
    const unsigned char byte = in[pos++];
    if (prefix == kLzwClearCode) {
      prefix = byte;
      continue;
    }
    const uint32_t key = prefix * 256 + byte;
    if (table[key] != kLzwNoCode) {
      prefix = table[key];
      continue;
    }
    PutLzwCodeOut(prefix, width, buffer, count, out, at);
    table[key] = static_cast<uint16_t>(next++);
    RecordTableEntry(usedEntries, used, key);
    nextState = kEncoding;
    if (next == kLzwCodeLimit) {
      // The table is full: this byte ends the string and the clear code follows.
      PutLzwCodeOut(byte, width, buffer, count, out, at);
      nextState = kClear;
      state = kOutput;
      break;
    }
    prefix = byte;
    GrowCodeWidth(next, early, width, maxC, switchAt);
  }
  inUsed = pos;
  outUsed = at;
  prefixCode = prefix;
  nextCode = next;
  codeWidth = width;
  bitBuffer = buffer;
  bitCount = count;
  maxCode = maxC;
  switchPoint = switchAt;
  usedCount = used;
}

bool LZW_Encoder::EncodeByte(unsigned char byte) {
  if (prefixCode == kLzwClearCode) {
    prefixCode = byte;
    return false;
  }
  const uint32_t at = prefixCode * 256 + byte;
  uint16_t& entry = codeTable[at];
  if (entry != kLzwNoCode) {
    prefixCode = entry;
    return false;
  }
  PutCode(prefixCode);
  entry = static_cast<uint16_t>(nextCode++);
  RecordTableEntry(usedEntries, usedCount, at);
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
        EncodeFast();
        if (state != kEncoding) break;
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
