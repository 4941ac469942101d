// The T.4 / T.6 code tables: code lists for the encoder, code trees for the bit-serial
// decoder walk, and lookup tables that resolve whole codes at once.
#ifndef PDFC_FAX_CCITT_TABLES_H
#define PDFC_FAX_CCITT_TABLES_H

#include <array>
#include <cstdint>

#include "pdfcodecs/fax.h"

namespace pdfcodecs {

// An encoder entry: code length in bits, a zero byte, the code right-aligned, its value.
struct CCITTCode {
  uint8_t length;
  uint8_t zero;
  uint16_t code;
  int16_t value;
};

constexpr uint32_t kRunCodes = 104;      // 64 terminating, 27 make-up, 13 extended make-up
constexpr uint32_t kFirstMakeUp = 64;    // entry 63 + n is make-up 64 n
constexpr uint32_t kFirstExtended = 91;  // entries 91.. are make-up 1792..2560
constexpr uint32_t kMaxMakeUp = 2560;
constexpr uint32_t kModeCodes = 9;

// Node values.
constexpr int16_t kNodeInner = -2;
constexpr int16_t kNodeEol = -1;
constexpr int16_t kNodeShortEol = -5;  // ten 0 bits and a 1 in the mode tree, taken as EOL
// Mode values (mode tree) and encoder mode-table entries.
constexpr int16_t kModeHorizontal = 0;
constexpr int16_t kModePass = 1;
constexpr int16_t kModeV0 = 5;  // vertical modes are 2..8, offset value - 5

// An EOL: eleven 0 bits and a 1.
constexpr uint32_t kEolCode = 1;
constexpr uint32_t kEolBits = 12;

extern const std::array<CCITTCode, kRunCodes> kWhiteCodes;
extern const std::array<CCITTCode, kRunCodes> kBlackCodes;
extern const CCITTCode kModeTable[kModeCodes];

// A lookup entry: the node a whole code of `length` bits ends at (a leaf, or the inner node
// where an invalid code showed), or length 0 when the index does not settle the code.
struct CCITTLookup {
  uint8_t node;
  uint8_t length;
};

// A short code resolved by a small table that stays in the cache: its value and length,
// or length 0 for anything longer, an EOL or an invalid code.
struct CCITTShortCode {
  int16_t value;
  uint8_t length;
  uint8_t unused;
};

// Every white code but the extended make-up codes; black runs up to 18 or so; every mode
// code but the EOLs (the mode lookup is as wide).
constexpr uint32_t kWhiteShortBits = 9;
constexpr uint32_t kBlackShortBits = 10;
constexpr uint32_t kModeShortBits = 8;
constexpr uint32_t kWidestShortCode = kBlackShortBits;

struct CCITTTree {
  const CCITTNode* nodes;
  const CCITTLookup* lookup;
  uint32_t lookupBits;
  uint32_t nodeCount;
  const CCITTShortCode* shortCodes;
  uint32_t shortBits;
};

extern const CCITTTree kWhiteTree;
extern const CCITTTree kBlackTree;
extern const CCITTTree kModeTree;

}  // namespace pdfcodecs

#endif
