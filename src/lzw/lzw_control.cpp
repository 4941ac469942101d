#include <algorithm>
#include <cstring>

#include "lzw/lzw_apply_code.h"
#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "lzw/lzw_hooks.h"
#include "lzw/lzw_internals.h"
#include "lzw/lzw_tree_index.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

LZWControl::LZWControl() {
  NoteOwnHooks(this);
}

void LZWControl::Init() {
  inData = nullptr;
  outData = nullptr;
  inSize = 0;
  outSize = 0;
  inPos = 0;
  outPos = 0;
  status = kLzwStatusDecoding;
  std::memset(staging, 0, sizeof staging);
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  finishing = 0;
}

const unsigned char* LZWControl::GetNextByte() {
  if (finishing) return nullptr;
  if (stagingCount) {
    --stagingCount;
    return &staging[stagingStart++];
  }
  if (inPos < inSize) return &inData[inPos++];
  return nullptr;
}

void LZWControl::PutByte(unsigned char byte) {
  if (outPos < outSize) outData[outPos++] = byte;
}

void LZWControl::SetInBuffer(unsigned char* data, uint32_t len) {
  inData = data;
  inSize = len;
  inPos = 0;
}

void LZWControl::SetOutBuffer(unsigned char* data, uint32_t len) {
  outData = data;
  outSize = len;
  outPos = 0;
}

void LZWControl::FillIntBuf(uint32_t n) {
  if (n > kLzwStagingCapacity) n = kLzwStagingCapacity;
  if (stagingCount >= n) return;
  std::memmove(staging, staging + stagingStart, stagingCount);
  stagingStart = 0;
  while (stagingCount < n && inPos < inSize) staging[stagingCount++] = inData[inPos++];
}

bool LzwInternals::OwnHooks(const LZWControl& c) {
  return HooksAreOwn(&c);
}

bool LzwInternals::ReadCode(LZWControl& c, bool own, uint32_t* code) {
  if (!own) return c.aldusReader ? c.GetNextCodeAldus(code) : c.GetNextCode(code);
  auto next = [&c] { return c.LZWControl::GetNextByte(); };
  return c.aldusReader ? ReadCodeLsb(c.bitBuffer, c.bitCount, c.codeWidth, next, code)
                       : ReadCodeMsb(c.bitBuffer, c.bitCount, c.codeWidth, next, code);
}

// Passes the rest of `data` from the output index to the output, as much as it has room
// for: through PutByte, or copied straight where PutByte is this class's own; false when
// the buffer filled first.
bool LzwInternals::WriteFromIndex(LZWControl& c, const unsigned char* data, uint32_t length,
                                  bool own) {
  const uint32_t left = length - c.outIndex;
  const uint32_t room = c.outSize - c.outPos;
  const uint32_t n = left < room ? left : room;
  if (own) {
    std::memcpy(c.outData + c.outPos, data + c.outIndex, n);
    c.outPos += n;
  } else {
    for (uint32_t i = 0; i < n; ++i) c.PutByte(data[c.outIndex + i]);
  }
  c.outIndex += n;
  if (c.outIndex < length) return false;
  c.outIndex = 0;
  return true;
}

bool LzwInternals::WriteString(LZWControl& c, bool own) {
  return WriteFromIndex(c, c.stringBuffer, c.stringLength, own);
}

bool LzwInternals::WritePending(LZWControl& c, bool own) {
  if (!WriteFromIndex(c, c.pending, c.pendingCount, own)) return false;
  c.pendingCount = 0;
  return true;
}

bool LZWControl::PocessOut() {
  return LzwInternals::WriteString(*this, LzwInternals::OwnHooks(*this));
}

bool LZWControl::ProccesCompressOut() {
  return LzwInternals::WritePending(*this, LzwInternals::OwnHooks(*this));
}

int32_t LZWControl::StartDecompress(int32_t early) {
  if (!LzwInternals::AllocateTables(*this)) return kErrNoMemory;
  LZW_base::StartDecompress(early);
  detectFlag = 1;
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  status = inSize < 2 ? kLzwStatusWaitingInput : kLzwStatusDecoding;
  return kOk;
}

void LzwInternals::DetectOrder(LZWControl& c) {
  const bool old = LooksLikeOldStyle(c.staging[c.stagingStart], c.staging[c.stagingStart + 1]);
  c.SetAldusType(old);
  if (old) c.earlyChange = 0;
  c.detectFlag = 0;
}

int32_t LZWControl::Decompress() {
  if (!inData) return kLzwNoInBuffer;
  if (!outData) return kLzwNoOutBuffer;
  if (!HasTables()) return kErrNoMemory;
  if (detectFlag) {
    FillIntBuf(2);
    if (stagingCount < 2) {
      status = kLzwStatusWaitingInput;
      return kLzwNeedInput;
    }
    LzwInternals::DetectOrder(*this);
  }
  const bool own = LzwInternals::OwnHooks(*this);
  if (status == kLzwStatusStringPending && !LzwInternals::WriteString(*this, own))
    return kLzwOutputFull;
  const uint32_t need = NeedBytesForNextCode();
  FillIntBuf(need);
  if (stagingCount < need) {
    status = kLzwStatusWaitingInput;
    return kLzwNeedInput;
  }
  status = kLzwStatusDecoding;
  return LzwInternals::DecodeCodes(*this, own);
}

