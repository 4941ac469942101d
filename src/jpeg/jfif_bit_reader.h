// Reading entropy-coded bits from the input's bit buffer: n raw bits, EXTEND, and Huffman
// codes through a decoding table. Each returns a negative fill result (kJfifBitsNeedInput,
// kJfifBitsMarker) without consuming anything when the bits are not there yet, so the caller
// resumes at the same step with more input.
#ifndef PDFC_JPEG_JFIF_BIT_READER_H
#define PDFC_JPEG_JFIF_BIT_READER_H

#include <cstdint>

#include "jpeg/jfif_huffman_table.h"
#include "jpeg/jfif_input.h"

namespace pdfcodecs {

// The largest count of raw bits read at once (magnitude categories above it are damage).
constexpr int32_t kJfifMaxReceive = 16;

// The next 16 bits, most significant first, zero past the ones held.
inline uint32_t JfifPeek16(const DJFIFInput& in) {
  const int32_t n = in.bitCount;
  return static_cast<uint32_t>(n >= 16 ? (in.bitBuffer >> (n - 16)) & 0xFFFF
                                       : (in.bitBuffer << (16 - n)) & 0xFFFF);
}

// `n` bits (0 to 16) as an unsigned value, or a negative fill result.
inline int32_t JfifReceive(DJFIFInput& in, int32_t n) {
  if (in.bitCount < n) {
    const int32_t r = in.Fill();
    if (in.bitCount < n) return r < 0 ? r : kJfifBitsNeedInput;
  }
  in.bitCount -= n;
  return static_cast<int32_t>((in.bitBuffer >> in.bitCount) & ((uint32_t{1} << n) - 1));
}

// T.81 EXTEND: the value of `v` received in a magnitude category of `n` bits.
inline int32_t JfifExtend(int32_t v, int32_t n) {
  return n && v < (1 << (n - 1)) ? v - ((1 << n) - 1) : v;
}

// A Huffman-coded value 0 to 255, kJfifBitsInvalidCode (its bits dropped), or a negative fill
// result.
inline int32_t JfifDecodeHuffman(DJFIFInput& in, const JfifHuffmanTable& table) {
  int32_t fill = 0;
  if (in.bitCount < 16) fill = in.Fill();
  for (;;) {
    const JfifHuffmanCode code = table.Decode(JfifPeek16(in));
    if (code.length <= in.bitCount) {
      if (code.length == 0 && code.value == kJfifHuffInvalid) {
        // Bits that begin no code and settle no length: drop what is held.
        if (in.bitCount == 0) return fill < 0 ? fill : kJfifBitsNeedInput;
        in.bitCount = 0;
        return kJfifBitsInvalidCode;
      }
      in.bitCount -= code.length;
      return code.value;
    }
    // The bits held do not settle the code: more are needed, or the fill's result stands.
    if (fill < 0) return fill;
    fill = in.Fill();
    if (fill == 0 && in.bitCount < code.length) return kJfifBitsInvalidCode;
  }
}

}  // namespace pdfcodecs

#endif
