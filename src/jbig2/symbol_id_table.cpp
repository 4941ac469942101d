/*
 * Decodes a Huffman table whose code lengths are themselves Huffman-coded. A small table is built
 * from fixed 4-bit lengths, its codes are expanded into one length per symbol, and those lengths
 * build the result. Both steps draw on the same bit reader, so the second must start exactly where
 * the first stopped.
 */
#include "jbig2/symbol_id_table.h"

#include "jbig2/jbig2_array.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kRunCodeCount = 35;
constexpr uint32_t kRunCodeLengthBits = 4;
constexpr int32_t kFirstRunCode = 32;  // 0-31 are code lengths themselves

// The run codes: how many bits follow and the run length they add to.
struct RunCode {
  uint32_t extraBits;
  uint32_t shortest;
  bool zeros;  // a run of zero lengths, else of the previous length
};
// Code 32 with extra bits of value 2 repeats the previous length 3 + 2 = 5 times; code 33 with 5
// gives 8 zero lengths; code 34 gives 11 to 138 of them.
constexpr RunCode kRunCodes[] = {{2, 3, false}, {3, 3, true}, {7, 11, true}};

int32_t ReadRunCodeTable(Jbig2HuffmanBitReader* reader, Jbig2HuffmanTable* table) {
  Jbig2HuffmanLine lines[kRunCodeCount];
  for (uint32_t i = 0; i < kRunCodeCount; ++i) {
    uint32_t length = 0;
    if (!reader->Read(kRunCodeLengthBits, &length)) return -1;
    lines[i] = Jbig2HuffmanLine{static_cast<int32_t>(length), 0, static_cast<int32_t>(i)};
  }
  return table->Build(lines, kRunCodeCount, false) == kJbig2HuffmanBuilt ? 0 : -1;
}

}  // namespace

int32_t ReadJbig2SymbolIdTable(Jbig2HuffmanBitReader* reader, uint32_t symbolCount,
                               Jbig2HuffmanTable* table) {
  if (symbolCount > INT32_MAX) return -1;  // numbers are table values
  Jbig2HuffmanTable runCodes;
  if (ReadRunCodeTable(reader, &runCodes) < 0) return -1;
  Jbig2Array<Jbig2HuffmanLine> lines;
  while (lines.size() < symbolCount) {
    int32_t code = 0;
    if (runCodes.Decode(reader, &code) != kJbig2HuffmanValue) return -1;
    int32_t length = code;
    uint32_t run = 1;
    if (code >= kFirstRunCode) {
      const RunCode& r = kRunCodes[code - kFirstRunCode];
      uint32_t extra = 0;
      if (!reader->Read(r.extraBits, &extra)) return -1;
      run = r.shortest + extra;
      if (r.zeros) {
        length = 0;
      } else {
        if (lines.empty()) return -1;
        length = lines[lines.size() - 1].prefLen;
      }
    }
    // The loop condition keeps this difference above zero, and the check limits how far `lines`
    // can grow: with 10 symbols and 8 lengths read, a run of 3 fails.
    if (run > symbolCount - lines.size()) return -1;
    for (uint32_t i = 0; i < run; ++i) {
      const Jbig2HuffmanLine line{length, 0, static_cast<int32_t>(lines.size())};
      if (!lines.Push(line)) return -1;
    }
  }
  reader->SkipToByte();
  return table->Build(lines.data(), lines.size(), false) == kJbig2HuffmanBuilt ? 0 : -1;
}

}  // namespace pdfcodecs
