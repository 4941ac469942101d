#include <algorithm>
#include <cstring>

#include "lzw/lzw_apply_code.h"
#include "lzw/lzw_bits.h"
#include "lzw/lzw_fast_decode.h"
#include "lzw/lzw_hooks.h"
#include "lzw/lzw_tree_index.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

LZWControl::LZWControl() {
  NoteOwnHooks(this);
  Init();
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

bool LZWControl::OwnHooks() const {
  return HooksAreOwn(this);
}

bool LZWControl::ReadCode(bool own, uint32_t* code) {
  if (!own) return aldusReader ? GetNextCodeAldus(code) : GetNextCode(code);
  auto next = [this] { return LZWControl::GetNextByte(); };
  return aldusReader ? ReadCodeLsb(bitBuffer, bitCount, codeWidth, next, code)
                     : ReadCodeMsb(bitBuffer, bitCount, codeWidth, next, code);
}

// Passes the rest of `data` from the output index to the output, as much as it has room
// for: through PutByte, or copied straight where PutByte is this class's own; false when
// the buffer filled first.
bool LZWControl::WriteFromIndex(const unsigned char* data, uint32_t length, bool own) {
  const uint32_t left = length - outIndex;
  const uint32_t room = outSize - outPos;
  const uint32_t n = left < room ? left : room;
  if (own) {
    std::memcpy(outData + outPos, data + outIndex, n);
    outPos += n;
  } else {
    for (uint32_t i = 0; i < n; ++i) PutByte(data[outIndex + i]);
  }
  outIndex += n;
  if (outIndex < length) return false;
  outIndex = 0;
  return true;
}

bool LZWControl::WriteString(bool own) {
  return WriteFromIndex(stringBuffer, stringLength, own);
}

bool LZWControl::WritePending(bool own) {
  if (!WriteFromIndex(pending, pendingCount, own)) return false;
  pendingCount = 0;
  return true;
}

bool LZWControl::PocessOut() {
  return WriteString(OwnHooks());
}

bool LZWControl::ProccesCompressOut() {
  return WritePending(OwnHooks());
}

int32_t LZWControl::StartDecompress(int32_t early) {
  if (!AllocateTables()) return kErrNoMemory;
  LZW_base::StartDecompress(early);
  detectFlag = 1;
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  status = inSize < 2 ? kLzwStatusWaitingInput : kLzwStatusDecoding;
  return kOk;
}

void LZWControl::DetectOrder() {
  const bool old = LooksLikeOldStyle(staging[stagingStart], staging[stagingStart + 1]);
  SetAldusType(old);
  if (old) earlyChange = 0;
  detectFlag = 0;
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
    DetectOrder();
  }
  const bool own = OwnHooks();
  if (status == kLzwStatusStringPending && !WriteString(own)) return kLzwOutputFull;
  const uint32_t need = NeedBytesForNextCode();
  FillIntBuf(need);
  if (stagingCount < need) {
    status = kLzwStatusWaitingInput;
    return kLzwNeedInput;
  }
  status = kLzwStatusDecoding;
  return DecodeCodes(own);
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
  BaseFastRules(LZW_table* table, int32_t earlyChange) : t_(table), earlyChange_(earlyChange) {}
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
  LZW_table* t_;
  int32_t earlyChange_;
};

template <bool kTrusted>
LzwFastStop RunBaseFast(LzwFastRun& r, LZW_table* table, int32_t earlyChange, bool lsb) {
  BaseFastRules<kTrusted> rules(table, earlyChange);
  return lsb ? RunLzwFast<true>(r, rules) : RunLzwFast<false>(r, rules);
}

}  // namespace

// The decoding loop. With this class's own hooks, while nothing is staged and the input
// buffer holds whole words, the fast loop runs; codes at buffer edges, those it hands back
// and all codes read through overridden hooks come through ApplyCode.
int32_t LZWControl::DecodeCodes(bool own) {
  for (;;) {
    uint32_t code = kLzwNotInTable;
    if (own && CanDecodeFast()) {
      code = DecodeFast();
    } else if (!ReadCode(own, &code)) {
      return kLzwReaderDry;
    }
    if (code != kLzwNotInTable) {
      if (ApplyCode(code) == kLzwAtEnd) return kLzwDecodeEnd;
      if (!WriteString(own)) {
        status = kLzwStatusStringPending;
        return kLzwOutputFull;
      }
    }
    const uint32_t need = NeedBytesForNextCode();
    if (inSize - inPos < need) {
      FillIntBuf(need);
      if (stagingCount < need) {
        status = kLzwStatusWaitingInput;
        return kLzwNeedInput;
      }
    }
  }
}

