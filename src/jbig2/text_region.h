// Text region decoding of JBIG2 (ITU-T T.88 6.4): symbol instances placed strip by strip
// and composed into a region, Huffman- or arithmetic-coded, each instance optionally
// refined. Text region segments use it, and so does a symbol dictionary's aggregate coding,
// which hands in its own decoders so that their contexts carry on from symbol to symbol.
#ifndef PDFC_JBIG2_TEXT_REGION_H
#define PDFC_JBIG2_TEXT_REGION_H

#include <cstddef>
#include <cstdint>

#include "jbig2/huffman_bit_reader.h"
#include "jbig2/huffman_table.h"
#include "jbig2/int_decoder.h"
#include "jbig2/mq_decoder.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// The arithmetic decoders of a text region (T.88 Table 31); the caller initialises IAID
// with the region's SBSYMCODELEN.
struct Jbig2TextArithDecoders {
  Jbig2MqDecoder* mq = nullptr;
  Jbig2IntDecoder IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY;
  Jbig2IdDecoder IAID;
};

// The Huffman tables of a text region, chosen by the caller (standard or custom).
struct Jbig2TextHuffmanTables {
  const Jbig2HuffmanTable* FS = nullptr;
  const Jbig2HuffmanTable* DS = nullptr;
  const Jbig2HuffmanTable* DT = nullptr;
  const Jbig2HuffmanTable* RDW = nullptr;
  const Jbig2HuffmanTable* RDH = nullptr;
  const Jbig2HuffmanTable* RDX = nullptr;
  const Jbig2HuffmanTable* RDY = nullptr;
  const Jbig2HuffmanTable* RSIZE = nullptr;
};

struct TextRegionParams {
  bool SBHUFF = false;
  bool SBREFINE = false;
  uint8_t SBDEFPIXEL = 0;
  int32_t SBCOMBOP = 0;
  bool TRANSPOSED = false;
  uint8_t REFCORNER = 0;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  int32_t SBDSOFFSET = 0;
  uint32_t SBNUMINSTANCES = 0;
  uint32_t SBSTRIPS = 1;  // 1, 2, 4 or 8
  // The symbols, numbered from 0; every pointer is valid.
  const DJBig2Image* const* SBSYMS = nullptr;
  uint32_t SBNUMSYMS = 0;
  uint32_t SBSYMCODELEN = 0;
  // Huffman: the symbol ID code table the region carries; null when IDs are SBSYMCODELEN-bit
  // numbers (a symbol dictionary's aggregate coding).
  const Jbig2HuffmanTable* SBSYMCODES = nullptr;
  Jbig2TextHuffmanTables tables;
  uint8_t SBRTEMPLATE = 0;
  int8_t SBRAT[4] = {};
};

// Where the coded instances come from: the bit reader for Huffman coding (refinement data
// inside it is read from the reader's bytes), the decoders for arithmetic coding, and the
// refinement contexts (RefinementContextCount(SBRTEMPLATE) bytes) when SBREFINE is set.
struct Jbig2TextCoders {
  Jbig2HuffmanBitReader* reader = nullptr;
  Jbig2TextArithDecoders* arith = nullptr;
  uint8_t* refinementContexts = nullptr;
};

// Decodes the instances into `region`, SBW x SBH and white as Jbig2ImageCreate made it
// (filled first when SBDEFPIXEL is 1): 0, or -1 when the data is broken (a symbol ID past
// SBNUMSYMS, a value out of range, Huffman data that runs short) or a refined bitmap
// cannot be had.
int32_t DecodeTextRegion(const TextRegionParams& p, Jbig2TextCoders* coders, DJBig2Image* region);

}  // namespace pdfcodecs

#endif
