// LZW_base's encoder tree with its accelerators: the last child of each node, so a child is
// appended without walking its siblings, and an index of (prefix, byte) keys hashed to their
// codes, so a child is found without walking them either. Both give the tree's own answers.
#ifndef PDFC_LZW_LZW_TREE_INDEX_H
#define PDFC_LZW_LZW_TREE_INDEX_H

#include <cstdint>

#include "lzw/lzw_internals.h"

namespace pdfcodecs {

// A slot holds key << 12 | code, 0 when empty: keys of 12-bit parents and bytes, 12-bit
// codes. The tree has entries past that (4096, 4097) which the encoder never reaches;
// a node outside it leaves the index incomplete and lookups walk the tree.
constexpr uint32_t kLzwIndexCodeBits = 12;
constexpr uint32_t kLzwIndexCodeMask = (1u << kLzwIndexCodeBits) - 1;
constexpr uint32_t kLzwIndexBits = 15;
static_assert(kLzwIndexSlots == 1u << kLzwIndexBits, "the index is a power of two");

inline uint32_t LzwIndexKey(uint32_t parent, unsigned char byte) {
  return parent << 8 | byte;
}

inline uint32_t LzwIndexStart(uint32_t key) {
  return (key * 0x9E3779B1u) >> (32 - kLzwIndexBits);
}

// The child with `key`, or kLzwNoNode with *slot the empty slot where it would go.
inline uint32_t FindInLzwIndex(const uint32_t* index, uint32_t key, uint32_t* slot) {
  for (uint32_t h = LzwIndexStart(key);; h = (h + 1) & (kLzwIndexSlots - 1)) {
    const uint32_t v = index[h];
    if (v == 0) {
      *slot = h;
      return kLzwNoNode;
    }
    if (v >> kLzwIndexCodeBits == key) return v & kLzwIndexCodeMask;
  }
}

// Takes the free-list head as the last child of `parent` with `byte`; `slot` is where the
// index finds it (from FindInLzwIndex), or kLzwIndexSlots for "search for it".
inline void AppendLzwNode(LzwTableBlock* t, uint32_t* freeHead, uint32_t parent, unsigned char byte,
                          uint32_t slot) {
  const uint32_t node = *freeHead;
  if (node == kLzwNoNode) return;
  *freeHead = t->length[node];
  t->length[node] = kLzwNoNode;
  t->prefix[node] = kLzwNoNode;
  t->suffix[node] = byte;
  if (t->length[parent] == kLzwNoNode)
    t->length[parent] = node;
  else
    t->prefix[t->lastChild[parent]] = node;
  t->lastChild[parent] = node;
  if (parent > kLzwIndexCodeMask || node > kLzwIndexCodeMask || !t->indexed) {
    t->indexed = 0;
    return;
  }
  const uint32_t key = LzwIndexKey(parent, byte);
  // A second child with the same byte: the tree too finds the first.
  if (slot >= kLzwIndexSlots && FindInLzwIndex(t->index, key, &slot) != kLzwNoNode) return;
  t->index[slot] = key << kLzwIndexCodeBits | node;
}

}  // namespace pdfcodecs

#endif
