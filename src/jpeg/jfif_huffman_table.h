// The decoding table of one JPEG Huffman table (counts L1 to L16 and the values): canonical
// codes as mincode/maxcode/valptr per length, and an 8-bit look-up that gives, for every
// 8-bit prefix, the length of the shortest code that can begin with it and, for codes of up
// to 8 bits, the value as well.
//
// It reads no bits itself, so a resumable decoder keeps its own bit buffer: it peeks the next
// 16 bits (zero bits past the ones it holds), calls Decode, and consumes the length given
// only when it holds at least that many bits; otherwise it fills and tries again, or reports
// that it needs input. Nothing is consumed twice and no bit is dropped for want of input.
#ifndef PDFC_JPEG_JFIF_HUFFMAN_TABLE_H
#define PDFC_JPEG_JFIF_HUFFMAN_TABLE_H

#include <cstdint>

#include "pdfcodecs/frame.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Bits of the one-access look-up: codes of up to this length decode with one table read.
constexpr int32_t kJfifHuffLookupBits = 8;
// Bits of the combined look-up of the fast block path: a code and its extra bits together.
constexpr int32_t kJfifHuffCombinedBits = 10;
// A combined entry: bits 0-4 the bits to consume, bit 5 set when they include the extra
// bits, bits 8-15 the symbol, bits 16-31 the extended value (signed). Zero: the code is
// longer than the look-up or begins no code (use Decode).
constexpr uint32_t kJfifCombinedLengthMask = 0x1F;
constexpr uint32_t kJfifCombinedWithValue = 0x20;

// Decode's value for bits that begin no code. Their bits are dropped (the length given).
constexpr int32_t kJfifHuffInvalid = -3;

struct JfifHuffmanCode {
  int32_t value;   // 0 to 255, or kJfifHuffInvalid
  int32_t length;  // bits to consume; more than the caller holds: fill first
};

class JfifHuffmanTable : public MKAllocated {
 public:
  JfifHuffmanTable() { Clear(); }

  // Builds from the 16 counts and `valueCount` values. kDone; or kWarnJpegBadTable for a
  // code set that is over-subscribed (more codes of some length than that length has), that
  // has no codes, or whose counts ask for more values than given: the table is then left
  // without codes, as an absent one, and HasTable() is false.
  int32_t Build(const uint8_t counts[16], const uint8_t* values, uint32_t valueCount);
  // No codes: every Decode gives kJfifHuffInvalid (code limit 0).
  void Clear();
  bool HasTable() const { return codeLimit_ != 0; }

  // Decodes the code at the top of `window`: the next 16 bits in its low 16 bits, most
  // significant first, zero past the bits the caller holds. When the result's length exceeds
  // the bits held, they do not settle the code yet: fill and call again, or report the
  // fill's result when no bits can come. Otherwise consume the length. An invalid code drops
  // its bits: 8 when its prefix begins no code, else the length searched.
  JfifHuffmanCode Decode(uint32_t window) const {
    const uint32_t entry = fast_[(window >> 8) & 0xFF];
    const int32_t length = static_cast<int32_t>(entry >> 8);
    if (length != 0 && length <= kJfifHuffLookupBits) {
      return {static_cast<int32_t>(entry & 0xFF), length};
    }
    return DecodeSlow(window, length);
  }

  // The combined entry of the next kJfifHuffCombinedBits bits, for the symbol read as a DC
  // category (its extra bits are the symbol) or as an AC run/size (its low four bits).
  uint32_t CombinedDc(uint32_t window) const { return combinedDc_[window]; }
  uint32_t CombinedAc(uint32_t window) const { return combinedAc_[window]; }

  // The canonical description, per length l = 1 to 16 (index 0 unused: −1).
  int32_t mincode[17];
  int32_t maxcode[17];  // −1 where no codes; maxcode[16] is 0x10000
  int32_t valptr[17];
  // For each 8-bit prefix the length of the shortest code that can begin with it; 0: none.
  uint8_t lookahead[256];

 private:
  JfifHuffmanCode DecodeSlow(uint32_t window, int32_t length) const;
  void BuildCombined();

  int32_t codeLimit_;  // last code + 1 at the longest length in use; 0 = no table
  // lookahead[p] << 8 | the value for codes of up to 8 bits.
  uint16_t fast_[256];
  uint8_t values_[256];
  uint32_t combinedDc_[1 << kJfifHuffCombinedBits];
  uint32_t combinedAc_[1 << kJfifHuffCombinedBits];
};

}  // namespace pdfcodecs

#endif
