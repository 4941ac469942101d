/*
 * Decodes LZW one code at a time and encodes it one input byte at a time, over a table that both
 * directions share. For decoding, an entry's length, prefix and suffix are its string length, the
 * entry before it and its last byte; for encoding they are its first child, its next sibling and
 * its byte. StartDecompress or StartCompress must therefore lay the table out before any code is
 * handled. Input comes from GetNextByte, and encoded bytes gather in `pending` for the owner to
 * drain.
 */
#include <cstddef>
#include <cstring>

#include "lzw/lzw_apply_code.h"
#include "lzw/lzw_bits.h"
#include "lzw/lzw_internals.h"
#include "lzw/lzw_tree_index.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

LzwTableBlock* NewTable() {
  auto* t = static_cast<LzwTableBlock*>(MKallocI(sizeof(LzwTableBlock), kMKDefaultPool));
  if (!t) return nullptr;
  // The accelerators are written before they are read (string positions and the index are
  // cleared when first used), so only the table and the flags start at zero.
  std::memset(static_cast<LZW_table*>(t), 0, sizeof(LZW_table));
  t->clock = 0;
  t->trusted = 0;
  t->indexed = 0;
  return t;
}

// Entries 0-255 of the decoding layout: one byte each, the code itself.
void InitLiterals(LzwTableBlock* t) {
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

LZW_base::LZW_base() {
  LzwInternals::AllocateTables(*this);
}

LZW_base::LZW_base(const LZW_base& other) {
  LzwInternals::CopyFields(*this, other);
}

LZW_base& LZW_base::operator=(const LZW_base& other) {
  if (this != &other) LzwInternals::CopyFields(*this, other);
  return *this;
}

LZW_base::~LZW_base() {
  MKfree(table);
}

// Does nothing when a table exists. The constructor cannot report a failure, so the Start methods
// call this again and later steps test for a null table.
bool LzwInternals::AllocateTables(LZW_base& b) {
  if (b.table) return true;
  b.table = NewTable();
  if (!b.table) return false;
  b.stringBuffer = b.table->string;
  InitLiterals(Block(b));
  return true;
}

void LzwInternals::CopyFields(LZW_base& b, const LZW_base& other) {
  auto* mine =
      static_cast<LzwTableBlock*>(CopyTableBlock(Block(b), Block(other), sizeof(LzwTableBlock)));
  b.aldusReader = other.aldusReader;
  b.detectFlag = other.detectFlag;
  b.freeHead = other.freeHead;
  b.prefixCode = other.prefixCode;
  b.table = mine;
  b.bitCount = other.bitCount;
  b.bitBuffer = other.bitBuffer;
  b.codeWidth = other.codeWidth;
  // The string buffer lies inside the table block, so the copy must point into its own block and
  // not the other object's.
  b.stringBuffer = mine ? mine->string : nullptr;
  b.stringLength = other.stringLength;
  b.firstFlag = other.firstFlag;
  b.nextCode = other.nextCode;
  b.previousCode = other.previousCode;
  b.firstByte = other.firstByte;
  b.earlyChange = other.earlyChange;
  b.lastMatch = other.lastMatch;
  std::memcpy(b.pending, other.pending, sizeof b.pending);
  b.pendingCount = other.pendingCount;
}

const unsigned char* LZW_base::GetNextByte() {
  return nullptr;
}

void LZW_base::PutByte(unsigned char) {}

void LZW_base::SetAldusType(int32_t aldus) {
  aldusReader = aldus != 0;
}

void LZW_base::StartDecompress(int32_t early) {
  LzwInternals::AllocateTables(*this);
  earlyChange = early;
  bitCount = 0;
  bitBuffer = 0;
  nextCode = kLzwFirstTableCode;
  stringLength = 0;
  firstFlag = 1;
  codeWidth = kLzwMinWidth;
  // The encoder tree may have used these entries.
  if (table) {
    InitLiterals(LzwInternals::Block(*this));
    // Stays set until ApplyCode meets an invalid code, a table that is full or a repeat with no
    // string before it; the fast loop then does without the accelerators.
    LzwInternals::Block(*this)->trusted = 1;
  }
}

void LZW_base::StartCompress() {
  LzwInternals::AllocateTables(*this);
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
  // Rounds the missing bits up to bytes: width 12 with 3 bits held lacks 9, and (12 - 3 - 1) / 8 +
  // 1 = 2. The test above keeps the unsigned subtraction from wrapping.
  return (codeWidth - bitCount - 1) / 8 + 1;
}

void LZW_base::ClearTable() {
  // Every entry the coming codes use is written again.
  if (table) LzwInternals::Block(*this)->trusted = 1;
  // Old entries stay in memory but are out of reach below the reset nextCode. The bit buffer is
  // left alone, as it may already hold the start of the next code.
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
  return LzwInternals::ApplyCode(*this, code);
}

// Looks for the entry that spells the first `count` bytes of the string buffer, newest entry
// first. It reads the decoding layout, so it has no meaning on an encoder's tree.
uint32_t LZW_base::IsInTable(uint32_t count) const {
  if (!table || count == 0 || count > kLzwStringCapacity) return kLzwNotInTable;
  if (count == 1) return stringBuffer[0];
  const uint32_t top = nextCode > kLzwTableEntries ? kLzwTableEntries : nextCode;
  for (uint32_t e = top; e-- > kLzwFirstTableCode;) {
    if (table->length[e] != count) continue;
    uint32_t c = e;
    uint32_t i = count;
    // Entries are compared from the last byte back: for a count of 3, bytes 2 and 1 are matched
    // against suffixes, and the code then left must be the literal for byte 0.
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
  // The held bits sit at the top of the buffer and number fewer than 8 on entry. With 3 held and a
  // width of 9 the shift is 20; one byte then goes out and 4 bits remain.
  bitBuffer |= code << (32 - bitCount - codeWidth);
  bitCount += codeWidth;
  while (bitCount >= 8) {
    PutByteForCompressor(static_cast<unsigned char>(bitBuffer >> 24));
    bitBuffer <<= 8;
    bitCount -= 8;
  }
}

void LZW_base::InitTree_enc() {
  LzwTableBlock* const t = LzwInternals::Block(*this);
  for (uint32_t c = 0; c < kLzwFirstTableCode; ++c) {
    table->length[c] = kLzwNoNode;
    table->prefix[c] = kLzwNoNode;
    table->suffix[c] = static_cast<uint8_t>(c);
  }
  // Unused entries are chained through `length`, each naming the next, with freeHead at the start
  // of the chain.
  for (uint32_t c = kLzwFirstTableCode; c < kLzwLastEntry; ++c) table->length[c] = c + 1;
  table->length[kLzwLastEntry] = kLzwNoNode;
  freeHead = kLzwFirstTableCode;
  // The index is emptied along with the tree, or its old slots would still lead to children that
  // are gone.
  std::memset(t->index, 0, sizeof t->index);
  t->indexed = 1;
}

// Finds the child of prefixCode for `byte`, or -1: through the index while it describes the tree,
// otherwise along the chain of siblings.
int32_t LZW_base::IsInTable_enc(unsigned char byte) {
  const LzwTableBlock* const t = LzwInternals::Block(*this);
  if (t->indexed) {
    uint32_t slot;
    const uint32_t c = FindInLzwIndex(t->index, LzwIndexKey(prefixCode, byte), &slot);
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
  AppendLzwNode(LzwInternals::Block(*this), &freeHead, parent, byte, kLzwIndexSlots);
}

// prefixCode stands for the longest string matched so far, and a code is written only when `byte`
// cannot extend it. For ABAB, the first B writes A and adds AB, the second A writes B and adds BA,
// and the last B finds AB and writes nothing yet.
void LzwInternals::TakeByte(LZW_base& b, unsigned char byte) {
  if (b.firstFlag) {
    b.firstFlag = 0;
    b.prefixCode = byte;
    return;
  }
  b.lastMatch = b.IsInTable_enc(byte);
  if (b.lastMatch >= 0) {
    b.prefixCode = static_cast<uint32_t>(b.lastMatch);
    return;
  }
  b.WriteCode(b.prefixCode);
  b.InsertNode_enc(b.prefixCode, byte);
  ++b.nextCode;
  b.prefixCode = byte;
  if (b.nextCode == kLzwCodeLimit) {
    // The table is full: end the string with this byte and start again.
    b.WriteCode(b.prefixCode);
    b.WriteCode(kLzwClearCode);
    b.InitTree_enc();
    b.nextCode = kLzwFirstTableCode;
    // This byte has already gone out as a code of its own, so the next one starts a new string.
    b.firstFlag = 1;
    // Reset only after the clear code is written, because the decoder still reads that code at the
    // old width.
    b.codeWidth = kLzwMinWidth;
    return;
  }
  // Applies from the next code on: once nextCode reaches 512, codes take 10 bits.
  b.codeWidth = WidthAtPoint(b.nextCode, b.codeWidth);
}

void LzwInternals::WriteFinalCodes(LZW_base& b) {
  if (!b.firstFlag) {
    b.WriteCode(b.prefixCode);
    // A decoder adds an entry for this code too and may widen before reading 257.
    ++b.nextCode;
    b.codeWidth = WidthAtPoint(b.nextCode, b.codeWidth);
  }
  b.WriteCode(kLzwEndCode);
  // WriteCode releases whole bytes only, so a code of zero bits pushes out the tail of the end
  // code.
  b.WriteCode(0);
}

int32_t LZW_base::CompressNextChar() {
  if (!table) return kErrNoMemory;
  const unsigned char* p = GetNextByte();
  // Null means the end of the data and not a pause, so a caller with more input to come must not
  // call this while its buffer is empty.
  if (!p) {
    LzwInternals::WriteFinalCodes(*this);
    return kLzwCompressed;
  }
  LzwInternals::TakeByte(*this, *p);
  return 0;
}

}  // namespace pdfcodecs
