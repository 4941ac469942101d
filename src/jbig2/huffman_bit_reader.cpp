/*
 * Reads bits by their absolute position in the buffer; taking bits checks what remains first,
 * while peeking pads with zeros.
 */
#include "jbig2/huffman_bit_reader.h"

namespace pdfcodecs {

uint32_t Jbig2HuffmanBitReader::Peek(uint32_t count) const {
  // Five bytes cover 32 bits from any bit offset.
  uint64_t window = 0;
  const uint64_t first = bit_ >> 3;
  for (uint64_t i = 0; i < 5; ++i) {
    const uint64_t at = first + i;
    window = (window << 8) | (at < size_ ? data_[at] : 0u);
  }
  if (count == 0) return 0;
  const uint32_t offset = static_cast<uint32_t>(bit_ & 7);
  // Drops the bits after the wanted ones, then masks off those before: at offset 3 with count 8
  // the shift is 29 and the mask 0xFF.
  return static_cast<uint32_t>((window >> (40 - offset - count)) & ((uint64_t{1} << count) - 1));
}

bool Jbig2HuffmanBitReader::Skip(uint32_t count) {
  if (count > BitsLeft()) return false;
  bit_ += count;
  return true;
}

bool Jbig2HuffmanBitReader::Read(uint32_t count, uint32_t* bits) {
  if (count > 32 || count > BitsLeft()) return false;
  *bits = Peek(count);
  bit_ += count;
  return true;
}

const uint8_t* Jbig2HuffmanBitReader::TakeBytes(size_t count, size_t* taken) {
  SkipToByte();
  // Clamped so that size_ - at below cannot wrap.
  const size_t at = BytesUsed() < size_ ? BytesUsed() : size_;
  *taken = count < size_ - at ? count : size_ - at;
  bit_ = static_cast<uint64_t>(at + *taken) << 3;
  return data_ ? data_ + at : nullptr;
}

}  // namespace pdfcodecs
