#include <cstddef>
#include <cstring>

#include "lzw/lzw_apply_code.h"
#include "lzw/lzw_bits.h"
#include "lzw/lzw_tree_index.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

LZW_table* NewTable() {
  auto* t = static_cast<LZW_table*>(MKallocI(sizeof(LZW_table), kMKDefaultPool));
  if (!t) return nullptr;
  // The accelerators are written before they are read (string positions and the index are
  // cleared when first used), so only the table and the flags start at zero.
  std::memset(t, 0, offsetof(LZW_table, heads));
  t->clock = 0;
  t->trusted = 0;
  t->indexed = 0;
  return t;
}

// Entries 0-255 of the decoding layout: one byte each, the code itself.
void InitLiterals(LZW_table* t) {
  for (uint32_t c = 0; c < 256; ++c) {
    t->length[c] = 1;
    t->prefix[c] = 0;
    t->suffix[c] = static_cast<uint8_t>(c);
    t->heads[c] = c;
  }
  // The encoder's layout is gone: its index no longer describes the table.
  t->indexed = 0;
}

}  // namespace

LZW_base::LZW_base() : table(nullptr) {
  ResetFields();
  AllocateTables();
}

LZW_base::LZW_base(const LZW_base& other) : table(nullptr) {
  ResetFields();
  CopyFields(other);
}

LZW_base& LZW_base::operator=(const LZW_base& other) {
  if (this != &other) CopyFields(other);
  return *this;
}

LZW_base::~LZW_base() {
  MKfree(table);
}

bool LZW_base::AllocateTables() {
  if (table) return true;
  table = NewTable();
  if (!table) return false;
  stringBuffer = table->string;
  InitLiterals(table);
  return true;
}

void LZW_base::ResetFields() {
  aldusReader = 0;
  detectFlag = 1;
  freeHead = kLzwNoNode;
  prefixCode = 0;
  stringBuffer = table ? table->string : nullptr;
  bitCount = 0;
  bitBuffer = 0;
  codeWidth = kLzwMinWidth;
  stringLength = 0;
  firstFlag = 1;
  nextCode = kLzwFirstTableCode;
  previousCode = 0;
  firstByte = 0;
  earlyChange = 1;
  lastMatch = 0;
  std::memset(pending, 0, sizeof pending);
  pendingCount = 0;
}

void LZW_base::CopyFields(const LZW_base& other) {
  LZW_table* mine = static_cast<LZW_table*>(CopyTableBlock(table, other.table, sizeof(LZW_table)));
  aldusReader = other.aldusReader;
  detectFlag = other.detectFlag;
  freeHead = other.freeHead;
  prefixCode = other.prefixCode;
  table = mine;
  bitCount = other.bitCount;
  bitBuffer = other.bitBuffer;
  codeWidth = other.codeWidth;
  stringBuffer = mine ? mine->string : nullptr;
  stringLength = other.stringLength;
  firstFlag = other.firstFlag;
  nextCode = other.nextCode;
  previousCode = other.previousCode;
  firstByte = other.firstByte;
  earlyChange = other.earlyChange;
  lastMatch = other.lastMatch;
  std::memcpy(pending, other.pending, sizeof pending);
  pendingCount = other.pendingCount;
}

const unsigned char* LZW_base::GetNextByte() {
  return nullptr;
}

void LZW_base::PutByte(unsigned char) {}

void LZW_base::SetAldusType(int32_t aldus) {
  aldusReader = aldus != 0;
}

void LZW_base::StartDecompress(int32_t early) {
  AllocateTables();
  earlyChange = early;
  bitCount = 0;
  bitBuffer = 0;
  nextCode = kLzwFirstTableCode;
  stringLength = 0;
  firstFlag = 1;
  codeWidth = kLzwMinWidth;
  // The encoder tree may have used these entries.
  if (table) {
    InitLiterals(table);
    table->trusted = 1;
  }
}

void LZW_base::StartCompress() {
  AllocateTables();
  stringLength = 0;
  lastMatch = 0;
  bitCount = 0;
  bitBuffer = 0;
  pendingCount = 0;
  if (table) InitTree_enc();
  prefixCode = 0;
  nextCode = kLzwFirstTableCode;
  codeWidth = kLzwMinWidth;
  firstFlag = 1;
}

uint32_t LZW_base::NeedBytesForNextCode() const {
  if (bitCount >= codeWidth) return 0;
  return (codeWidth - bitCount - 1) / 8 + 1;
}

void LZW_base::ClearTable() {
  // Every entry the coming codes use is written again.
  if (table) table->trusted = 1;
  nextCode = kLzwFirstTableCode;
  stringLength = 0;
  firstFlag = 1;
  codeWidth = kLzwMinWidth;
}

bool LZW_base::GetNextCode(uint32_t* code) {
  return ReadCodeMsb(
      bitBuffer, bitCount, codeWidth, [this] { return GetNextByte(); }, code);
}