namespace {

// LZW_base's rules for the shared fast loop: a table of 4098 entries, strings of at most
// 4097 bytes, the width set at fixed points shifted by the early change. The accelerators
// serve only while the table is trusted.
template <bool kTrusted>
class BaseFastRules {
 public:
  static constexpr uint32_t kLimit = kLzwTableEntries;
  static constexpr uint32_t kStringCap = kLzwStringCapacity;
  static constexpr bool kAccelerated = kTrusted;
  BaseFastRules(LzwTableBlock* table, int32_t earlyChange) : t_(table), earlyChange_(earlyChange) {}
  uint32_t& Prefix(uint32_t c) { return t_->prefix[c]; }
  uint32_t& Length(uint32_t c) { return t_->length[c]; }
  uint8_t& Last(uint32_t c) { return t_->suffix[c]; }
  uint64_t& Heads(uint32_t c) { return t_->heads[c]; }
  uint32_t& Where(uint32_t c) { return t_->where[c]; }
  uint32_t* Clock() { return &t_->clock; }
  uint32_t NextEvent(uint32_t next, uint32_t) const {
    const int64_t early = earlyChange_;
    const int64_t points[] = {512 - early, 1024 - early, 2048 - early};
    return NearestLzwEvent(next, kLimit, points, 3);
  }
  uint32_t Widen(uint32_t next, uint32_t width) const {
    return WidthAtPoint(static_cast<int64_t>(next) + earlyChange_, width);
  }

 private:
  LzwTableBlock* t_;
  int32_t earlyChange_;
};

template <bool kTrusted>
LzwFastStop RunBaseFast(LzwFastRun& r, LzwTableBlock* table, int32_t earlyChange, bool lsb) {
  BaseFastRules<kTrusted> rules(table, earlyChange);
  return lsb ? RunLzwFast<true>(r, rules) : RunLzwFast<false>(r, rules);
}

}  // namespace

// The decoding loop. With this class's own hooks, while nothing is staged and the input
// buffer holds whole words, the fast loop runs; codes at buffer edges, those it hands back
// and all codes read through overridden hooks come through ApplyCode.
int32_t LzwInternals::DecodeCodes(LZWControl& c, bool own) {
  for (;;) {
    uint32_t code = kLzwNotInTable;
    if (own && CanDecodeFast(c)) {
      code = DecodeFast(c);
    } else if (!ReadCode(c, own, &code)) {
      return kLzwReaderDry;
    }
    if (code != kLzwNotInTable) {
      if (ApplyCode(c, code) == kLzwAtEnd) return kLzwDecodeEnd;
      if (!WriteString(c, own)) {
        c.status = kLzwStatusStringPending;
        return kLzwOutputFull;
      }
    }
    const uint32_t need = c.NeedBytesForNextCode();
    if (c.inSize - c.inPos < need) {
      c.FillIntBuf(need);
      if (c.stagingCount < need) {
        c.status = kLzwStatusWaitingInput;
        return kLzwNeedInput;
      }
    }
  }
}

// The fast loop takes neither the first code after a clear nor a full table.
bool LzwInternals::CanDecodeFast(const LZWControl& c) {
  return c.stagingCount == 0 && !c.finishing && !c.firstFlag && c.nextCode < kLzwTableEntries &&
         c.bitCount < 8 && c.inSize - c.inPos >= kLzwFastInput;
}

// The shared loop on this object's fields, its strings built straight in the output buffer.
// Returns the code it handed back, or kLzwNotInTable for none.
uint32_t LzwInternals::DecodeFast(LZWControl& c) {
  LzwFastRun r{c.inData,       c.inPos,        c.inSize,       c.outData,         c.outPos,
               c.outSize,      c.bitBuffer,    c.bitCount,     c.codeWidth,       c.nextCode,
               c.previousCode, c.stringBuffer, c.stringLength, c.stringBuffer[0], kLzwNotInTable};
  LzwTableBlock* const t = Block(c);
  const LzwFastStop stop = t->trusted ? RunBaseFast<true>(r, t, c.earlyChange, c.aldusReader != 0)
                                      : RunBaseFast<false>(r, t, c.earlyChange, c.aldusReader != 0);
  // The last string goes back to the string buffer for the codes that repeat it.
  if (r.lastString != c.stringBuffer) std::memcpy(c.stringBuffer, r.lastString, r.lastLength);
  c.stringBuffer[0] = r.head;
  if (r.outPos != c.outPos) c.firstByte = r.head;
  c.inPos = r.inPos;
  c.outPos = r.outPos;
  c.bitBuffer = r.bitBuffer;
  c.bitCount = r.bitCount;
  c.codeWidth = r.width;
  c.nextCode = r.next;
  c.previousCode = r.previous;
  c.stringLength = r.lastLength;
  return stop == LzwFastStop::kCodeLeft ? r.code : kLzwNotInTable;
}

