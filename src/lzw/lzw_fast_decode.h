// The decoding loop both LZW decoders run while the input holds whole 64-bit words and the
// output has room: every field on locals, committed when it stops. It takes only the common
// codes (literals, table codes, the code being defined) with the table not yet full; any
// other code is handed back unapplied, and each decoder's own path gives it the meaning that
// decoder has. So the loop cannot change what either decoder outputs.
//
// Where the decoder keeps the accelerators, a short string is stored in one piece from its
// entry's first bytes and a long one copied from where it was written earlier in this run;
// otherwise a string is built backwards from the table.
#ifndef PDFC_LZW_LZW_FAST_DECODE_H
#define PDFC_LZW_LZW_FAST_DECODE_H

#include <cstdint>
#include <cstring>

#include "base/byte_order.h"
#include "lzw/lzw_bits.h"
#include "lzw/lzw_internals.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// Input bytes the loop wants at hand before each code: one 64-bit load.
constexpr uint32_t kLzwFastInput = 8;
// The largest block the loop copies in one piece.
constexpr uint32_t kLzwCopyBlock = 16;

// Positions of written strings count on a clock that only runs forward (the clock holds
// the position the next run starts at), so an entry written in an earlier run, whose output
// may be gone, is told apart from one of this run; 0 is "never written".
// Keeps the clock far from wrapping: a run moves it by at most kLzwRunRoom.
constexpr uint32_t kLzwRunRoom = 1u << 30;
constexpr uint32_t kLzwClockRestart = 1u << 31;

inline void RestartLzwClock(uint32_t* where, uint32_t entries, uint32_t* clock) {
  if (*clock != 0 && *clock < kLzwClockRestart) return;
  std::memset(where, 0, entries * sizeof *where);
  *clock = 1;
}

// The first bytes of the string of an entry that extends `heads` (a string of `length`
// bytes) by `byte`, as kept in LzwTableBlock::heads.
inline uint64_t ExtendLzwHeads(uint64_t heads, uint32_t length, unsigned char byte) {
  return length >= kLzwHeadBytes ? heads : heads | static_cast<uint64_t>(byte) << (8 * length);
}

// The decoder fields the loop changes, as locals.
struct LzwFastRun {
  const unsigned char* in;
  uint32_t inPos;
  uint32_t inEnd;
  unsigned char* out;
  uint32_t outPos;
  uint32_t outEnd;
  uint32_t bitBuffer;  // as the decoders hold it between codes: fewer than 8 bits
  uint32_t bitCount;
  uint32_t width;
  uint32_t next;
  uint32_t previous;
  const unsigned char* lastString;  // the last string written, and its length
  uint32_t lastLength;
  unsigned char head;  // its first byte
  uint32_t code;       // set when the loop hands a code back
};

enum class LzwFastStop {
  kRan,       // ran out of whole input words, or the table reached the decoder's limit
  kCodeLeft,  // `code` is read but not applied
};

