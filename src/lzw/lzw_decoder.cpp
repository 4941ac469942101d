#include <cstring>

#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

LZW_Decoder::LZW_Decoder(const LZW_Decoder& other) : LZWBuffers() {
  *this = other;
}

LZW_Decoder& LZW_Decoder::operator=(const LZW_Decoder& other) {
  if (this == &other) return *this;
  LZW_DecoderTables* mine =
      static_cast<LZW_DecoderTables*>(CopyTableBlock(tables, other.tables, kLzwDecoderTableBytes));
  accel = static_cast<LZW_DecoderAccel*>(
      CopyTableBlock(accel, mine ? other.accel : nullptr, sizeof(LZW_DecoderAccel)));
  LZWBuffers::operator=(other);
  sequenceLength = other.sequenceLength;
  sequencePos = other.sequencePos;
  codeWidth = other.codeWidth;
  bitCount = other.bitCount;
  bitBuffer = other.bitBuffer;
  state = other.state;
  resumeState = other.resumeState;
  code = other.code;
  previousCode = other.previousCode;
  nextCode = other.nextCode;
  codeMask = other.codeMask;
  earlyChange = other.earlyChange;
  switchPoint = other.switchPoint;
  firstByte = other.firstByte;
  // Without a table of its own the copy must be started again.
  if (other.tables && !mine) state = kUnstarted;
  tables = mine;
  return *this;
}

LZW_Decoder::~LZW_Decoder() {
  MKfree(accel);
  MKfree(tables);
}

int32_t LZW_Decoder::StartDecompress(uint32_t early) {
  if (!tables) {
    tables = static_cast<LZW_DecoderTables*>(MKallocI(kLzwDecoderTableBytes, kMKDefaultPool));
    if (!tables) return kErrNoMemory;
    std::memset(tables, 0, kLzwDecoderTableBytes);
  }
  // Without it the same output comes, only more slowly.
  if (!accel) {
    accel = static_cast<LZW_DecoderAccel*>(MKallocI(sizeof(LZW_DecoderAccel), kMKDefaultPool));
    if (accel) accel->clock = 0;
  }
  if (accel)
    for (uint32_t c = 0; c < 256; ++c) accel->heads[c] = c;
  for (uint32_t c = 0; c < 256; ++c) {
    tables->prefix[c] = 0;
    tables->length[c] = 1;
    tables->last[c] = static_cast<uint8_t>(c);
  }
  for (uint32_t c = kLzwClearCode; c <= kLzwEndCode; ++c) {
    tables->prefix[c] = 0;
    tables->length[c] = 0;
    tables->last[c] = 0;
  }
  earlyChange = early < 1 ? early : 1;
  bitCount = 0;
  bitBuffer = 0;
  sequenceLength = 0;
  sequencePos = 0;
  state = kDetect;
  ResetCodes();
  return kOk;
}

void LZW_Decoder::ResetCodes() {
  nextCode = kLzwFirstTableCode;
  codeWidth = kLzwMinWidth;
  codeMask = (1u << codeWidth) - 1;
  switchPoint = (1u << codeWidth) - earlyChange;
}

// Takes bytes most significant bit first until a whole code is held.
bool LZW_Decoder::FillMsb() {
  while (bitCount < codeWidth) {
    if (inUsed >= inSize) return false;
    bitBuffer = bitBuffer << 8 | inData[inUsed++];
    bitCount += 8;
  }
  return true;
}

bool LZW_Decoder::ReadLsb() {
  auto next = [this]() -> const unsigned char* {
    return inUsed < inSize ? &inData[inUsed++] : nullptr;
  };
  return ReadCodeLsb(bitBuffer, bitCount, codeWidth, next, &code);
}

