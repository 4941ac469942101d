/*
 * Turns LZW codes back into bytes through a state machine that can stop at any point where input
 * or output runs out. StartDecompress must come first; it readies the tables and leaves Decompress
 * to detect the bit order from the first two bytes. Each code then goes from a read state to a
 * code state, which builds its string in the sequence buffer, and on to kOutput, which copies it
 * out and returns to the read state. Where conditions allow, DecodeFast runs many codes on a local
 * copy of the same fields and writes them back, so both paths must keep the same table and width
 * rules.
 */
#include <cstring>

#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "lzw/lzw_internals.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

// The caller's buffer pair of LZW_Decoder and LZW_Encoder.
void LZWBuffers::SetInBuffer(const unsigned char* data, uint32_t len) {
  // Only the pointer is kept, so the caller's bytes must stay in place until they are used.
  inData = data;
  inSize = len;
  inUsed = 0;
}

void LZWBuffers::SetOutBuffer(unsigned char* data, uint32_t len) {
  outData = data;
  outSize = len;
  outUsed = 0;
}

// The assignment reads tables and accel of this object, so both need their default values before
// the body runs.
LZW_Decoder::LZW_Decoder(const LZW_Decoder& other) : LZWBuffers() {
  *this = other;
}

LZW_Decoder& LZW_Decoder::operator=(const LZW_Decoder& other) {
  if (this == &other) return *this;
  LZW_DecoderTables* mine =
      static_cast<LZW_DecoderTables*>(CopyTableBlock(tables, other.tables, kLzwDecoderTableBytes));
  // No accelerator is copied when the main tables could not be, because its entries describe
  // strings held in those tables. A null accel merely selects the slower loop.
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
  // These two codes stand for no string, hence length 0; HandleCommonCode takes them before
  // Decompress looks anything up.
  for (uint32_t c = kLzwClearCode; c <= kLzwEndCode; ++c) {
    tables->prefix[c] = 0;
    tables->length[c] = 0;
    tables->last[c] = 0;
  }
  // Limits the value to 0 or 1, so 5 becomes 1.
  earlyChange = early < 1 ? early : 1;
  bitCount = 0;
  bitBuffer = 0;
  sequenceLength = 0;
  sequencePos = 0;
  state = kDetect;
  ResetCodes();
  return kOk;
}

// Old entries are not erased: lowering nextCode is enough, since a code at or above it is treated
// as undefined until AddEntry writes it again. At width 9 the switch point is 511 with early
// change and 512 without. Bits already held are left alone.
void LZW_Decoder::ResetCodes() {
  nextCode = kLzwFirstTableCode;
  codeWidth = kLzwMinWidth;
  codeMask = (1u << codeWidth) - 1;
  switchPoint = (1u << codeWidth) - earlyChange;
}

// Takes bytes most significant bit first until a whole code is held.
bool LzwInternals::FillMsb(LZW_Decoder& d) {
  // On a false return the bits gathered so far stay in bitBuffer, so the next call carries on with
  // new input. Spent bits may remain above bitCount, and the reader masks them off.
  while (d.bitCount < d.codeWidth) {
    if (d.inUsed >= d.inSize) return false;
    d.bitBuffer = d.bitBuffer << 8 | d.inData[d.inUsed++];
    d.bitCount += 8;
  }
  return true;
}

bool LzwInternals::ReadLsb(LZW_Decoder& d) {
  auto next = [&d]() -> const unsigned char* {
    return d.inUsed < d.inSize ? &d.inData[d.inUsed++] : nullptr;
  };
  return ReadCodeLsb(d.bitBuffer, d.bitCount, d.codeWidth, next, &d.code);
}

// Least significant bit first when the first code, read most significant bit first, is the
// literal 1, or when the data starts as the old TIFF form's clear code does.
void LzwInternals::DetectOrder(LZW_Decoder& d) {
  // Detection runs at the starting width of 9, so FillMsb has taken two bytes and bitCount is 16.
  // Nothing is consumed here: the first code is read again from the same bits. Bytes 0x80 0x0B
  // give 0x800B >> 7 = 256, the clear code.
  const unsigned char first = static_cast<unsigned char>(d.bitBuffer >> (d.bitCount - 8));
  const unsigned char second = static_cast<unsigned char>(d.bitBuffer >> (d.bitCount - 16));
  const uint32_t firstCode = (d.bitBuffer >> (d.bitCount - d.codeWidth)) & d.codeMask;
  if (firstCode == 1 || LooksLikeOldStyle(first, second)) {
    // Held as if read least significant bit first; the old form has no early change.
    d.bitBuffer = static_cast<uint32_t>(second) << 8 | first;
    d.earlyChange = 0;
    // The switch point was worked out with the old earlyChange, so it has to be set again: 512 in
    // place of 511 when that was 1.
    d.ResetCodes();
    d.state = LZW_Decoder::kFirstLsb;
    d.resumeState = LZW_Decoder::kNextLsb;
  } else {
    d.state = LZW_Decoder::kFirstMsb;
    d.resumeState = LZW_Decoder::kNextMsb;
  }
}

