// A small independent LZW writer for the tests: codes packed in either bit order, and an
// encoder built on a std::map that starts with a clear code and widens codes exactly when
// a decoder with the given early change reads them wider.
#ifndef PDFC_TESTS_LZW_LZW_REFERENCE_H
#define PDFC_TESTS_LZW_LZW_REFERENCE_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pdfcodecs_test {

enum class BitOrder { kMsbFirst, kLsbFirst };

class CodePacker {
 public:
  explicit CodePacker(BitOrder order) : order_(order) {}
  void Put(uint32_t code, uint32_t width) {
    if (order_ == BitOrder::kMsbFirst) {
      acc_ = acc_ << width | code;
      bits_ += width;
      while (bits_ >= 8) {
        bits_ -= 8;
        out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
      }
    } else {
      acc_ |= static_cast<uint64_t>(code) << bits_;
      bits_ += width;
      while (bits_ >= 8) {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ >>= 8;
        bits_ -= 8;
      }
    }
  }
  // The last byte padded with zero bits.
  std::vector<uint8_t> Finish() {
    if (bits_)
      out_.push_back(
          static_cast<uint8_t>(order_ == BitOrder::kMsbFirst ? acc_ << (8 - bits_) : acc_));
    bits_ = 0;
    acc_ = 0;
    return out_;
  }

 private:
  BitOrder order_;
  uint64_t acc_ = 0;
  uint32_t bits_ = 0;
  std::vector<uint8_t> out_;
};

// 9-bit codes as they stand, most significant bit first.
inline std::vector<uint8_t> Pack9(const std::vector<uint32_t>& codes,
                                  BitOrder order = BitOrder::kMsbFirst) {
  CodePacker p(order);
  for (uint32_t c : codes) p.Put(c, 9);
  return p.Finish();
}

inline std::vector<uint8_t> ReferenceLzw(const std::vector<uint8_t>& data, BitOrder order,
                                         uint32_t earlyChange) {
  CodePacker packer(order);
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = 258;     // the encoder's next entry
  uint32_t decoder = 258;  // the decoder's next entry when it reads the coming code
  uint32_t sinceClear = 0;
  auto width = [&] {
    const uint32_t n = decoder + earlyChange;
    return n < 512 ? 9u : n < 1024 ? 10u : n < 2048 ? 11u : 12u;
  };
  auto control = [&](uint32_t code) { packer.Put(code, width()); };
  auto emit = [&](uint32_t code) {
    packer.Put(code, width());
    if (sinceClear++ > 0) ++decoder;
  };
  control(256);
  bool have = false;
  uint32_t prefix = 0;
  for (uint8_t b : data) {
    if (!have) {
      prefix = b;
      have = true;
      continue;
    }
    const auto it = table.find({prefix, b});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    emit(prefix);
    table[{prefix, b}] = next++;
    prefix = b;
    if (next >= 4093) {
      control(256);
      table.clear();
      next = 258;
      decoder = 258;
      sinceClear = 0;
    }
  }
  if (have) emit(prefix);
  control(257);
  return packer.Finish();
}

}  // namespace pdfcodecs_test

#endif
