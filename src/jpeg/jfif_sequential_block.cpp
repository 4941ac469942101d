// Sequential (baseline and extended) block decoding, T.81 F.2.2.
#include "jpeg/jfif_sequential_block.h"

#include <cstring>

#include "jpeg/jfif_bit_reader.h"
#include "jpeg/jfif_component.h"
#include "jpeg/jfif_default_tables.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
constexpr int32_t kLastCoefficient = 63;

int32_t FillResult(int32_t r) {
  return r == kJfifBitsMarker ? kScanStepMcu : kNeedInput;
}

int32_t Category(int32_t s) {
  return s > kJfifMaxReceive ? kJfifMaxReceive : s;
}
}  // namespace

int32_t JfifDecodeSequentialBlock(DJFIFComponent& c) {
  DJFIFInput& in = *c.input;
  for (;;) {
    switch (c.blockState) {
      case kJfifBlockStart:
        std::memset(c.block, 0, kJfifBlockSize * sizeof(int32_t));
        c.k = 0;
        c.blockState = kJfifBlockDcSize;
        break;
      case kJfifBlockDcSize: {
        const int32_t s = JfifDecodeHuffman(in, *c.dc);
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
        c.block[0] = c.dcPrediction;
        c.k = 1;
        c.blockState = c.ac && c.ac->HasTable() ? kJfifBlockAcRunSize : kJfifBlockComplete;
        break;
      }
      case kJfifBlockAcRunSize: {
        const int32_t rs = JfifDecodeHuffman(in, *c.ac);
        if (rs == kJfifBitsInvalidCode) break;
        if (rs < 0) return FillResult(rs);
        const int32_t r = rs >> 4;
        const int32_t s = rs & 15;
        c.k += r;
        if (rs == 0 || c.k > kLastCoefficient) {
          c.blockState = kJfifBlockComplete;
        } else if (s == 0) {  // ZRL, and the symbols that behave alike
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
        if (v < 0) {  // a marker ends the block where it stands
          c.blockState = kJfifBlockComplete;
          break;
        }
        c.block[kJfifZigzagToNatural[c.k]] = JfifExtend(v, c.acSize);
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
