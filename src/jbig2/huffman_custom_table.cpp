/*
 * Turns the data of a tables segment into Huffman lines and builds them into a table. The header
 * gives the field widths and the value range. The bit reader then yields the ordinary lines, the
 * lower and upper range lines and, if flagged, the out-of-band line, in that order.
 */
#include "jbig2/huffman_custom_table.h"

#include "jbig2/huffman_bit_reader.h"
#include "jbig2/jbig2_array.h"

namespace pdfcodecs {

namespace {

constexpr size_t kHeaderBytes = 9;

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                              (uint32_t{p[2]} << 8) | p[3]);
}

}  // namespace

int32_t BuildJbig2CustomTable(const uint8_t* data, size_t size, Jbig2HuffmanTable* table) {
  if (size < kHeaderBytes) return kJbig2HuffmanBadLines;
  const bool htoob = data[0] & 1;
  // A flags byte of 0x42 gives 2-bit prefix lengths, 5-bit range lengths and no out-of-band line.
  const uint32_t prefixBits = ((data[0] >> 1) & 7) + 1;
  const uint32_t rangeBits = ((data[0] >> 4) & 7) + 1;
  const int32_t low = ReadInt32(data + 1);
  const int32_t high = ReadInt32(data + 5);
  if (low == INT32_MIN) return kJbig2HuffmanBadLines;  // no room for the lower range line

  // Every line takes at least two bits, so the data bounds the count of lines.
  Jbig2HuffmanBitReader reader(data + kHeaderBytes, size - kHeaderBytes);
  Jbig2Array<Jbig2HuffmanLine> lines;
  uint32_t prefLen = 0;
  uint32_t rangeLen = 0;
  // Each line starts where the one before ended: from 0, a range length of 3 puts the next at 8.
  // The counter has 64 bits because a step can be 2^32.
  for (int64_t rangeLow = low; rangeLow < high; rangeLow += int64_t{1} << rangeLen) {
    if (!reader.Read(prefixBits, &prefLen) || !reader.Read(rangeBits, &rangeLen))
      return kJbig2HuffmanBadLines;
    // An 8-bit field can hold up to 255, so this must come before the shift in the loop step.
    if (rangeLen > 32) return kJbig2HuffmanBadLines;
    const Jbig2HuffmanLine line{static_cast<int32_t>(prefLen), static_cast<int32_t>(rangeLen),
                                static_cast<int32_t>(rangeLow)};
    if (!lines.Push(line)) return kJbig2HuffmanNoMemory;
  }
  if (!reader.Read(prefixBits, &prefLen)) return kJbig2HuffmanBadLines;
  if (!lines.Push(Jbig2HuffmanLine{static_cast<int32_t>(prefLen), 32, low - 1, true}))
    return kJbig2HuffmanNoMemory;
  if (!reader.Read(prefixBits, &prefLen)) return kJbig2HuffmanBadLines;
  if (!lines.Push(Jbig2HuffmanLine{static_cast<int32_t>(prefLen), 32, high}))
    return kJbig2HuffmanNoMemory;
  if (htoob) {
    if (!reader.Read(prefixBits, &prefLen)) return kJbig2HuffmanBadLines;
    // Pushed last because Build recognises the out-of-band line by its position.
    if (!lines.Push(Jbig2HuffmanLine{static_cast<int32_t>(prefLen), 0, 0}))
      return kJbig2HuffmanNoMemory;
  }
  return table->Build(lines.data(), lines.size(), htoob);
}

}  // namespace pdfcodecs