// Least significant bit first when the first code, read most significant bit first, is the
// literal 1, or when the data starts as the old TIFF form's clear code does.
void LZW_Decoder::DetectOrder() {
  const unsigned char first = static_cast<unsigned char>(bitBuffer >> (bitCount - 8));
  const unsigned char second = static_cast<unsigned char>(bitBuffer >> (bitCount - 16));
  const uint32_t firstCode = (bitBuffer >> (bitCount - codeWidth)) & codeMask;
  if (firstCode == 1 || LooksLikeOldStyle(first, second)) {
    // Held as if read least significant bit first; the old form has no early change.
    bitBuffer = static_cast<uint32_t>(second) << 8 | first;
    earlyChange = 0;
    ResetCodes();
    state = kFirstLsb;
    resumeState = kNextLsb;
  } else {
    state = kFirstMsb;
    resumeState = kNextMsb;
  }
}

void LZW_Decoder::CodeToSequence(uint32_t c) {
  uint32_t length = tables->length[c];
  if (length > kLzwDecoderCodes) length = kLzwDecoderCodes;
  for (uint32_t i = length; i-- > 0;) {
    tables->sequence[i] = tables->last[c];
    c = tables->prefix[c];
  }
  sequenceLength = length;
  sequencePos = 0;
}

bool LZW_Decoder::HandleCommonCode() {
  if (code == kLzwClearCode) {
    ResetCodes();
    state = resumeState == kNextLsb ? kFirstLsb : kFirstMsb;
    return true;
  }
  if (code == kLzwEndCode) {
    state = kEnd;
    return true;
  }
  return false;
}

void LZW_Decoder::AddEntry() {
  if (nextCode >= kLzwDecoderCodes) return;
  if (accel)
    accel->heads[nextCode] =
        ExtendLzwHeads(accel->heads[previousCode], tables->length[previousCode], firstByte);
  tables->prefix[nextCode] = previousCode;
  tables->last[nextCode] = firstByte;
  tables->length[nextCode] = tables->length[previousCode] + 1;
  ++nextCode;
  if (nextCode == switchPoint && codeWidth < kLzwMaxWidth) {
    ++codeWidth;
    codeMask = (1u << codeWidth) - 1;
    switchPoint = (1u << codeWidth) - earlyChange;
  }
}

bool LZW_Decoder::CopyOut() {
  const uint32_t left = sequenceLength - sequencePos;
  const uint32_t room = outSize - outUsed;
  const uint32_t n = left < room ? left : room;
  std::memcpy(outData + outUsed, tables->sequence + sequencePos, n);
  outUsed += n;
  sequencePos += n;
  return sequencePos == sequenceLength;
}

namespace {

// This class's rules for the shared fast loop: 4096 entries, the table stops growing when
// full, the width grows when next code reaches 2^width - early change.
template <bool kAccel>
class DecoderFastRules {
 public:
  static constexpr uint32_t kLimit = kLzwDecoderCodes;
  static constexpr uint32_t kStringCap = kLzwDecoderCodes;
  static constexpr bool kAccelerated = kAccel;
  DecoderFastRules(LZW_DecoderTables* tables, LZW_DecoderAccel* accel, uint32_t earlyChange)
      : t_(tables), a_(accel), earlyChange_(earlyChange) {}
  uint32_t& Prefix(uint32_t c) { return t_->prefix[c]; }
  uint32_t& Length(uint32_t c) { return t_->length[c]; }
  uint8_t& Last(uint32_t c) { return t_->last[c]; }
  uint64_t& Heads(uint32_t c) { return a_->heads[c]; }
  uint32_t& Where(uint32_t c) { return a_->where[c]; }
  uint32_t* Clock() { return kAccel ? &a_->clock : nullptr; }
  uint32_t NextEvent(uint32_t, uint32_t width) const {
    if (width >= kLzwMaxWidth) return kLimit;
    const uint32_t point = (1u << width) - earlyChange_;
    return point < kLimit ? point : kLimit;
  }
  uint32_t Widen(uint32_t next, uint32_t width) const {
    return width < kLzwMaxWidth && next == (1u << width) - earlyChange_ ? width + 1 : width;
  }

