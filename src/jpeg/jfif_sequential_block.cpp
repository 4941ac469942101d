// Sequential (baseline and extended) block decoding, T.81 F.2.2.
#include "jpeg/jfif_sequential_block.h"

#include <cstring>

#include "jpeg/jfif_bit_reader.h"
#include "jpeg/jfif_component.h"
#include "jpeg/jfif_default_tables.h"
#include "jpeg/jfif_fast_bits.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Decodes one block of coefficients along two paths. DecodeBlockFast tries the whole block on
// local bit state and commits only when it succeeds; otherwise JfifDecodeSequentialBlock walks
// through blockState, keeping its progress in the component so that it can stop for input and
// resume. Both paths carry the DC prediction from block to block and report through dcOnly whether
// AC coefficients were stored.
constexpr int32_t kLastCoefficient = 63;

// Turns a negative bit-reader result into a scan step. The block state is left alone, so after
// more input the same step runs again.
int32_t FillResult(int32_t r) {
  return r == kJfifBitsMarker ? kScanStepMcu : kNeedInput;
}

// A DC symbol is whatever byte the stream's table holds, so it is limited here before it is used
// as a bit count.
int32_t Category(int32_t s) {
  return s > kJfifMaxReceive ? kJfifMaxReceive : s;
}

// The whole block on local bit state: true when decoded (input and component updated), false
// when the resumable path must take it (nothing changed but the block's coefficients).
bool DecodeBlockFast(DJFIFComponent& c) {
  DJFIFInput& in = *c.input;
  if (!JfifFastPathOpen(in)) return false;
  JfifFastBits bits(in);
  JfifCoefficient* block = c.block;
  // Zero runs only advance k, so the skipped coefficients must be zero beforehand.
  std::memset(block, 0, kJfifBlockSize * sizeof(JfifCoefficient));
  int32_t symbol = 0, value = 0;
  if (!bits.Refill() || !JfifNextSymbol<false>(bits, *c.dc, &symbol, &value)) return false;
  const int32_t prediction =
      static_cast<int32_t>(static_cast<uint32_t>(c.dcPrediction) + static_cast<uint32_t>(value));
  block[0] = JfifStoredCoefficient(prediction);
  bool dcOnly = true;
  if (c.ac && c.ac->HasTable()) {
    const JfifHuffmanTable& ac = *c.ac;
    for (int32_t k = 1; k <= kLastCoefficient;) {
      if (!bits.Refill() || !JfifNextSymbol<true>(bits, ac, &symbol, &value)) return false;
      k += symbol >> 4;
      if (symbol == 0) break;
      // Must come before the zigzag lookup: k = 60 with symbol 0x52 gives 65, beyond the last
      // coefficient.
      if (k > kLastCoefficient) {
        bits.Undrop(symbol & 15);  // the resumable path stops before the extra bits
        break;
      }
      block[kJfifZigzagToNatural[k]] = JfifStoredCoefficient(value);
      dcOnly = false;
      k += 1;
    }
  }
  // From here nothing can fail. Each earlier return leaves the input and the prediction as they
  // were, so the resumable path can decode the block again from its first bit.
  bits.CommitTo(in);
  c.dcOnly = dcOnly;
  c.dcPrediction = prediction;
  return true;
}
}  // namespace

int32_t JfifDecodeSequentialBlock(DJFIFComponent& c) {
  DJFIFInput& in = *c.input;
  for (;;) {
    switch (c.blockState) {
      case kJfifBlockStart:
        if (DecodeBlockFast(c)) return kDone;
        std::memset(c.block, 0, kJfifBlockSize * sizeof(JfifCoefficient));
        c.dcOnly = true;
        c.k = 0;
        c.blockState = kJfifBlockDcSize;
        break;
      case kJfifBlockDcSize: {
        const int32_t s = JfifDecodeHuffman(in, *c.dc);
        // The state stays as it is, so the loop tries to decode a DC size again.
        if (s == kJfifBitsInvalidCode) break;
        if (s < 0) return FillResult(s);
        c.dcSize = Category(s);
        c.blockState = kJfifBlockDcBits;
        break;
      }
      case kJfifBlockDcBits: {
        const int32_t v = JfifReceive(in, c.dcSize);
        if (v < 0) return FillResult(v);
        // Damaged data may push the prediction anywhere; it wraps instead of overflowing.
        c.dcPrediction = static_cast<int32_t>(static_cast<uint32_t>(c.dcPrediction) +
                                              static_cast<uint32_t>(JfifExtend(v, c.dcSize)));
        c.block[0] = JfifStoredCoefficient(c.dcPrediction);
        c.k = 1;
        // Without an AC table the block consists of its DC value alone.
        c.blockState = c.ac && c.ac->HasTable() ? kJfifBlockAcRunSize : kJfifBlockComplete;
        break;
      }
      case kJfifBlockAcRunSize: {
        const int32_t rs = JfifDecodeHuffman(in, *c.ac);
        if (rs == kJfifBitsInvalidCode) break;
        if (rs < 0) return FillResult(rs);
        const int32_t r = rs >> 4;
        const int32_t s = rs & 15;
        // The run is added once, as soon as the symbol is read; a wait for the extra bits resumes
        // in the next state. With k = 1 and rs = 0x23, k becomes 3 and three bits follow.
        c.k += r;
        if (rs == 0 || c.k > kLastCoefficient) {
          c.blockState = kJfifBlockComplete;
        } else if (s == 0) {  // ZRL, and the symbols that behave alike
          // For 0xF0 the run of 15 plus this one skips 16 coefficients.
          c.k += 1;
          if (c.k > kLastCoefficient) c.blockState = kJfifBlockComplete;
        } else {
          c.acSize = s;
          c.blockState = kJfifBlockAcBits;
        }
        break;
      }
      case kJfifBlockAcBits: {
        const int32_t v = JfifReceive(in, c.acSize);
        if (v == kJfifBitsNeedInput) return kNeedInput;
        // Coefficients stored so far are kept and the block counts as decoded, unlike a marker met
        // in the other states, which returns kScanStepMcu.
        if (v < 0) {  // a marker ends the block where it stands
          c.blockState = kJfifBlockComplete;
          break;
        }
        c.block[kJfifZigzagToNatural[c.k]] = JfifStoredCoefficient(JfifExtend(v, c.acSize));
        c.dcOnly = false;
        c.k += 1;
        c.blockState = c.k > kLastCoefficient ? kJfifBlockComplete : kJfifBlockAcRunSize;
        break;
      }
      case kJfifBlockComplete:
        c.blockState = kJfifBlockStart;
        return kDone;
      default:
        c.blockState = kJfifBlockStart;
        return kErrArgument;
    }
  }
}

}  // namespace pdfcodecs