// The fast loop takes neither the first code after a clear nor a full table.
bool LZWControl::CanDecodeFast() const {
  return stagingCount == 0 && !finishing && !firstFlag && nextCode < kLzwTableEntries &&
         bitCount < 8 && inSize - inPos >= kLzwFastInput;
}

// The shared loop on this object's fields, its strings built straight in the output buffer.
// Returns the code it handed back, or 0xFFFFFFFF for none.
uint32_t LZWControl::DecodeFast() {
  LzwFastRun r{inData,       inPos,        inSize,       outData,         outPos,
               outSize,      bitBuffer,    bitCount,     codeWidth,       nextCode,
               previousCode, stringBuffer, stringLength, stringBuffer[0], kLzwNotInTable};
  const LzwFastStop stop = table->trusted
                               ? RunBaseFast<true>(r, table, earlyChange, aldusReader != 0)
                               : RunBaseFast<false>(r, table, earlyChange, aldusReader != 0);
  // The last string goes back to the string buffer for the codes that repeat it.
  if (r.lastString != stringBuffer) std::memcpy(stringBuffer, r.lastString, r.lastLength);
  stringBuffer[0] = r.head;
  if (r.outPos != outPos) firstByte = r.head;
  inPos = r.inPos;
  outPos = r.outPos;
  bitBuffer = r.bitBuffer;
  bitCount = r.bitCount;
  codeWidth = r.width;
  nextCode = r.next;
  previousCode = r.previous;
  stringLength = r.lastLength;
  return stop == LzwFastStop::kCodeLeft ? r.code : kLzwNotInTable;
}

int32_t LZWControl::StartCompress() {
  if (!AllocateTables()) return kErrNoMemory;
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
  const bool own = OwnHooks();
  if (status == kLzwStatusEndWritten) return FinishedResult(own);
  if (inPos >= inSize && !finishing) return kLzwNeedInput;
  if (!WritePending(own)) return kLzwOutputFull;
  for (;;) {
    // While finishing, GetNextByte gives nothing and the final codes follow.
    if (own && !finishing) {
      EncodeInput();
    } else if (CompressNextChar() == kLzwCompressed) {
      status = kLzwStatusEndWritten;
      return FinishedResult(own);
    }
    if (!WritePending(own)) return kLzwOutputFull;
    if (inPos >= inSize && !finishing) return kLzwNeedInput;
  }
}

int32_t LZWControl::FinishedResult(bool own) {
  return WritePending(own) ? kLzwEncodeEnd : kLzwEncodeEndPending;
}

// Bytes of the input buffer straight into the encoder until it emits more code bytes than
// the output has room for; the fast loop while there is room for every code one byte can
// complete, then TakeByte byte by byte, without the hooks.
void LZWControl::EncodeInput() {
  EncodeFast();
  while (inPos < inSize) {
    TakeByte(inData[inPos++]);
    if (pendingCount == 0) continue;
    if (pendingCount > outSize - outPos) return;
    std::memcpy(outData + outPos, pending, pendingCount);
    outPos += pendingCount;
    pendingCount = 0;
  }
}

// TakeByte on locals, its code bytes written straight to the output, the tree searched
// through its index.
void LZWControl::EncodeFast() {
  if (!table->indexed || pendingCount != 0) return;
  LZW_table* const t = table;
  const unsigned char* const in = inData;
  unsigned char* const out = outData;
  uint32_t pos = inPos, at = outPos, prefix = prefixCode, next = nextCode, width = codeWidth;
  uint32_t buffer = bitBuffer, count = bitCount, free = freeHead;
  int32_t first = firstFlag, match = lastMatch;
  // Locals: stores through the byte buffer would otherwise reload the fields.
  const uint32_t inEnd = inSize, outEnd = outSize;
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
      freeHead = free;
      InitTree_enc();
      free = freeHead;
      next = kLzwFirstTableCode;
      first = 1;
      width = kLzwMinWidth;
      begin();
      continue;
    }
    width = WidthAtPoint(next, width);
    if (!t->indexed) break;
  }
  inPos = pos;
  outPos = at;
  prefixCode = prefix;
  nextCode = next;
  codeWidth = width;
  bitBuffer = buffer;
  bitCount = count;
  freeHead = free;
  firstFlag = first;
  lastMatch = match;
}

int32_t LZWControl::FinishCompress() {
  finishing = 1;
  return kOk;
}

}  // namespace pdfcodecs