bool LZW_base::GetNextCodeAldus(uint32_t* code) {
  return ReadCodeLsb(
      bitBuffer, bitCount, codeWidth, [this] { return GetNextByte(); }, code);
}

int32_t LZW_base::DecompNextCode() {
  if (!table) return kErrNoMemory;
  uint32_t code = 0;
  if (!(aldusReader ? GetNextCodeAldus(&code) : GetNextCode(&code))) return kLzwNoInput;
  return ApplyCode(code);
}

uint32_t LZW_base::IsInTable(uint32_t count) const {
  if (!table || count == 0 || count > kLzwStringCapacity) return kLzwNotInTable;
  if (count == 1) return stringBuffer[0];
  const uint32_t top = nextCode > kLzwTableEntries ? kLzwTableEntries : nextCode;
  for (uint32_t e = top; e-- > kLzwFirstTableCode;) {
    if (table->length[e] != count) continue;
    uint32_t c = e;
    uint32_t i = count;
    while (i > 1 && table->suffix[c] == stringBuffer[i - 1]) {
      c = table->prefix[c];
      --i;
    }
    if (i == 1 && c == stringBuffer[0]) return e;
  }
  return kLzwNotInTable;
}

void LZW_base::PutByteForCompressor(unsigned char byte) {
  if (pendingCount < kLzwPendingCapacity) pending[pendingCount++] = byte;
}

void LZW_base::WriteCode(uint32_t code) {
  bitBuffer |= code << (32 - bitCount - codeWidth);
  bitCount += codeWidth;
  while (bitCount >= 8) {
    PutByteForCompressor(static_cast<unsigned char>(bitBuffer >> 24));
    bitBuffer <<= 8;
    bitCount -= 8;
  }
}

void LZW_base::InitTree_enc() {
  for (uint32_t c = 0; c < kLzwFirstTableCode; ++c) {
    table->length[c] = kLzwNoNode;
    table->prefix[c] = kLzwNoNode;
    table->suffix[c] = static_cast<uint8_t>(c);
  }
  for (uint32_t c = kLzwFirstTableCode; c < kLzwLastEntry; ++c) table->length[c] = c + 1;
  table->length[kLzwLastEntry] = kLzwNoNode;
  freeHead = kLzwFirstTableCode;
  std::memset(table->index, 0, sizeof table->index);
  table->indexed = 1;
}

int32_t LZW_base::IsInTable_enc(unsigned char byte) {
  if (table->indexed) {
    uint32_t slot;
    const uint32_t c = FindInLzwIndex(table->index, LzwIndexKey(prefixCode, byte), &slot);
    return c == kLzwNoNode ? -1 : static_cast<int32_t>(c);
  }
  // A tree never initialised may hold a cycle: no walk goes past the table's size.
  uint32_t steps = 0;
  for (uint32_t c = table->length[prefixCode]; c < kLzwTableEntries && steps++ < kLzwTableEntries;
       c = table->prefix[c])
    if (table->suffix[c] == byte) return static_cast<int32_t>(c);
  return -1;
}

void LZW_base::InsertNode_enc(uint32_t parent, unsigned char byte) {
  AppendLzwNode(table, &freeHead, parent, byte, kLzwIndexSlots);
}

void LZW_base::TakeByte(unsigned char byte) {
  if (firstFlag) {
    firstFlag = 0;
    prefixCode = byte;
    return;
  }
  lastMatch = IsInTable_enc(byte);
  if (lastMatch >= 0) {
    prefixCode = static_cast<uint32_t>(lastMatch);
    return;
  }
  WriteCode(prefixCode);
  InsertNode_enc(prefixCode, byte);
  ++nextCode;
  prefixCode = byte;
  if (nextCode == kLzwCodeLimit) {
    // The table is full: end the string with this byte and start again.
    WriteCode(prefixCode);
    WriteCode(kLzwClearCode);
    InitTree_enc();
    nextCode = kLzwFirstTableCode;
    firstFlag = 1;
    codeWidth = kLzwMinWidth;
    return;
  }
  codeWidth = WidthAtPoint(nextCode, codeWidth);
}

void LZW_base::WriteFinalCodes() {
  if (!firstFlag) {
    WriteCode(prefixCode);
    // A decoder adds an entry for this code too and may widen before reading 257.
    ++nextCode;
    codeWidth = WidthAtPoint(nextCode, codeWidth);
  }
  WriteCode(kLzwEndCode);
  WriteCode(0);
}

int32_t LZW_base::CompressNextChar() {
  if (!table) return kErrNoMemory;
  const unsigned char* p = GetNextByte();
  if (!p) {
    WriteFinalCodes();
    return kLzwCompressed;
  }
  TakeByte(*p);
  return 0;
}

}  // namespace pdfcodecs
