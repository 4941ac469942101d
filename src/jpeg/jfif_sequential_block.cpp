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

// The fast block path: the bit buffer in a local, refilled straight from the caller's buffer,
// no step kept. Any case it does not take (a marker or the buffer end in reach, a code that
// is not in the table, a category above 16) leaves the input as it was, and the resumable
// path decodes the block instead, so both give the same coefficients and consume the same bits.
class FastBits {
 public:
  explicit FastBits(const DJFIFInput& in)
      : bits_(in.bitBuffer),
        count_(in.bitCount),
        start_(in.buffer + in.bufferNext),
        next_(start_),
        end_(in.buffer + in.bufferLength) {}

  // At least 33 bits held (a code and its extra bits): false when that needs bytes near the
  // buffer end or past a marker.
  bool Refill() {
    if (count_ > 32) return true;
    if (end_ - next_ >= 8) {
      uint64_t word;
      std::memcpy(&word, next_, sizeof word);
      word = __builtin_bswap64(word);
      // No 0xFF among the eight bytes: take as many whole ones as fit.
      if ((((~word) - 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0) {
        const int32_t n = (64 - count_) >> 3 > 7 ? 7 : (64 - count_) >> 3;
        bits_ = (bits_ << (8 * n)) | (word >> (64 - 8 * n));
        count_ += 8 * n;
        next_ += n;
        return true;
      }
    }
    while (count_ <= 32) {
      if (end_ - next_ < 2) return false;
      const uint8_t b = next_[0];
      if (b == 0xFF) {
        if (next_[1] != 0) return false;
        next_ += 2;
      } else {
        next_ += 1;
      }
      bits_ = (bits_ << 8) | b;
      count_ += 8;
    }
    return true;
  }
  uint32_t Peek16() const { return static_cast<uint32_t>(bits_ >> (count_ - 16)) & 0xFFFF; }
  uint32_t PeekCombined() const {
    return static_cast<uint32_t>(bits_ >> (count_ - kJfifHuffCombinedBits)) &
           ((1u << kJfifHuffCombinedBits) - 1);
  }
  void Drop(int32_t n) { count_ -= n; }
  void Undrop(int32_t n) { count_ += n; }
  int32_t Take(int32_t n) {
    count_ -= n;
    return static_cast<int32_t>((bits_ >> count_) & ((uint64_t{1} << n) - 1));
  }
  void CommitTo(DJFIFInput& in) const {
    const uint32_t used = static_cast<uint32_t>(next_ - start_);
    in.bitBuffer = bits_;
    in.bitCount = count_;
    in.bufferNext += used;
    in.position += used;
  }

 private:
  uint64_t bits_;
  int32_t count_;
  const uint8_t* start_;
  const uint8_t* next_;
  const uint8_t* end_;
};

// One DC difference or AC run/size with its value: the combined look-up where the code and
// its extra bits fit it, else Decode and the extra bits apart. `Ac` picks the reading of the
// symbol. False for a code that is not in the table or a DC category above 16.
template <bool kAc>
inline bool NextSymbol(FastBits& bits, const JfifHuffmanTable& table, int32_t* symbol,
                       int32_t* value) {
  const uint32_t window = bits.PeekCombined();
  const uint32_t e = kAc ? table.CombinedAc(window) : table.CombinedDc(window);
  if (e & kJfifCombinedWithValue) {
    bits.Drop(static_cast<int32_t>(e & kJfifCombinedLengthMask));
    *symbol = static_cast<int32_t>(e >> 8 & 0xFF);
    *value = static_cast<int32_t>(e) >> 16;
    return true;
  }
  const JfifHuffmanCode code = table.Decode(bits.Peek16());
  const int32_t extra = kAc ? code.value & 15 : code.value;
  if (code.value < 0 || extra > kJfifMaxReceive) return false;
  bits.Drop(code.length);
  *symbol = code.value;
  *value = JfifExtend(bits.Take(extra), extra);
  return true;
}

// The whole block on local bit state: true when decoded (input and component updated), false
// when the resumable path must take it (nothing changed but the block's coefficients).
bool DecodeBlockFast(DJFIFComponent& c) {
  DJFIFInput& in = *c.input;
  if (in.markerState != kJfifNoMarker || in.carryNext != in.carryFill) return false;
  FastBits bits(in);
  int32_t* block = c.block;
  std::memset(block, 0, kJfifBlockSize * sizeof(int32_t));
  int32_t symbol = 0, value = 0;
  if (!bits.Refill() || !NextSymbol<false>(bits, *c.dc, &symbol, &value)) return false;
  const int32_t prediction =
      static_cast<int32_t>(static_cast<uint32_t>(c.dcPrediction) + static_cast<uint32_t>(value));
  block[0] = prediction;
  if (c.ac && c.ac->HasTable()) {
    const JfifHuffmanTable& ac = *c.ac;
    for (int32_t k = 1; k <= kLastCoefficient;) {
      if (!bits.Refill() || !NextSymbol<true>(bits, ac, &symbol, &value)) return false;
      k += symbol >> 4;
      if (symbol == 0) break;
      if (k > kLastCoefficient) {
        bits.Undrop(symbol & 15);  // the resumable path stops before the extra bits
        break;
      }
      block[kJfifZigzagToNatural[k]] = value;
      k += 1;
    }
  }
  bits.CommitTo(in);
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
