// Huffman-coded data for the JBIG2 tests: an MSB-first bit writer, and values coded with
// the canonical codes that T.88 B.3 assigns to a table's lines.
#ifndef PDFC_TESTS_JBIG2_HUFFMAN_TEST_WRITER_H
#define PDFC_TESTS_JBIG2_HUFFMAN_TEST_WRITER_H

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jbig2/huffman_standard_tables.h"
#include "jbig2/huffman_table.h"

namespace pdfcodecs {
namespace test {

class BitWriter {
 public:
  void Put(uint64_t bits, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) PutBit((bits >> i) & 1);
  }
  void Put(const char* pattern) {
    for (; *pattern; ++pattern)
      if (*pattern != ' ') PutBit(*pattern == '1');
  }
  // Zero bits up to the next byte boundary.
  void PadToByte() { count_ = (count_ + 7) & ~uint64_t{7}; }
  // Whole bytes from the next byte boundary on.
  void PutBytes(const std::vector<uint8_t>& bytes) {
    PadToByte();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    count_ += 8 * uint64_t{bytes.size()};
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void PutBit(bool bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= 0x80 >> (count_ % 8);
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  uint64_t count_ = 0;
};

class HuffmanTestEncoder {
 public:
  explicit HuffmanTestEncoder(const Jbig2StandardTableLines& table) : table_(table) {
    uint32_t counts[33] = {};
    for (size_t i = 0; i < table.count; ++i) ++counts[table.lines[i].prefLen];
    counts[0] = 0;
    uint32_t next[33] = {};
    for (uint32_t length = 1; length <= 32; ++length)
      next[length] = (next[length - 1] + counts[length - 1]) << 1;
    for (size_t i = 0; i < table.count; ++i) {
      const int32_t length = table.lines[i].prefLen;
      codes_.push_back(length ? next[length]++ : 0);
    }
  }
  size_t oobLine() const { return table_.count - 1; }
  // `value` with line `line` (its range must hold it).
  void Encode(BitWriter* out, size_t line, int64_t value) const {
    const Jbig2HuffmanLine& l = table_.lines[line];
    out->Put(codes_[line], static_cast<uint32_t>(l.prefLen));
    const int64_t bits = l.lower ? l.rangeLow - value : value - l.rangeLow;
    out->Put(static_cast<uint64_t>(bits), static_cast<uint32_t>(l.rangeLen));
  }
  // `value` with the line whose range holds it.
  void Value(BitWriter* out, int64_t value) const {
    const size_t lines = table_.htoob ? table_.count - 1 : table_.count;
    for (size_t i = 0; i < lines; ++i) {
      const Jbig2HuffmanLine& l = table_.lines[i];
      const int64_t span = int64_t{1} << l.rangeLen;
      const bool in = l.lower ? value <= l.rangeLow && value > l.rangeLow - span
                              : value >= l.rangeLow && value < l.rangeLow + span;
      if (in) return Encode(out, i, value);
    }
    std::abort();  // the test asked for a value the table cannot code
  }
  void Oob(BitWriter* out) const { Encode(out, oobLine(), 0); }

 private:
  Jbig2StandardTableLines table_;
  std::vector<uint64_t> codes_;
};

// Tables-segment data: flags, HTLOW, HTHIGH, then the line fields.
inline std::vector<uint8_t> TablesSegment(bool htoob, uint32_t htps, uint32_t htrs, int32_t low,
                                          int32_t high, const BitWriter& fields) {
  std::vector<uint8_t> data = {
      static_cast<uint8_t>((htoob ? 1 : 0) | (htps - 1) << 1 | (htrs - 1) << 4)};
  for (int32_t v : {low, high})
    for (int shift = 24; shift >= 0; shift -= 8)
      data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
  data.insert(data.end(), fields.bytes().begin(), fields.bytes().end());
  return data;
}

// Standard table B.n.
inline HuffmanTestEncoder StandardEncoder(uint32_t n) {
  return HuffmanTestEncoder(kJbig2StandardTables[n - 1]);
}

}  // namespace test
}  // namespace pdfcodecs

#endif
