// The bit reader of Huffman-coded JBIG2 data: most significant bit first over one byte
// buffer. Bits past the end peek as 0 so a table lookup near the end stays in bounds, but
// taking them fails: the data has run short and no value may come from made-up bits.
#ifndef PDFC_JBIG2_HUFFMAN_BIT_READER_H
#define PDFC_JBIG2_HUFFMAN_BIT_READER_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

class Jbig2HuffmanBitReader {
 public:
  Jbig2HuffmanBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next `count` bits (at most 32), zeros beyond the end; nothing is taken.
  uint32_t Peek(uint32_t count) const;
  // Takes `count` bits (at most 32) into `*bits`: false, with nothing taken, when fewer remain.
  bool Read(uint32_t count, uint32_t* bits);
  // Takes `count` bits already peeked: false when fewer remain.
  bool Skip(uint32_t count);
  // Moves on to the next byte boundary (nothing when already on one).
  void SkipToByte() { bit_ = (bit_ + 7) & ~static_cast<uint64_t>(7); }
  // Moves on to the next byte boundary, then past up to `count` whole bytes (fewer when the
  // data ends first): those bytes, for data coded otherwise inside the Huffman data.
  const uint8_t* TakeBytes(size_t count, size_t* taken);

  uint64_t BitsLeft() const { return bit_ < TotalBits() ? TotalBits() - bit_ : 0; }
  // The bytes begun so far, the partly read one included.
  size_t BytesUsed() const { return static_cast<size_t>((bit_ + 7) >> 3); }

 private:
  uint64_t TotalBits() const { return static_cast<uint64_t>(size_) << 3; }

  const uint8_t* data_;
  size_t size_;
  uint64_t bit_ = 0;
};

}  // namespace pdfcodecs

#endif
