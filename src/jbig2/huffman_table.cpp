/*
 * Turns Huffman lines into one flat lookup table and decodes values with it. Build checks the
 * lines, assigns canonical codes and lets Fill write every slot whose leading bits match a code.
 * Decode peeks as many bits as the table is wide, takes only those the entry uses, and reads
 * further range bits when they did not fit in the lookup. Build has to succeed before Decode can
 * return anything but invalid.
 */
#include "jbig2/huffman_table.h"

#include <cstring>

namespace pdfcodecs {

namespace {

constexpr uint32_t kMaxRangeLen = 32;

// Whether every value of a line with fewer than 32 range bits fits in 32 bits; lines of 32
// range bits are checked value by value as they decode.
bool RangeFits(const Jbig2HuffmanLine& line) {
  if (line.rangeLen >= static_cast<int32_t>(kMaxRangeLen)) return true;
  // Widened to 64 bits, as a range start near either end of int32_t would overflow in the
  // comparison.
  const int64_t span = (int64_t{1} << line.rangeLen) - 1;
  return line.lower ? line.rangeLow - span >= INT32_MIN : line.rangeLow + span <= INT32_MAX;
}

}  // namespace

bool Jbig2HuffmanTable::LineFits(const Jbig2HuffmanLine& line) {
  return line.prefLen >= 0 && line.prefLen <= static_cast<int32_t>(kJbig2HuffmanMaxLookupBits) &&
         line.rangeLen >= 0 && line.rangeLen <= static_cast<int32_t>(kMaxRangeLen) &&
         RangeFits(line);
}

void Jbig2HuffmanTable::Fill(Entry* entries, uint32_t lookupBits, const Jbig2HuffmanLine& line,
                             uint32_t code, uint8_t kind) {
  const uint32_t prefLen = static_cast<uint32_t>(line.prefLen);
  const uint32_t rangeLen = static_cast<uint32_t>(line.rangeLen);
  if (prefLen + rangeLen <= lookupBits) {
    // Prefix and range bits in one lookup: every value precomputed.
    const uint32_t spread = lookupBits - prefLen - rangeLen;
    for (uint32_t bits = 0; bits < (1u << rangeLen); ++bits) {
      const int32_t value = static_cast<int32_t>(kind & kKindLower ? int64_t{line.rangeLow} - bits
                                                                   : int64_t{line.rangeLow} + bits);
      // With 6 lookup bits, code 10, 3 range bits holding 5 and so a spread of 1, this is 21 << 1:
      // slots 42 and 43 get the value.
      const uint32_t first = ((code << rangeLen) | bits) << spread;
      for (uint32_t i = 0; i < (1u << spread); ++i)
        entries[first + i] = Entry{value, static_cast<uint8_t>(prefLen + rangeLen), 0, kind};
    }
    return;
  }
  // The range bits do not fit, so the entry holds the range start and how many bits Decode must
  // still read.
  const uint32_t spread = lookupBits - prefLen;
  const uint32_t first = code << spread;
  for (uint32_t i = 0; i < (1u << spread); ++i)
    entries[first + i] =
        Entry{line.rangeLow, static_cast<uint8_t>(prefLen), static_cast<uint8_t>(rangeLen), kind};
}

int32_t Jbig2HuffmanTable::Build(const Jbig2HuffmanLine* lines, size_t count, bool htoob) {
  uint32_t lengthCount[kJbig2HuffmanMaxLookupBits + 1] = {};
  uint32_t lookupBits = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!LineFits(lines[i])) return kJbig2HuffmanBadLines;
    const uint32_t prefLen = static_cast<uint32_t>(lines[i].prefLen);
    const uint32_t both = prefLen + static_cast<uint32_t>(lines[i].rangeLen);
    // A line whose prefix and range together exceed the maximum only needs room for its prefix; a
    // line without a code needs none.
    const uint32_t needed = prefLen == 0 ? 0 : both <= kJbig2HuffmanMaxLookupBits ? both : prefLen;
    if (needed > lookupBits) lookupBits = needed;
    if (prefLen) ++lengthCount[prefLen];
  }
  // Canonical first codes by length; a length whose codes overflow its code space leaves
  // no prefix code.
  uint32_t firstCode[kJbig2HuffmanMaxLookupBits + 1] = {};
  // Lengths 1, 2, 3, 3 give first codes 0, 2 and 6, and 6 + 2 just fills the 8 codes of length 3.
  // One more line of that length would be refused.
  for (uint32_t length = 1; length <= kJbig2HuffmanMaxLookupBits; ++length) {
    firstCode[length] = (firstCode[length - 1] + lengthCount[length - 1]) << 1;
    if (firstCode[length] + lengthCount[length] > (1u << length)) return kJbig2HuffmanBadLines;
  }

  size_t bytes = 0;
  if (!CheckedSize(size_t{1} << lookupBits, sizeof(Entry), &bytes)) return kJbig2HuffmanNoMemory;
  std::unique_ptr<Entry, MKDeleter> entries(static_cast<Entry*>(MKallocI(bytes, kMKDefaultPool)));
  if (!entries) return kJbig2HuffmanNoMemory;
  std::memset(entries.get(), 0, bytes);  // length 0: no code

  uint32_t nextCode[kJbig2HuffmanMaxLookupBits + 1];
  std::memcpy(nextCode, firstCode, sizeof nextCode);
  for (size_t i = 0; i < count; ++i) {
    if (lines[i].prefLen == 0) continue;  // a line without a code
    uint8_t kind = lines[i].lower ? kKindLower : 0;
    // Only the position marks the out-of-band line, so callers must put it last.
    if (htoob && i + 1 == count) kind |= kKindOob;
    Fill(entries.get(), lookupBits, lines[i], nextCode[lines[i].prefLen]++, kind);
  }
  // Replaced only now, so a failed Build leaves the earlier table usable.
  entries_ = std::move(entries);
  lookupBits_ = lookupBits;
  return kJbig2HuffmanBuilt;
}

int32_t Jbig2HuffmanTable::Decode(Jbig2HuffmanBitReader* reader, int32_t* value) const {
  if (!entries_) return kJbig2HuffmanInvalid;
  // The index has exactly lookupBits_ bits, so it stays inside the table.
  const Entry& entry = entries_.get()[reader->Peek(lookupBits_)];
  // Near the end the peeked zeros can match a code that the data does not hold; Skip then refuses
  // it.
  if (entry.length == 0 || !reader->Skip(entry.length)) return kJbig2HuffmanInvalid;
  if (entry.kind & kKindOob) return kJbig2HuffmanOob;
  if (entry.rangeBits == 0) {
    *value = entry.value;
    return kJbig2HuffmanValue;
  }
  uint32_t bits = 0;
  // If this fails, the prefix has already been taken from the reader.
  if (!reader->Read(entry.rangeBits, &bits)) return kJbig2HuffmanInvalid;
  const int64_t wide =
      entry.kind & kKindLower ? int64_t{entry.value} - bits : int64_t{entry.value} + bits;
  // Needed for lines with 32 range bits, which RangeFits lets through unchecked.
  if (wide < INT32_MIN || wide > INT32_MAX) return kJbig2HuffmanInvalid;
  *value = static_cast<int32_t>(wide);
  return kJbig2HuffmanValue;
}

}  // namespace pdfcodecs