// What differs between the decoders (a Rules class):
//   kLimit, kStringCap          next code at which the loop stops adding; the longest string
//   kAccelerated                whether Heads, Where and Clock below may be used
//   uint32_t& Prefix(c), Length(c); uint8_t& Last(c)   the table
//   uint64_t& Heads(c); uint32_t& Where(c); uint32_t* Clock()   the accelerators
//   uint32_t NextEvent(next, width) const   the next "next code" where the width may change
//   uint32_t Widen(next, width) const       the width once next code has reached that value
template <bool kLsb, class Rules>
inline LzwFastStop RunLzwFast(LzwFastRun& r, Rules& rules) {
  constexpr uint32_t cap = Rules::kStringCap;
  constexpr bool fast = Rules::kAccelerated;
  uint32_t* const clock = rules.Clock();
  if (fast) RestartLzwClock(&rules.Where(0), Rules::kLimit, clock);
  unsigned char* const out = r.out;
  const unsigned char* ip = r.in + r.inPos;
  const unsigned char* const inLast = r.in + r.inEnd - kLzwFastInput;
  unsigned char* op = out + r.outPos;
  unsigned char* const outEnd =
      r.outEnd - r.outPos > kLzwRunRoom ? op + kLzwRunRoom : out + r.outEnd;
  // Clock positions: out[i] is at origin + i; strings at or past `floor` are of this run.
  const uint32_t floor = fast ? *clock : 1;
  const uint32_t origin = floor - r.outPos;

  uint32_t count = r.bitCount, width = r.width;
  uint64_t bits = kLsb    ? r.bitBuffer
                  : count ? static_cast<uint64_t>(r.bitBuffer) << (64 - count)
                          : 0;
  uint32_t next = r.next, previous = r.previous, lastLength = r.lastLength;
  // Where the last string is: 0 until this run has written one (r.lastString holds it).
  uint32_t lastAt = 0;
  unsigned char head = r.head;
  uint32_t event = rules.NextEvent(next, width);
  LzwFastStop stop = LzwFastStop::kRan;

  while (ip <= inLast) {
    // Refill to at least 56 bits; the bits below (MSB) or above (LSB) the count are the
    // coming input bits, so loading them again changes nothing.
    if (kLsb) {
      bits |= LoadLE64(ip) << count;
    } else {
      bits |= LoadBE64(ip) >> count;
    }
    ip += (63 - count) >> 3;
    count |= 56;
    uint32_t code;
    if (kLsb) {
      code = static_cast<uint32_t>(bits) & ((1u << width) - 1);
      bits >>= width;
    } else {
      code = static_cast<uint32_t>(bits >> (64 - width));
      bits <<= width;
    }
    count -= width;

    const size_t room = static_cast<size_t>(outEnd - op);
    uint32_t size;
    if (code < next && code - kLzwClearCode >= 2) {
      // A literal or a table code.
      size = rules.Length(code) < cap ? rules.Length(code) : cap;
      if (size > room) {
        r.code = code;
        stop = LzwFastStop::kCodeLeft;
        break;
      }
      if (fast && size <= kLzwHeadBytes && room >= kLzwHeadBytes) {
        const uint64_t first = rules.Heads(code);
        StoreLE64(op, first);
        head = static_cast<unsigned char>(first);
      } else if (fast && rules.Where(code) >= floor) {
        // Written earlier in this run and still in the output: copy it. Its end lies at
        // or before op; block copies go through a local so a block reaching op is fine.
        const unsigned char* from = out + (rules.Where(code) - origin);
        if (((size + kLzwCopyBlock - 1) & ~(kLzwCopyBlock - 1)) <= room) {
          for (uint32_t i = 0; i < size; i += kLzwCopyBlock) {
            unsigned char block[kLzwCopyBlock];
            std::memcpy(block, from + i, kLzwCopyBlock);
            std::memcpy(op + i, block, kLzwCopyBlock);
          }
        } else {
          std::memcpy(op, from, size);
        }
        head = op[0];
      } else {
        uint32_t c = code;
        for (uint32_t i = size; i-- > 0;) {
          op[i] = rules.Last(c);
          c = rules.Prefix(c);
        }
        head = op[0];
      }
    } else if (code == next && lastLength < cap && lastLength + 1 <= room) {
      // The string being defined: the last one and its own first byte.
      if (fast && lastLength < kLzwHeadBytes && room >= kLzwHeadBytes)
        StoreLE64(op, rules.Heads(previous));
      else
        CopySmall(op, lastAt ? out + (lastAt - origin) : r.lastString, lastLength);
      op[lastLength] = head;
      size = lastLength + 1;
    } else {
      // 256, 257, codes above the next one, or no room: the decoder's own path.
      r.code = code;
      stop = LzwFastStop::kCodeLeft;
      break;
    }

    rules.Length(next) = lastLength < cap ? lastLength + 1 : cap;
    rules.Prefix(next) = previous;
    rules.Last(next) = head;
    if (fast) {
      rules.Heads(next) = ExtendLzwHeads(rules.Heads(previous), lastLength, head);
      rules.Where(next) = lastAt;
    }
    previous = code;
    lastLength = size;
    lastAt = origin + static_cast<uint32_t>(op - out);
    op += size;
    if (++next == event) {
      width = rules.Widen(next, width);
      event = rules.NextEvent(next, width);
      if (next >= Rules::kLimit) break;
    }
  }

  // Whole bytes still held go back to the input, as a byte-at-a-time reader leaves them.
  ip -= count >> 3;
  count &= 7;
  r.bitBuffer = kLsb    ? static_cast<uint32_t>(bits) & ((1u << count) - 1)
                : count ? static_cast<uint32_t>(bits >> (64 - count))
                        : 0;
  r.bitCount = count;
  r.inPos = static_cast<uint32_t>(ip - r.in);
  r.outPos = static_cast<uint32_t>(op - out);
  r.width = width;
  r.next = next;
  r.previous = previous;
  if (lastAt) r.lastString = out + (lastAt - origin);
  r.lastLength = lastLength;
  r.head = head;
  if (fast) *clock = origin + r.outPos;
  return stop;
}

// The smallest next code above `next` from `points` (each a "next code" value where the
// width changes), or `limit`.
inline uint32_t NearestLzwEvent(uint32_t next, uint32_t limit, const int64_t* points, uint32_t n) {
  uint32_t best = limit;
  for (uint32_t i = 0; i < n; ++i)
    if (points[i] > next && points[i] < best) best = static_cast<uint32_t>(points[i]);
  return best;
}

}  // namespace pdfcodecs

#endif
