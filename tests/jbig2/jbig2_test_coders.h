// Coders for the JBIG2 tests: an MSB-first bit writer, canonical Huffman codes from table
// lines as T.88 B.3 assigns them, and the IAx and IAID procedures of T.88 Annex A on the
// test MQ encoder. They make the data the decoders and jbig2dec read.
#ifndef PDFC_TESTS_JBIG2_JBIG2_TEST_CODERS_H
#define PDFC_TESTS_JBIG2_JBIG2_TEST_CODERS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jbig2/huffman_standard_tables.h"
#include "jbig2/huffman_table.h"
#include "mq_test_encoder.h"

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
  void PadToByte() { count_ = (count_ + 7) / 8 * 8; }
  // Whole bytes, from a byte boundary.
  void PutBytes(const std::vector<uint8_t>& bytes) {
    PadToByte();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    count_ += 8 * bytes.size();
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

// Canonical codes assigned from the lines as T.88 B.3 does, and values coded with them.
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
  // `value` with the first line whose range holds it.
  void Encode(BitWriter* out, int64_t value) const {
    for (size_t i = 0; i < table_.count; ++i) {
      const Jbig2HuffmanLine& l = table_.lines[i];
      if (l.prefLen == 0 || (table_.htoob && i == oobLine())) continue;
      const int64_t span = l.rangeLen >= 32 ? int64_t{1} << 32 : int64_t{1} << l.rangeLen;
      const bool in = l.lower ? value <= l.rangeLow && value > l.rangeLow - span
                              : value >= l.rangeLow && value < l.rangeLow + span;
      if (in) return Encode(out, i, value);
    }
    std::abort();  // the test asked for a value the table cannot code
  }
  void EncodeOob(BitWriter* out) const { Encode(out, oobLine(), 0); }

 private:
  Jbig2StandardTableLines table_;
  std::vector<uint64_t> codes_;
};

// The encoder's side of IAx: PREV runs as in the decoder.
class IntTestEncoder {
 public:
  explicit IntTestEncoder(MqTestEncoder* mq) : mq_(mq) {}
  // `oob` codes the out-of-band value; otherwise negative and magnitude give the value.
  void Encode(bool negative, uint64_t magnitude, bool oob = false) {
    prev_ = 1;
    Bit(negative || oob);
    static const uint64_t kOffsets[] = {0, 4, 20, 84, 340, 4436};
    static const uint32_t kBits[] = {2, 4, 6, 8, 12, 32};
    size_t range = 0;
    while (range < 5 && magnitude >= kOffsets[range + 1]) ++range;
    if (oob) range = 0, magnitude = 0;
    for (size_t i = 0; i < range; ++i) Bit(1);
    if (range < 5) Bit(0);
    const uint64_t v = magnitude - kOffsets[range];
    for (uint32_t i = kBits[range]; i-- > 0;) Bit((v >> i) & 1);
  }
  void Encode(int64_t value) { Encode(value < 0, value < 0 ? -value : value); }
  void EncodeOob() { Encode(true, 0, true); }

 private:
  void Bit(uint32_t b) {
    mq_->Encode(b, &contexts_[prev_]);
    prev_ = prev_ < 256 ? (prev_ << 1) | b : (((prev_ << 1) | b) & 511) | 256;
  }
  MqTestEncoder* mq_;
  uint8_t contexts_[512] = {};
  uint32_t prev_ = 1;
};

// IAID: `codeLength`-bit symbol numbers.
class IdTestEncoder {
 public:
  IdTestEncoder(MqTestEncoder* mq, uint32_t codeLength)
      : mq_(mq), length_(codeLength), contexts_(size_t{1} << codeLength, 0) {}
  void Encode(uint32_t id) {
    uint32_t prev = 1;
    for (uint32_t i = length_; i-- > 0;) {
      const uint32_t b = (id >> i) & 1;
      mq_->Encode(b, &contexts_[prev]);
      prev = (prev << 1) | b;
    }
  }

 private:
  MqTestEncoder* mq_;
  uint32_t length_;
  std::vector<uint8_t> contexts_;
};

}  // namespace test
}  // namespace pdfcodecs

#endif
