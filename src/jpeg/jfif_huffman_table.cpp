// Building the decoding table of a JPEG Huffman table, and the decoding of codes longer than
// the look-up.
#include "jpeg/jfif_huffman_table.h"

#include <cstring>

namespace pdfcodecs {

namespace {
constexpr int32_t kMaxLength = 16;
constexpr int32_t kPrefixes = 1 << kJfifHuffLookupBits;
}  // namespace

void JfifHuffmanTable::Clear() {
  for (int32_t l = 0; l <= kMaxLength; ++l) {
    mincode[l] = -1;
    maxcode[l] = -1;
    valptr[l] = 0;
  }
  maxcode[kMaxLength] = 0x10000;
  std::memset(lookahead, 0, sizeof lookahead);
  std::memset(fast_, 0, sizeof fast_);
  std::memset(values_, 0, sizeof values_);
  std::memset(combinedDc_, 0, sizeof combinedDc_);
  std::memset(combinedAc_, 0, sizeof combinedAc_);
  codeLimit_ = 0;
}

int32_t JfifHuffmanTable::Build(const uint8_t counts[16], const uint8_t* values,
                                uint32_t valueCount) {
  Clear();
  // Refused before anything is set: more codes of a length than it has would write past the
  // look-up and index past the values.
  uint32_t code = 0;
  uint32_t total = 0;
  for (int32_t l = 1; l <= kMaxLength; ++l) {
    code = (code + counts[l - 1]) << 1;
    total += counts[l - 1];
    if (code > (2u << l)) {
      return kWarnJpegBadTable;
    }
  }
  if (total == 0 || total > valueCount || total > sizeof values_) {
    return kWarnJpegBadTable;
  }
  std::memcpy(values_, values, total);

  code = 0;
  int32_t index = 0;
  for (int32_t l = 1; l <= kMaxLength; ++l) {
    const int32_t count = counts[l - 1];
    if (count != 0) {
      valptr[l] = index;
      mincode[l] = static_cast<int32_t>(code & 0xFFFF);
      index += count;
      if (l <= kJfifHuffLookupBits) {
        const int32_t shift = kJfifHuffLookupBits - l;
        for (uint32_t p = code << shift; p < (code + count) << shift; ++p) {
          lookahead[p] = static_cast<uint8_t>(l);
        }
      } else {
        // The last prefix may begin no code of this length (or, for a set that uses the
        // all-ones code, lie past the table): the search from here finds the right length.
        const int32_t shift = l - kJfifHuffLookupBits;
        uint32_t last = (code + count) >> shift;
        if (last >= kPrefixes) {
          last = kPrefixes - 1;
        }
        for (uint32_t p = code >> shift; p <= last; ++p) {
          if (lookahead[p] == 0) {
            lookahead[p] = static_cast<uint8_t>(l);
          }
        }
      }
      code += count;
      codeLimit_ = static_cast<int32_t>(code);
      maxcode[l] = static_cast<int32_t>(code) - 1;
    }
    code <<= 1;
  }
  maxcode[kMaxLength] = 0x10000;
  mincode[0] = maxcode[0] = -1;

  for (int32_t p = 0; p < kPrefixes; ++p) {
    const int32_t l = lookahead[p];
    uint16_t entry = static_cast<uint16_t>(l << 8);
    if (l != 0 && l <= kJfifHuffLookupBits) {
      const int32_t c = p >> (kJfifHuffLookupBits - l);
      entry |= values_[valptr[l] + c - mincode[l]];
    }
    fast_[p] = entry;
  }
  BuildCombined();
  return kDone;
}

void JfifHuffmanTable::BuildCombined() {
  constexpr int32_t n = kJfifHuffCombinedBits;
  for (uint32_t p = 0; p < (1u << n); ++p) {
    const JfifHuffmanCode code = Decode(p << (kMaxLength - n));
    if (code.value < 0 || code.length > n) continue;
    const uint32_t symbol = static_cast<uint32_t>(code.value);
    const uint32_t base = symbol << 8 | static_cast<uint32_t>(code.length);
    combinedDc_[p] = base;
    combinedAc_[p] = base;
    const auto withValue = [&](int32_t extra) -> uint32_t {
      const int32_t total = code.length + extra;
      if (total > n) return base;
      const int32_t bits = static_cast<int32_t>(p >> (n - total)) & ((1 << extra) - 1);
      const int32_t value = extra && bits < (1 << (extra - 1)) ? bits - ((1 << extra) - 1) : bits;
      return static_cast<uint32_t>(value) << 16 | symbol << 8 | kJfifCombinedWithValue |
             static_cast<uint32_t>(total);
    };
    if (symbol <= 16) combinedDc_[p] = withValue(static_cast<int32_t>(symbol));
    combinedAc_[p] = withValue(static_cast<int32_t>(symbol & 15));
  }
}

JfifHuffmanCode JfifHuffmanTable::DecodeSlow(uint32_t window, int32_t length) const {
  if (length == 0) {
    // The prefix begins no code. All 8 bits are needed to know that, so a caller holding
    // fewer fills first and never drops bits that the next buffer would complete.
    return {kJfifHuffInvalid, kJfifHuffLookupBits};
  }
  int32_t l = length;
  int32_t code = static_cast<int32_t>((window & 0xFFFF) >> (kMaxLength - l));
  while (maxcode[l] < code) {
    ++l;
    code = static_cast<int32_t>((window & 0xFFFF) >> (kMaxLength - l));
  }
  if (code >= codeLimit_) {
    return {kJfifHuffInvalid, l};
  }
  return {values_[valptr[l] + code - mincode[l]], l};
}

}  // namespace pdfcodecs