// The stored length allows the string to be filled from its end while following prefixes. If code
// 258 has prefix 65, last byte 66 and length 2, sequence[1] gets 66, then c becomes 65 and
// sequence[0] gets 65.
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
    // The code after a clear has no predecessor, so reading resumes in the first-code state of the
    // same bit order.
    state = resumeState == kNextLsb ? kFirstLsb : kFirstMsb;
    return true;
  }
  if (code == kLzwEndCode) {
    state = kEnd;
    return true;
  }
  return false;
}

void LzwInternals::AddEntry(LZW_Decoder& d) {
  // With a full table the codes still decode, but no entries are added until a clear code.
  if (d.nextCode >= kLzwDecoderCodes) return;
  if (d.accel)
    d.accel->heads[d.nextCode] = ExtendLzwHeads(d.accel->heads[d.previousCode],
                                                d.tables->length[d.previousCode], d.firstByte);
  d.tables->prefix[d.nextCode] = d.previousCode;
  d.tables->last[d.nextCode] = d.firstByte;
  d.tables->length[d.nextCode] = d.tables->length[d.previousCode] + 1;
  ++d.nextCode;
  // With early change, adding code 510 makes nextCode 511 and the next code is read with 10 bits;
  // the switch point then moves to 1023. At the greatest width it stays as it is.
  if (d.nextCode == d.switchPoint && d.codeWidth < kLzwMaxWidth) {
    ++d.codeWidth;
    d.codeMask = (1u << d.codeWidth) - 1;
    d.switchPoint = (1u << d.codeWidth) - d.earlyChange;
  }
}