int32_t LZWControl::StartCompress() {
  if (!LzwInternals::AllocateTables(*this)) return kErrNoMemory;
  LZW_base::StartCompress();
  // Bytes staged for an abandoned decode are not input.
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  finishing = 0;
  status = kLzwStatusEncoding;
  WriteCode(kLzwClearCode);
  return kOk;
}

int32_t LZWControl::Compress() {
  if (!inData) return kLzwNoInBuffer;
  if (!outData) return kLzwNoOutBuffer;
  if (!HasTables()) return kErrNoMemory;
  const bool own = LzwInternals::OwnHooks(*this);
  if (status == kLzwStatusEndWritten) return LzwInternals::FinishedResult(*this, own);
  if (inPos >= inSize && !finishing) return kLzwNeedInput;
  if (!LzwInternals::WritePending(*this, own)) return kLzwOutputFull;
  for (;;) {
    // While finishing, GetNextByte gives nothing and the final codes follow.
    if (own && !finishing) {
      LzwInternals::EncodeInput(*this);
    } else if (CompressNextChar() == kLzwCompressed) {
      status = kLzwStatusEndWritten;
      return LzwInternals::FinishedResult(*this, own);
    }
    if (!LzwInternals::WritePending(*this, own)) return kLzwOutputFull;
    if (inPos >= inSize && !finishing) return kLzwNeedInput;
  }
}

int32_t LzwInternals::FinishedResult(LZWControl& c, bool own) {
  return WritePending(c, own) ? kLzwEncodeEnd : kLzwEncodeEndPending;
}

// Bytes of the input buffer straight into the encoder until it emits more code bytes than
// the output has room for; the fast loop while there is room for every code one byte can
// complete, then TakeByte byte by byte, without the hooks.
void LzwInternals::EncodeInput(LZWControl& c) {
  EncodeFast(c);
  while (c.inPos < c.inSize) {
    TakeByte(c, c.inData[c.inPos++]);
    if (c.pendingCount == 0) continue;
    if (c.pendingCount > c.outSize - c.outPos) return;
    std::memcpy(c.outData + c.outPos, c.pending, c.pendingCount);
    c.outPos += c.pendingCount;
    c.pendingCount = 0;
  }
}

// TakeByte on locals, its code bytes written straight to the output, the tree searched
// through its index.
void LzwInternals::EncodeFast(LZWControl& c) {
  LzwTableBlock* const t = Block(c);
  if (!t->indexed || c.pendingCount != 0) return;
  const unsigned char* const in = c.inData;
  unsigned char* const out = c.outData;
  uint32_t pos = c.inPos, at = c.outPos, prefix = c.prefixCode, next = c.nextCode,
           width = c.codeWidth;
  uint32_t buffer = c.bitBuffer, count = c.bitCount, free = c.freeHead;
  int32_t first = c.firstFlag, match = c.lastMatch;
  // Locals: stores through the byte buffer would otherwise reload the fields.
  const uint32_t inEnd = c.inSize, outEnd = c.outSize;
  auto put = [&](uint32_t code) { PutLzwCodeOut(code, width, buffer, count, out, at); };
  // The first byte after a start or clear only begins the string.
  auto begin = [&] {
    if (first && pos < inEnd) {
      first = 0;
      prefix = in[pos++];
    }
  };
  begin();
  while (pos < inEnd && outEnd - at >= kLzwStepBytes) {
    const unsigned char byte = in[pos++];
    uint32_t slot;
    const uint32_t found = FindInLzwIndex(t->index, LzwIndexKey(prefix, byte), &slot);
    if (found != kLzwNoNode) {
      match = static_cast<int32_t>(found);
      prefix = found;
      continue;
    }
    match = -1;
    put(prefix);
    AppendLzwNode(t, &free, prefix, byte, slot);
    ++next;
    prefix = byte;
    if (next == kLzwCodeLimit) {
      // The table is full: end the string with this byte and start again.
      put(prefix);
      put(kLzwClearCode);
      c.freeHead = free;
      c.InitTree_enc();
      free = c.freeHead;
      next = kLzwFirstTableCode;
      first = 1;
      width = kLzwMinWidth;
      begin();
      continue;
    }
    width = WidthAtPoint(next, width);
    if (!t->indexed) break;
  }
  c.inPos = pos;
  c.outPos = at;
  c.prefixCode = prefix;
  c.nextCode = next;
  c.codeWidth = width;
  c.bitBuffer = buffer;
  c.bitCount = count;
  c.freeHead = free;
  c.firstFlag = first;
  c.lastMatch = match;
}

int32_t LZWControl::FinishCompress() {
  finishing = 1;
  return kOk;
}

}  // namespace pdfcodecs
