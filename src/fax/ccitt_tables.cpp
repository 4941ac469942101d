/*
 * Builds the CCITT code tables at compile time. Codes are written as bit strings and packed into
 * lists, and the decoder's trees, in which a bit picks a child, are grown from the same lists.
 * Walking a finished tree along each possible index then yields its lookup and short-code tables,
 * so a list, its tree and its tables cannot disagree. EOL codes are in no list, so the tree
 * builders add their leaves separately. The exported CCITTTree objects only point into this static
 * data.
 */
#include "fax/ccitt_tables.h"

#include <array>

namespace pdfcodecs {
namespace {

// A code written as its bits, most significant first.
constexpr CCITTCode C(const char* bits, int16_t value) {
  uint32_t code = 0, length = 0;
  // Leading zeros vanish from the number, so the length has to travel with it: "00110101" packs to
  // code 53 with length 8, while "110101" is also 53 but with length 6.
  for (; bits[length]; ++length) code = code << 1 | static_cast<uint32_t>(bits[length] - '0');
  return {static_cast<uint8_t>(length), 0, static_cast<uint16_t>(code), value};
}

}  // namespace

// Make-up codes 1792..2560, shared by both colours.
constexpr CCITTCode kExtendedMakeUp[kRunCodes - kFirstExtended] = {
    C("00000001000", 1792),  C("00000001100", 1856),  C("00000001101", 1920),
    C("000000010010", 1984), C("000000010011", 2048), C("000000010100", 2112),
    C("000000010101", 2176), C("000000010110", 2240), C("000000010111", 2304),
    C("000000011100", 2368), C("000000011101", 2432), C("000000011110", 2496),
    C("000000011111", 2560),
};

// Places a colour's 91 own codes before the 13 shared ones, so the position formula holds across
// the join: make-up 1792 is 64 * 28 and lands at 63 + 28 = 91.
constexpr std::array<CCITTCode, kRunCodes> WithExtended(const CCITTCode (&own)[kFirstExtended]) {
  std::array<CCITTCode, kRunCodes> all{};
  for (uint32_t i = 0; i < kFirstExtended; ++i) all[i] = own[i];
  for (uint32_t i = kFirstExtended; i < kRunCodes; ++i)
    all[i] = kExtendedMakeUp[i - kFirstExtended];
  return all;
}

// T.4 tables 2 and 3: terminating codes 0..63, make-up codes 64..1728.
constexpr CCITTCode kWhiteOwn[kFirstExtended] = {
    C("00110101", 0),     C("000111", 1),       C("0111", 2),         C("1000", 3),
    C("1011", 4),         C("1100", 5),         C("1110", 6),         C("1111", 7),
    C("10011", 8),        C("10100", 9),        C("00111", 10),       C("01000", 11),
    C("001000", 12),      C("000011", 13),      C("110100", 14),      C("110101", 15),
    C("101010", 16),      C("101011", 17),      C("0100111", 18),     C("0001100", 19),
    C("0001000", 20),     C("0010111", 21),     C("0000011", 22),     C("0000100", 23),
    C("0101000", 24),     C("0101011", 25),     C("0010011", 26),     C("0100100", 27),
    C("0011000", 28),     C("00000010", 29),    C("00000011", 30),    C("00011010", 31),
    C("00011011", 32),    C("00010010", 33),    C("00010011", 34),    C("00010100", 35),
    C("00010101", 36),    C("00010110", 37),    C("00010111", 38),    C("00101000", 39),
    C("00101001", 40),    C("00101010", 41),    C("00101011", 42),    C("00101100", 43),
    C("00101101", 44),    C("00000100", 45),    C("00000101", 46),    C("00001010", 47),
    C("00001011", 48),    C("01010010", 49),    C("01010011", 50),    C("01010100", 51),
    C("01010101", 52),    C("00100100", 53),    C("00100101", 54),    C("01011000", 55),
    C("01011001", 56),    C("01011010", 57),    C("01011011", 58),    C("01001010", 59),
    C("01001011", 60),    C("00110010", 61),    C("00110011", 62),    C("00110100", 63),
    C("11011", 64),       C("10010", 128),      C("010111", 192),     C("0110111", 256),
    C("00110110", 320),   C("00110111", 384),   C("01100100", 448),   C("01100101", 512),
    C("01101000", 576),   C("01100111", 640),   C("011001100", 704),  C("011001101", 768),
    C("011010010", 832),  C("011010011", 896),  C("011010100", 960),  C("011010101", 1024),
    C("011010110", 1088), C("011010111", 1152), C("011011000", 1216), C("011011001", 1280),
    C("011011010", 1344), C("011011011", 1408), C("010011000", 1472), C("010011001", 1536),
    C("010011010", 1600), C("011000", 1664),    C("010011011", 1728),
};

// Must keep the order of kWhiteOwn, since position stands for the run: 0..63 directly, then 63 + n
// for 64 n, so 128 is entry 65.
constexpr CCITTCode kBlackOwn[kFirstExtended] = {
    C("0000110111", 0),
    C("010", 1),
    C("11", 2),
    C("10", 3),
    C("011", 4),
    C("0011", 5),
    C("0010", 6),
    C("00011", 7),
    C("000101", 8),
    C("000100", 9),
    C("0000100", 10),
    C("0000101", 11),
    C("0000111", 12),
    C("00000100", 13),
    C("00000111", 14),
    C("000011000", 15),
    C("0000010111", 16),
    C("0000011000", 17),
    C("0000001000", 18),
    C("00001100111", 19),
    C("00001101000", 20),
    C("00001101100", 21),
    C("00000110111", 22),
    C("00000101000", 23),
    C("00000010111", 24),
    C("00000011000", 25),
    C("000011001010", 26),
    C("000011001011", 27),
    C("000011001100", 28),
    C("000011001101", 29),
    C("000001101000", 30),
    C("000001101001", 31),
    C("000001101010", 32),
    C("000001101011", 33),
    C("000011010010", 34),
    C("000011010011", 35),
    C("000011010100", 36),
    C("000011010101", 37),
    C("000011010110", 38),
    C("000011010111", 39),
    C("000001101100", 40),
    C("000001101101", 41),
    C("000011011010", 42),
    C("000011011011", 43),
    C("000001010100", 44),
    C("000001010101", 45),
    C("000001010110", 46),
    C("000001010111", 47),
    C("000001100100", 48),
    C("000001100101", 49),
    C("000001010010", 50),
    C("000001010011", 51),
    C("000000100100", 52),
    C("000000110111", 53),
    C("000000111000", 54),
    C("000000100111", 55),
    C("000000101000", 56),
    C("000001011000", 57),
    C("000001011001", 58),
    C("000000101011", 59),
    C("000000101100", 60),
    C("000001011010", 61),
    C("000001100110", 62),
    C("000001100111", 63),
    C("0000001111", 64),
    C("000011001000", 128),
    C("000011001001", 192),
    C("000001011011", 256),
    C("000000110011", 320),
    C("000000110100", 384),
    C("000000110101", 448),
    C("0000001101100", 512),
    C("0000001101101", 576),
    C("0000001001010", 640),
    C("0000001001011", 704),
    C("0000001001100", 768),
    C("0000001001101", 832),
    C("0000001110010", 896),
    C("0000001110011", 960),
    C("0000001110100", 1024),
    C("0000001110101", 1088),
    C("0000001110110", 1152),
    C("0000001110111", 1216),
    C("0000001010010", 1280),
    C("0000001010011", 1344),
    C("0000001010100", 1408),
    C("0000001010101", 1472),
    C("0000001011010", 1536),
    C("0000001011011", 1600),
    C("0000001100100", 1664),
    C("0000001100101", 1728),
};

// The header's extern declarations give these external linkage, which constexpr alone would not.
constexpr std::array<CCITTCode, kRunCodes> kWhiteCodes = WithExtended(kWhiteOwn);
constexpr std::array<CCITTCode, kRunCodes> kBlackCodes = WithExtended(kBlackOwn);

// Entry 5 + (b1 - a1): VR3 .. VL3 around V0; the value is the decoder's mode value.
constexpr CCITTCode kModeTable[kModeCodes] = {
    C("001", kModeHorizontal), C("0001", kModePass), C("0000011", 8), C("000011", 7),  C("011", 6),
    C("1", kModeV0),           C("010", 4),          C("000010", 3),  C("0000010", 2),
};

namespace {

// Child links are uint8_t, so 256 nodes is the most they can number. A tree that outgrew this
// would stop the build, because constant evaluation rejects a write past the array.
constexpr uint32_t kMaxNodes = 256;

// A binary code tree kept in an array, with indices as links. Node 0 is the root and no link leads
// back to it, so link 0 can mean a missing child; hence the root must be created before any code
// is added.
struct TreeNodes {
  std::array<CCITTNode, kMaxNodes> nodes{};
  uint32_t count = 0;

