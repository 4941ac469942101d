// Huffman tables of JBIG2 (ITU-T T.88 B.3 and B.4): the canonical code of a list of table
// lines, looked up in one step for every code of up to 16 bits.
#ifndef PDFC_JBIG2_HUFFMAN_TABLE_H
#define PDFC_JBIG2_HUFFMAN_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/owned.h"
#include "jbig2/huffman_bit_reader.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// One table line. A lower range line holds the first value below its range and counts
// down; an upper range line is an ordinary line with 32 range bits.
struct Jbig2HuffmanLine {
  int32_t prefLen;
  int32_t rangeLen;
  int32_t rangeLow;
  bool lower = false;
};

// Results of building a table.
constexpr int32_t kJbig2HuffmanBuilt = 0;
constexpr int32_t kJbig2HuffmanBadLines = -1;  // the lines make no prefix code we decode
constexpr int32_t kJbig2HuffmanNoMemory = -2;

// Results of decoding a value.
constexpr int32_t kJbig2HuffmanValue = 0;
constexpr int32_t kJbig2HuffmanOob = 1;
constexpr int32_t kJbig2HuffmanInvalid = -1;  // no such code, the data ran short, or overflow

// Codes longer than this are refused; the lookup array has at most 2^16 entries.
constexpr uint32_t kJbig2HuffmanMaxLookupBits = 16;

class Jbig2HuffmanTable : public MKAllocated {
 public:
  // kJbig2HuffmanBuilt, kJbig2HuffmanBadLines or kJbig2HuffmanNoMemory. With `htoob` the
  // last line is the out-of-band line. A table already built is replaced only on success.
  int32_t Build(const Jbig2HuffmanLine* lines, size_t count, bool htoob);

  // kJbig2HuffmanValue with `*value` set, kJbig2HuffmanOob or kJbig2HuffmanInvalid.
  int32_t Decode(Jbig2HuffmanBitReader* reader, int32_t* value) const;

  uint32_t lookupBits() const { return lookupBits_; }

 private:
  struct Entry {
    int32_t value;      // the value, or RANGELOW when range bits follow
    uint8_t length;     // bits the lookup takes; 0 for no code
    uint8_t rangeBits;  // range bits still to read after them
    uint8_t kind;       // kKindLower, kKindOob
  };
  static constexpr uint8_t kKindOob = 1;
  static constexpr uint8_t kKindLower = 2;

  static bool LineFits(const Jbig2HuffmanLine& line);
  static void Fill(Entry* entries, uint32_t lookupBits, const Jbig2HuffmanLine& line, uint32_t code,
                   uint8_t kind);

  std::unique_ptr<Entry, MKDeleter> entries_;
  uint32_t lookupBits_ = 0;
};

}  // namespace pdfcodecs

#endif