// Copies what fits and returns true once the whole string is out. Otherwise sequencePos marks
// where the next call goes on, with the state still kOutput.
bool LzwInternals::CopyOut(LZW_Decoder& d) {
  const uint32_t left = d.sequenceLength - d.sequencePos;
  const uint32_t room = d.outSize - d.outUsed;
  const uint32_t n = left < room ? left : room;
  std::memcpy(d.outData + d.outUsed, d.tables->sequence + d.sequencePos, n);
  d.outUsed += n;
  d.sequencePos += n;
  return d.sequencePos == d.sequenceLength;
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
  // Heads and Where go through a_, which is null when kAccel is false, so they may be used only in
  // the accelerated form.
  uint32_t& Prefix(uint32_t c) { return t_->prefix[c]; }
  uint32_t& Length(uint32_t c) { return t_->length[c]; }
  uint8_t& Last(uint32_t c) { return t_->last[c]; }
  uint64_t& Heads(uint32_t c) { return a_->heads[c]; }
  uint32_t& Where(uint32_t c) { return a_->where[c]; }
  uint32_t* Clock() { return kAccel ? &a_->clock : nullptr; }
  // The next code value at which the width changes or the table is full: 511 for width 9 with
  // early change, 4096 at the greatest width. This and Widen must agree with AddEntry, or the two
  // paths would read codes at different widths.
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
bool LzwInternals::CanDecodeFast(const LZW_Decoder& d) {
  // First codes are excluded because the loop needs a previous code and its string to start from.
  return (d.state == LZW_Decoder::kNextLsb || d.state == LZW_Decoder::kNextMsb) &&
         d.nextCode < kLzwDecoderCodes && d.bitCount < 8 && d.inSize - d.inUsed >= kLzwFastInput;
}

// The shared loop on this object's fields; a code it hands back goes to kLaterCode.
void LzwInternals::DecodeFast(LZW_Decoder& d) {
  // The values are matched by position, so their order must follow the fields of LzwFastRun. The
  // sequence buffer still holds the previous string here, which the loop receives as its last
  // string.
  LzwFastRun r{d.inData,       d.inUsed,           d.inSize,         d.outData,   d.outUsed,
               d.outSize,      d.bitBuffer,        d.bitCount,       d.codeWidth, d.nextCode,
               d.previousCode, d.tables->sequence, d.sequenceLength, d.firstByte, 0};
  const bool lsb = d.state == LZW_Decoder::kNextLsb;
  const LzwFastStop stop = d.accel
                               ? RunDecoderFast<true>(r, d.tables, d.accel, d.earlyChange, lsb)
                               : RunDecoderFast<false>(r, d.tables, d.accel, d.earlyChange, lsb);
  // The sequence buffer holds the last string, all of it written.
  if (r.lastString != d.tables->sequence)
    std::memcpy(d.tables->sequence, r.lastString, r.lastLength);
  d.sequenceLength = r.lastLength;
  // Position equal to length leaves CopyOut nothing to write a second time.
  d.sequencePos = r.lastLength;
  d.firstByte = r.head;
  d.inUsed = r.inPos;
  d.outUsed = r.outPos;
  d.bitBuffer = r.bitBuffer;
  d.bitCount = r.bitCount;
  d.codeWidth = r.width;
  // The mask and switch point are not part of the run, so they are derived again from the width it
  // ended with.
  d.codeMask = (1u << d.codeWidth) - 1;
  d.switchPoint = (1u << d.codeWidth) - d.earlyChange;
  d.nextCode = r.next;
  d.previousCode = r.previous;
  // This code has already been taken from the bit buffer, so the read state is skipped. After any
  // other stop the state is unchanged and Decompress tests again whether the fast loop can go on.
  if (stop == LzwFastStop::kCodeLeft) {
    d.code = r.code;
    d.state = LZW_Decoder::kLaterCode;
  }
}

// After an input-used or output-full result the state is kept, so the caller supplies a new buffer
// and calls again.
int32_t LZW_Decoder::Decompress() {
  for (;;) {
    switch (state) {
      case kDetect:
        if (!LzwInternals::FillMsb(*this)) return kWarnLzwInputUsed;
        LzwInternals::DetectOrder(*this);
        break;
      case kFirstLsb:
      case kNextLsb:
        if (LzwInternals::CanDecodeFast(*this)) {
          LzwInternals::DecodeFast(*this);
          break;
        }
        if (!LzwInternals::ReadLsb(*this)) return kWarnLzwInputUsed;
        state = state == kFirstLsb ? kFirstCode : kLaterCode;
        break;
      case kFirstMsb:
      case kNextMsb:
        if (LzwInternals::CanDecodeFast(*this)) {
          LzwInternals::DecodeFast(*this);
          break;
        }
        if (!LzwInternals::FillMsb(*this)) return kWarnLzwInputUsed;
        // The oldest bits are the highest of those held: with 16 bits and width 9, bitCount drops
        // to 7 and the code is the buffer shifted right by 7, then masked.
        bitCount -= codeWidth;
        code = (bitBuffer >> bitCount) & codeMask;
        state = state == kFirstMsb ? kFirstCode : kLaterCode;
        break;
      case kFirstCode:
        if (HandleCommonCode()) break;
        // Only a literal can follow a clear or start the data. The state does not change, so
        // further calls return the same error until a restart.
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
        // If the previous code was 65 and nextCode is 258, receiving 258 gives the bytes 65 65,
        // and AddEntry then stores that string as 258. A code above nextCode is taken as nextCode
        // too.
        if (code < nextCode) {
          CodeToSequence(code);
        } else {
          // The string being defined: the previous one and its own first byte.
          CodeToSequence(previousCode);
          if (sequenceLength < kLzwDecoderCodes) tables->sequence[sequenceLength++] = firstByte;
          code = nextCode;
        }
        // AddEntry joins the previous code to the first byte of the current string, so firstByte
        // must be set before it and previousCode only after it.
        firstByte = tables->sequence[0];
        LzwInternals::AddEntry(*this);
        previousCode = code;
        state = kOutput;
        break;
      case kOutput:
        if (!LzwInternals::CopyOut(*this)) return kWarnLzwOutputFull;
        state = resumeState;
        break;
      case kEnd:
        // Input after the end code is left unread, and later calls give this same result until
        // StartDecompress.
        return kWarnLzwFinished;
      case kUnstarted:
      default:
        return kErrNotStarted;
    }
  }
}

}  // namespace pdfcodecs