  constexpr uint32_t NewNode(int16_t value) {
    nodes[count] = {value, 0, 0};
    return count++;
  }
  // The child of `node` for `bit`, created as an inner node when missing.
  constexpr uint32_t Child(uint32_t node, uint32_t bit) {
    // The reference stays valid across NewNode, which fills another element of a fixed array and
    // moves nothing.
    uint8_t& link = bit ? nodes[node].one : nodes[node].zero;
    if (link == 0) link = static_cast<uint8_t>(NewNode(kNodeInner));
    return link;
  }
  // Walks or creates inner nodes for all bits but the last, then hangs a new leaf on the last bit.
  // For "0111" the walk takes 0, 1, 1 and the leaf becomes the one child. The length must be at
  // least 1, and no code may be a prefix of another, since the leaf link is set without looking at
  // what it held.
  constexpr void Add(uint32_t code, uint32_t length, int16_t value) {
    uint32_t node = 0;
    for (uint32_t i = length - 1; i > 0; --i) node = Child(node, code >> i & 1);
    const uint32_t leaf = NewNode(value);
    if (code & 1)
      nodes[node].one = static_cast<uint8_t>(leaf);
    else
      nodes[node].zero = static_cast<uint8_t>(leaf);
  }
  constexpr uint32_t ZeroChain(uint32_t zeros) {
    uint32_t node = 0;
    for (uint32_t i = 0; i < zeros; ++i) node = Child(node, 0);
    return node;
  }
};

// Runs of one colour; an EOL may carry any number of extra 0 bits (fill): after eleven 0
// bits a node loops on 0 and ends the EOL on 1. Eight to ten 0 bits and a 1 reach nothing.
constexpr TreeNodes RunTree(const std::array<CCITTCode, kRunCodes>& list) {
  TreeNodes t;
  t.NewNode(kNodeInner);
  for (const CCITTCode& c : list) t.Add(c.code, c.length, c.value);
  const uint32_t loop = t.ZeroChain(kEolBits - 1);
  t.nodes[loop].zero = static_cast<uint8_t>(loop);
  t.nodes[loop].one = static_cast<uint8_t>(t.NewNode(kNodeEol));
  return t;
}

// Mode codes; an EOL with at most twenty 0 bits, and ten 0 bits and a 1 as a short EOL.
// Six to nine 0 bits and a 1 (the extension codes among them) and 21 zeros reach nothing.
constexpr uint32_t kModeEolShortZeros = 10;
constexpr uint32_t kModeEolMaxZeros = 20;

constexpr TreeNodes ModeTree() {
  TreeNodes t;
  t.NewNode(kNodeInner);
  for (const CCITTCode& c : kModeTable) t.Add(c.code, c.length, c.value);
  // Each pass lengthens the chain by one node and gives that node a leaf on 1: ten zeros get the
  // short EOL, eleven to twenty the plain one. The last node has no child on 0, which is what
  // bounds the fill here.
  for (uint32_t zeros = kModeEolShortZeros; zeros <= kModeEolMaxZeros; ++zeros) {
    const uint32_t node = t.ZeroChain(zeros);
    t.nodes[node].one =
        static_cast<uint8_t>(t.NewNode(zeros == kModeEolShortZeros ? kNodeShortEol : kNodeEol));
  }
  return t;
}

// Where the walk from the root along the `bits` bits of `index` ends: a leaf, or the inner
// node where an invalid code showed (the bit that showed it counted); depth 0 when the
// bits end before either.
struct WalkEnd {
  uint32_t node;
  uint32_t depth;
};

// Reads the index from its top bit down. In the mode tree with 8 bits, 01100000 ends at the leaf
// for value 6 with depth 3; 00000010 stops at the inner node after six zeros with depth 7, as its
// 1 leads nowhere; 00000000 runs out of bits and gives depth 0.
constexpr WalkEnd Walk(const TreeNodes& t, uint32_t index, uint32_t bits) {
  uint32_t node = 0;
  for (uint32_t depth = 1; depth <= bits; ++depth) {
    const uint32_t bit = index >> (bits - depth) & 1;
    const uint32_t child = bit ? t.nodes[node].one : t.nodes[node].zero;
    if (child == 0) return {node, depth};
    node = child;
    if (t.nodes[node].value != kNodeInner) return {node, depth};
  }
  return {0, 0};
}

template <uint32_t Bits>
constexpr std::array<CCITTLookup, (1u << Bits)> MakeLookup(const TreeNodes& t) {
  std::array<CCITTLookup, (1u << Bits)> table{};
  for (uint32_t index = 0; index < (1u << Bits); ++index) {
    const WalkEnd end = Walk(t, index, Bits);
    // Bits after the code do not change the result, so a code fills each index it begins: a 4-bit
    // code in a 13-bit table takes 2^9 = 512 entries.
    table[index] = {static_cast<uint8_t>(end.node), static_cast<uint8_t>(end.depth)};
  }
  return table;
}

// For every `Bits`-bit index: the run or mode code it starts with, when that code is no
// longer than `Bits` bits and is neither an EOL nor invalid.
template <uint32_t Bits>
constexpr std::array<CCITTShortCode, (1u << Bits)> MakeShortCodes(const TreeNodes& t) {
  std::array<CCITTShortCode, (1u << Bits)> table{};
  for (uint32_t index = 0; index < (1u << Bits); ++index) {
    const WalkEnd end = Walk(t, index, Bits);
    const int16_t value = t.nodes[end.node].value;
    // Skipped entries keep length 0 from the initialisation. Length, not value, marks an entry as
    // usable, because 0 is a real value: the white run 0 has value 0 and length 8. The sign test
    // drops EOL and inner nodes, whose values are negative.
    if (end.depth && value >= 0) table[index] = {value, static_cast<uint8_t>(end.depth), 0};
  }
  return table;
}

constexpr uint32_t kRunLookupBits = 13;  // the longest run code

constexpr TreeNodes kWhiteNodes = RunTree(kWhiteCodes);
constexpr TreeNodes kBlackNodes = RunTree(kBlackCodes);
constexpr TreeNodes kModeNodes = ModeTree();
constexpr auto kWhiteLookup = MakeLookup<kRunLookupBits>(kWhiteNodes);
constexpr auto kBlackLookup = MakeLookup<kRunLookupBits>(kBlackNodes);
// Eight bits settle each mode code, the longest having 7, but no EOL: even the short one takes 11
// bits, so an index of eight zeros gets length 0.
constexpr auto kModeLookup = MakeLookup<kModeShortBits>(kModeNodes);
constexpr auto kWhiteShort = MakeShortCodes<kWhiteShortBits>(kWhiteNodes);
constexpr auto kBlackShort = MakeShortCodes<kBlackShortBits>(kBlackNodes);
constexpr auto kModeShort = MakeShortCodes<kModeShortBits>(kModeNodes);

}  // namespace

// Nodes, lookup and short codes must come from the same tree, since a lookup entry holds an index
// into these nodes.
const CCITTTree kWhiteTree = {kWhiteNodes.nodes.data(), kWhiteLookup.data(), kRunLookupBits,
                              kWhiteNodes.count,        kWhiteShort.data(),  kWhiteShortBits};
const CCITTTree kBlackTree = {kBlackNodes.nodes.data(), kBlackLookup.data(), kRunLookupBits,
                              kBlackNodes.count,        kBlackShort.data(),  kBlackShortBits};
const CCITTTree kModeTree = {kModeNodes.nodes.data(), kModeLookup.data(), kModeShortBits,
                             kModeNodes.count,        kModeShort.data(),  kModeShortBits};

}  // namespace pdfcodecs