 private:
  LZW_DecoderTables* t_;
  LZW_DecoderAccel* a_;
  uint32_t earlyChange_;
};

template <bool kAccel>
LzwFastStop RunDecoderFast(LzwFastRun& r, LZW_DecoderTables* tables, LZW_DecoderAccel* accel,
                           uint32_t earlyChange, bool lsb) {
  DecoderFastRules<kAccel> rules(tables, accel, earlyChange);
  return lsb ? RunLzwFast<true>(r, rules) : RunLzwFast<false>(r, rules);
}

}  // namespace

// Later codes with whole input words at hand and room in the table.
bool LZW_Decoder::CanDecodeFast() const {
  return (state == kNextLsb || state == kNextMsb) && nextCode < kLzwDecoderCodes && bitCount < 8 &&
         inSize - inUsed >= kLzwFastInput;
}

// The shared loop on this object's fields; a code it hands back goes to state 7.
void LZW_Decoder::DecodeFast() {
  LzwFastRun r{inData,       inUsed,           inSize,         outData,   outUsed,
               outSize,      bitBuffer,        bitCount,       codeWidth, nextCode,
               previousCode, tables->sequence, sequenceLength, firstByte, 0};
  const bool lsb = state == kNextLsb;
  const LzwFastStop stop = accel ? RunDecoderFast<true>(r, tables, accel, earlyChange, lsb)
                                 : RunDecoderFast<false>(r, tables, accel, earlyChange, lsb);
  // The sequence buffer holds the last string, all of it written.
  if (r.lastString != tables->sequence) std::memcpy(tables->sequence, r.lastString, r.lastLength);
  sequenceLength = r.lastLength;
  sequencePos = r.lastLength;
  firstByte = r.head;
  inUsed = r.inPos;
  outUsed = r.outPos;
  bitBuffer = r.bitBuffer;
  bitCount = r.bitCount;
  codeWidth = r.width;
  codeMask = (1u << codeWidth) - 1;
  switchPoint = (1u << codeWidth) - earlyChange;
  nextCode = r.next;
  previousCode = r.previous;
  if (stop == LzwFastStop::kCodeLeft) {
    code = r.code;
    state = kLaterCode;
  }
}

int32_t LZW_Decoder::Decompress() {
  for (;;) {
    switch (state) {
      case kDetect:
        if (!FillMsb()) return kWarnLzwInputUsed;
        DetectOrder();
        break;
      case kFirstLsb:
      case kNextLsb:
        if (CanDecodeFast()) {
          DecodeFast();
          break;
        }
        if (!ReadLsb()) return kWarnLzwInputUsed;
        state = state == kFirstLsb ? kFirstCode : kLaterCode;
        break;
      case kFirstMsb:
      case kNextMsb:
        if (CanDecodeFast()) {
          DecodeFast();
          break;
        }
        if (!FillMsb()) return kWarnLzwInputUsed;
        bitCount -= codeWidth;
        code = (bitBuffer >> bitCount) & codeMask;
        state = state == kFirstMsb ? kFirstCode : kLaterCode;
        break;
      case kFirstCode:
        if (HandleCommonCode()) break;
        if (code >= kLzwFirstTableCode) return kLzwBadFirstCode;
        tables->sequence[0] = static_cast<uint8_t>(code);
        sequenceLength = 1;
        sequencePos = 0;
        firstByte = static_cast<uint8_t>(code);
        previousCode = code;
        state = kOutput;
        break;
      case kLaterCode:
        if (HandleCommonCode()) break;
        if (code < nextCode) {
          CodeToSequence(code);
        } else {
          // The string being defined: the previous one and its own first byte.
          CodeToSequence(previousCode);
          if (sequenceLength < kLzwDecoderCodes) tables->sequence[sequenceLength++] = firstByte;
          code = nextCode;
        }
        firstByte = tables->sequence[0];
        AddEntry();
        previousCode = code;
        state = kOutput;
        break;
      case kOutput:
        if (!CopyOut()) return kWarnLzwOutputFull;
        state = resumeState;
        break;
      case kEnd:
        return kWarnLzwFinished;
      case kUnstarted:
      default:
        return kErrNotStarted;
    }
  }
}

}  // namespace pdfcodecs
