#include <cstring>

#include "lzw/lzw_bits.h"
#include "lzw/lzw_internals.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

namespace {

// LzwEncoderBlock::usedCount when the table's contents are not known (fresh, or more set
// than listed).
constexpr uint32_t kUnknownUse = kLzwEncoderEntries + 1;

}  // namespace

LZW_Encoder::LZW_Encoder(const LZW_Encoder& other) : LZWBuffers() {
  *this = other;
}

LZW_Encoder& LZW_Encoder::operator=(const LZW_Encoder& other) {
  if (this == &other) return *this;
  auto* mine = static_cast<LzwEncoderBlock*>(CopyTableBlock(
      LzwInternals::Block(*this), LzwInternals::Block(other), sizeof(LzwEncoderBlock)));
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
  codeTable = mine ? mine->codes : nullptr;
  return *this;
}

LZW_Encoder::~LZW_Encoder() {
  MKfree(codeTable);
}

int32_t LZW_Encoder::StartCompress(uint32_t early) {
  if (!codeTable) {
    auto* block = static_cast<LzwEncoderBlock*>(MKallocI(sizeof(LzwEncoderBlock), kMKDefaultPool));
    if (!block) return kErrNoMemory;
    block->usedCount = kUnknownUse;
    codeTable = block->codes;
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
  LzwEncoderBlock* const block = LzwInternals::Block(*this);
  if (block->usedCount > kLzwEncoderEntries) {
    std::memset(block->codes, 0xFF, sizeof block->codes);
  } else {
    for (uint32_t i = 0; i < block->usedCount; ++i)
      block->codes[block->usedEntries[i]] = kLzwNoCode;
  }
  block->usedCount = 0;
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

void LzwInternals::GrowWidth(LZW_Encoder& e) {
  GrowCodeWidth(e.nextCode, e.earlyChange, e.codeWidth, e.maxCode, e.switchPoint);
}

// EncodeByte and the output state on locals while no code bits are pending and the output
// has room for every code one byte can complete; stops where the state machine takes over
// (input used up, a full table, little room) in the state it would be in there.
void LzwInternals::EncodeFast(LZW_Encoder& e) {
  if (e.bitCount >= 8) return;
  uint16_t* const table = e.codeTable;
  const unsigned char* const in = e.inData;
  unsigned char* const out = e.outData;
  const uint32_t inEnd = e.inSize, outEnd = e.outSize, early = e.earlyChange;
  uint32_t pos = e.inUsed, at = e.outUsed, prefix = e.prefixCode, next = e.nextCode,
           width = e.codeWidth;
  uint32_t buffer = e.bitBuffer, count = e.bitCount, maxC = e.maxCode, switchAt = e.switchPoint;
  LzwEncoderBlock* const block = Block(e);
  uint32_t used = block->usedCount;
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
    RecordTableEntry(block->usedEntries, used, key);
    e.nextState = LZW_Encoder::kEncoding;
    if (next == kLzwCodeLimit) {
      // The table is full: this byte ends the string and the clear code follows.
      PutLzwCodeOut(byte, width, buffer, count, out, at);
      e.nextState = LZW_Encoder::kClear;
      e.state = LZW_Encoder::kOutput;
      break;
    }
    prefix = byte;
    GrowCodeWidth(next, early, width, maxC, switchAt);
  }
  e.inUsed = pos;
  e.outUsed = at;
  e.prefixCode = prefix;
  e.nextCode = next;
  e.codeWidth = width;
  e.bitBuffer = buffer;
  e.bitCount = count;
  e.maxCode = maxC;
  e.switchPoint = switchAt;
  block->usedCount = used;
}

bool LzwInternals::EncodeByte(LZW_Encoder& e, unsigned char byte) {
  if (e.prefixCode == kLzwClearCode) {
    e.prefixCode = byte;
    return false;
  }
  const uint32_t at = e.prefixCode * 256 + byte;
  uint16_t& entry = e.codeTable[at];
  if (entry != kLzwNoCode) {
    e.prefixCode = entry;
    return false;
  }
  e.PutCode(e.prefixCode);
  entry = static_cast<uint16_t>(e.nextCode++);
  LzwEncoderBlock* const block = Block(e);
  RecordTableEntry(block->usedEntries, block->usedCount, at);
  e.nextState = LZW_Encoder::kEncoding;
  if (e.nextCode == kLzwCodeLimit) {
    // The table is full: this byte ends the string and the clear code follows.
    e.PutCode(byte);
    e.nextState = LZW_Encoder::kClear;
  } else {
    e.prefixCode = byte;
    GrowWidth(e);
  }
  return true;
}

void LzwInternals::AppendFinalCodes(LZW_Encoder& e) {
  if (e.prefixCode != kLzwClearCode) {
    e.PutCode(e.prefixCode);
    // A decoder adds an entry for this code too and may widen before reading 257.
    ++e.nextCode;
    GrowWidth(e);
  }
  e.PutCode(kLzwEndCode);
  e.bitCount = (e.bitCount + 7) & ~7u;
  e.nextState = LZW_Encoder::kFinished;
  e.finishing = false;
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
        LzwInternals::EncodeFast(*this);
        if (state != kEncoding) break;
        for (;;) {
          if (inUsed >= inSize) {
            if (!finishing) return kWarnLzwInputUsed;
            LzwInternals::AppendFinalCodes(*this);
            break;
          }
          if (LzwInternals::EncodeByte(*this, inData[inUsed++])) break;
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
      LzwInternals::AppendFinalCodes(*this);
      state = kOutput;
    } else {
      // The rest of the input and any code bytes still pending go out first.
      finishing = true;
    }
  }
  return Compress();
}

}  // namespace pdfcodecs
