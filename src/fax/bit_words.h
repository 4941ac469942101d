// Word-wide fast paths of the bit stream, inline so the codec's hottest calls need no call:
// each works where eight bytes from the current one lie inside the buffer, and otherwise
// leaves the work to the byte-wise DSBitStream operation.
#ifndef PDFC_FAX_BIT_WORDS_H
#define PDFC_FAX_BIT_WORDS_H

#include <cstdint>

#include "base/byte_order.h"
#include "pdfcodecs/fax.h"

namespace pdfcodecs {

constexpr uint32_t kWordBytes = 8;

inline bool WordAhead(const DSBitStream& s) {
  return static_cast<uint64_t>(s.bytePosition) + kWordBytes <= s.size;
}

// WriteBits of 1..32 bits with a word ahead: the first byte is ORed into when the write
// starts inside it, the bytes the write spans are assigned, the bytes after it unchanged.
inline void WriteBitsInWord(DSBitStream& s, uint32_t value, uint32_t count) {
  unsigned char* p = s.buffer + s.bytePosition;
  uint64_t word = LoadBE64(p);
  const uint32_t end = s.bitPosition + count;  // at most 39
  const uint32_t spanned = (end + 7) / 8 * 8;
  const uint64_t bits = (static_cast<uint64_t>(value) & ((uint64_t{1} << count) - 1)) << (64 - end);
  const uint64_t kept = spanned == 64 ? 0 : ~uint64_t{0} >> spanned;
  const uint64_t firstByte = s.bitPosition ? word & (uint64_t{0xFF} << 56) : 0;
  StoreBE64(p, (word & kept) | firstByte | bits);
  s.bytePosition += end >> 3;
  s.bitPosition = end & 7;
}

// SkipSpecBits for a run that ends inside the word ahead, or within `count`: true with the
// run skipped; false (nothing moved) when the run goes on past the word.
inline bool SkipRunInWord(DSBitStream& s, uint32_t bit, uint32_t count, uint32_t* skipped) {
  if (!WordAhead(s)) return false;
  const uint64_t window = LoadBE64(s.buffer + s.bytePosition) << s.bitPosition;
  const uint64_t differing = bit ? ~window : window;
  const uint32_t inWindow = 64 - s.bitPosition;
  uint32_t run = differing ? static_cast<uint32_t>(__builtin_clzll(differing)) : 64;
  if (run > inWindow) run = inWindow;
  if (run == inWindow && run < count) return false;
  if (run > count) run = count;  // within the buffer: run <= inWindow
  const uint32_t at = s.bitPosition + run;
  s.bytePosition += at >> 3;
  s.bitPosition = at & 7;
  *skipped = run;
  return true;
}

}  // namespace pdfcodecs

#endif
