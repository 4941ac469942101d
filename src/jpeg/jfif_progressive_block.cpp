// Progressive block decoding, T.81 G.1.2: DC first and refinement passes, AC first passes
// with end-of-band runs, AC refinement passes with their correction bits.
#include "jpeg/jfif_progressive_block.h"

#include "jpeg/jfif_bit_reader.h"
#include "jpeg/jfif_component.h"
#include "jpeg/jfif_default_tables.h"
#include "jpeg/jfif_fast_bits.h"
#include "jpeg/jfif_scan.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

enum Step : int32_t {
  kStart = 0,
  kDcSize,
  kDcBits,
  kDcRefineBit,
  kAcRunSize,
  kAcBits,
  kAcEobBits,
  kRefineRunSize,
  kRefineSign,
  kRefineEobBits,
  kRefineSkip,
  kBandCorrect,
};

constexpr int32_t kLast = 63;

int32_t FillResult(int32_t r) {
  return r == kJfifBitsMarker ? kScanStepMcu : kNeedInput;
}

// v << shift without the undefined behaviour of shifting a negative value.
int32_t Shifted(int32_t v, uint32_t shift) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) << shift);
}

int32_t Natural(int32_t k) {
  return kJfifZigzagToNatural[k > kLast ? kLast : k];
}

// A first-pass or new refinement value at zig-zag position k (past the end: the last one),
// stored with the block's nonzero bit.
void Place(JfifCoefficient* block, uint64_t& nonzero, int32_t k, int32_t value) {
  const int32_t z = k > kLast ? kLast : k;
  const JfifCoefficient stored = JfifStoredCoefficient(value);
  block[kJfifZigzagToNatural[z]] = stored;
  const uint64_t bit = uint64_t{1} << z;
  nonzero = stored != 0 ? nonzero | bit : nonzero & ~bit;
}

// The next run/size symbol of the band: kDone with `rs` set; kBandOver when the band is
// complete; kJfifBitsInvalidCode (decode again); or a fill result.
constexpr int32_t kBandOver = 1;
int32_t NextRunSize(DJFIFScan& scan, const DJFIFComponent& c, int32_t se, int32_t* rs) {
  if (scan.k > se) {
    scan.blockStep = kStart;
    return kBandOver;
  }
  *rs = JfifDecodeHuffman(*c.input, *c.ac);
  return *rs < 0 ? *rs : kDone;
}

// A correction bit for a coefficient already nonzero: its magnitude grows by p1. It stays
// nonzero (its bit p1 is set after), so the block's nonzero bits hold.
void Correct(JfifCoefficient& coefficient, int32_t bit, int32_t p1) {
  const int32_t value = coefficient;
  if (bit && (value & p1) == 0)
    coefficient = JfifStoredCoefficient(value >= 0 ? value + p1 : value - p1);
}

// The DC refinement bit.
void SetBit(JfifCoefficient& coefficient, int32_t p1) {
  coefficient = JfifStoredCoefficient(coefficient | p1);
}

// The fast paths of the four kinds of pass: the whole block (or the band's run of it) on
// local bit state, scan and component updated only when it is complete. They give up as
// the resumable path would not: where the data would reach a marker or the buffer end, or
// a code is not in the table. Coefficients written before giving up are the ones the
// resumable path writes again from the same bits, except new refinement values, which are
// taken back (corrections are idempotent: a corrected coefficient has its bit p1 set).
bool DcFirstFast(JfifFastBits& bits, DJFIFScan& scan, DJFIFComponent& c, JfifCoefficient& dc) {
  int32_t symbol = 0, value = 0;
  if (!bits.Refill() || !JfifNextSymbol<false>(bits, *c.dc, &symbol, &value)) return false;
  c.progressiveDcPrediction = static_cast<int32_t>(
      static_cast<uint32_t>(c.progressiveDcPrediction) + static_cast<uint32_t>(value));
  dc = JfifStoredCoefficient(Shifted(c.progressiveDcPrediction, scan.Al));
  return true;
}

bool AcFirstFast(JfifFastBits& bits, DJFIFScan& scan, const DJFIFComponent& c,
                 JfifCoefficient* block, uint64_t& nonzero, int32_t se) {
  const JfifHuffmanTable& ac = *c.ac;
  for (int32_t k = scan.Ss; k <= se;) {
    int32_t rs = 0, value = 0;
    if (!bits.Refill() || !JfifNextSymbol<true>(bits, ac, &rs, &value)) return false;
    const int32_t r = rs >> 4;
    if (rs & 15) {
      k = k + r > kLast ? kLast : k + r;
      Place(block, nonzero, k, Shifted(value, scan.Al));
      ++k;
    } else if (r == 15) {
      k += 16;
    } else {
      // An end-of-band run from this block on (r bits fit: the refill left more than 16).
      scan.endOfBandRun = (uint32_t{1} << r) + static_cast<uint32_t>(bits.Take(r)) - 1;
      return true;
    }
  }
  return true;
}

// Correction bits for the nonzero coefficients at the zig-zag positions of `which`, in
// order: only those are read.
bool CorrectFast(JfifFastBits& bits, JfifCoefficient* block, uint64_t which, int32_t p1) {
  for (; which != 0; which &= which - 1) {
    if (!bits.Refill()) return false;
    Correct(block[kJfifZigzagToNatural[__builtin_ctzll(which)]], bits.Take(1), p1);
  }
  return true;
}

// From zig-zag position k past r zero coefficients of the band, to the place of the next one
// (or the band's end, se + 1): the correction bits of the nonzero coefficients met on the
// way are read, each of them moving the place on by one. False when the bits run short.
bool SkipZeros(JfifFastBits& bits, JfifCoefficient* block, uint64_t nonzero, int32_t k, int32_t r,
               int32_t se, int32_t p1, int32_t* place) {
  int32_t at = k + r;
  for (; nonzero != 0; nonzero &= nonzero - 1) {
    const int32_t z = __builtin_ctzll(nonzero);
    if (z > at) break;
    if (!bits.Refill()) return false;
    Correct(block[kJfifZigzagToNatural[z]], bits.Take(1), p1);
    ++at;
  }
  *place = at > se ? se + 1 : at;
  return true;
}

bool AcRefineFast(JfifFastBits& bits, DJFIFScan& scan, const DJFIFComponent& c,
                  JfifCoefficient* block, uint64_t& nonzero, int32_t se, int32_t p1) {
  // New values, taken back on giving up: in the band they land on zero coefficients (one
  // past the band ends the block, so it is never taken back). The nonzero bits are only
  // kept when the block is done.
  uint8_t placed[kLast + 1];
  int32_t placedCount = 0;
  const auto giveUp = [&] {
    for (int32_t i = 0; i < placedCount; ++i) block[placed[i]] = 0;
    return false;
  };
  uint64_t mask = nonzero;
  const uint64_t band = JfifZigzagSpan(scan.Ss, se + 1);
  uint32_t endOfBandRun = scan.endOfBandRun;
  int32_t k = scan.Ss;
  if (endOfBandRun == 0) {
    while (k <= se) {
      if (!bits.Refill()) return giveUp();
      const JfifHuffmanCode code = c.ac->Decode(bits.Peek16());
      if (code.value < 0) return giveUp();
      bits.Drop(code.length);
      const int32_t r = code.value >> 4;
      int32_t newValue = 0;
      if (code.value & 15) {
        newValue = bits.Take(1) ? p1 : -p1;
      } else if (r != 15) {
        endOfBandRun = (uint32_t{1} << r) + static_cast<uint32_t>(bits.Take(r));
        break;
      }
      // Past r zero coefficients, correcting the nonzero ones met, to the new value's place.
      int32_t at = 0;
      if (!SkipZeros(bits, block, mask & band & JfifZigzagFrom(k), k, r, se, p1, &at))
        return giveUp();
      if (newValue) {
        placed[placedCount++] = static_cast<uint8_t>(Natural(at));
        Place(block, mask, at, newValue);
      }
      k = at + 1;
    }
    if (endOfBandRun == 0) {
      scan.endOfBandRun = 0;
      nonzero = mask;
      return true;
    }
  }
  if (!CorrectFast(bits, block, mask & band & JfifZigzagFrom(k), p1)) return giveUp();
  scan.endOfBandRun = endOfBandRun - 1;
  nonzero = mask;
  return true;
}

// The block by the fast path of its pass: true when done, false for the resumable path.
bool DecodeFast(DJFIFScan& scan, DJFIFComponent& c, JfifCoefficient* block, JfifCoefficient& dc,
                uint64_t& nonzero, int32_t se, int32_t p1) {
  DJFIFInput& in = *c.input;
  if (!JfifFastPathOpen(in)) return false;
  JfifFastBits bits(in);
  bool done;
  if (scan.Ss == 0) {
    if (scan.Ah == 0) {
      done = DcFirstFast(bits, scan, c, dc);
    } else {
      done = bits.Refill();
      if (done && bits.Take(1)) SetBit(dc, p1);
    }
  } else if (scan.Ah == 0) {
    if (scan.endOfBandRun > 0) return false;  // the resumable path counts it down at once
    done = AcFirstFast(bits, scan, c, block, nonzero, se);
  } else {
    done = AcRefineFast(bits, scan, c, block, nonzero, se, p1);
  }
  if (done) bits.CommitTo(in);
  return done;
}

}  // namespace

int32_t JfifDecodeProgressiveBlock(DJFIFScan& scan, DJFIFComponent& c,
                                   const JfifProgressiveBlock& b) {
  DJFIFInput& in = *c.input;
  JfifCoefficient* block = b.coefficients;
  JfifCoefficient& dc = *b.dc;
  uint64_t& nonzero = *b.nonzero;
  const int32_t p1 = Shifted(1, scan.Al);
  const int32_t se = scan.Se > kLast ? kLast : scan.Se;
  for (;;) {
    switch (scan.blockStep) {
      case kStart:
        if (DecodeFast(scan, c, block, dc, nonzero, se, p1)) return kDone;
        scan.k = scan.Ss;
        if (scan.Ss == 0) {
          scan.blockStep = scan.Ah == 0 ? kDcSize : kDcRefineBit;
        } else if (scan.Ah == 0) {
          if (scan.endOfBandRun > 0) {
            --scan.endOfBandRun;
            return kDone;
          }
          scan.blockStep = kAcRunSize;
        } else {
          scan.blockStep = scan.endOfBandRun > 0 ? kBandCorrect : kRefineRunSize;
        }
        break;

      case kDcSize: {
        const int32_t s = JfifDecodeHuffman(in, *c.dc);
        if (s == kJfifBitsInvalidCode) break;
        if (s < 0) return FillResult(s);
        c.dcSize = s > kJfifMaxReceive ? kJfifMaxReceive : s;
        scan.blockStep = kDcBits;
        break;
      }
      case kDcBits: {
        const int32_t v = JfifReceive(in, c.dcSize);
        if (v < 0) return FillResult(v);
        c.progressiveDcPrediction =
            static_cast<int32_t>(static_cast<uint32_t>(c.progressiveDcPrediction) +
                                 static_cast<uint32_t>(JfifExtend(v, c.dcSize)));
        dc = JfifStoredCoefficient(Shifted(c.progressiveDcPrediction, scan.Al));
        scan.blockStep = kStart;
        return kDone;
      }
      case kDcRefineBit: {
        const int32_t b = JfifReceive(in, 1);
        if (b < 0) return FillResult(b);
        if (b) SetBit(dc, p1);
        scan.blockStep = kStart;
        return kDone;
      }

      case kAcRunSize: {
        int32_t rs = 0;
        const int32_t got = NextRunSize(scan, c, se, &rs);
        if (got == kBandOver) return kDone;
        if (got == kJfifBitsInvalidCode) break;
        if (got < 0) return FillResult(got);
        const int32_t r = rs >> 4;
        const int32_t s = rs & 15;
        if (s) {
          scan.k = scan.k + r > kLast ? kLast : scan.k + r;
          scan.r = s;
          scan.blockStep = kAcBits;
        } else if (r == 15) {
          scan.k += 16;
        } else {
          scan.endOfBandRun = uint32_t{1} << r;
          scan.r = r;
          scan.blockStep = kAcEobBits;
        }
        break;
      }
      case kAcBits: {
        const int32_t v = JfifReceive(in, scan.r);
        if (v < 0) return FillResult(v);
        Place(block, nonzero, scan.k, Shifted(JfifExtend(v, scan.r), scan.Al));
        ++scan.k;
        scan.blockStep = kAcRunSize;
        break;
      }
      case kAcEobBits: {
        const int32_t v = JfifReceive(in, scan.r);
        if (v < 0) return FillResult(v);
        // This block is the first of the run.
        scan.endOfBandRun += static_cast<uint32_t>(v) - 1;
        scan.blockStep = kStart;
        return kDone;
      }

      case kRefineRunSize: {
        int32_t rs = 0;
        const int32_t got = NextRunSize(scan, c, se, &rs);
        if (got == kBandOver) return kDone;
        if (got == kJfifBitsInvalidCode) break;
        if (got < 0) return FillResult(got);
        scan.r = rs >> 4;
        const int32_t s = rs & 15;
        scan.newValue = 0;
        if (s) {
          scan.blockStep = kRefineSign;
        } else if (scan.r == 15) {
          scan.blockStep = kRefineSkip;
        } else {
          scan.endOfBandRun = uint32_t{1} << scan.r;
          scan.blockStep = kRefineEobBits;
        }
        break;
      }
      case kRefineSign: {
        const int32_t b = JfifReceive(in, 1);
        if (b < 0) return FillResult(b);
        scan.newValue = b ? p1 : -p1;
        scan.blockStep = kRefineSkip;
        break;
      }
      case kRefineEobBits: {
        const int32_t v = JfifReceive(in, scan.r);
        if (v < 0) return FillResult(v);
        scan.endOfBandRun += static_cast<uint32_t>(v);
        scan.blockStep = kBandCorrect;
        break;
      }
      case kRefineSkip: {
        // Past r zero coefficients (correcting the nonzero ones met) to the new value's place.
        while (scan.k <= se) {
          JfifCoefficient& coefficient = block[Natural(scan.k)];
          if (coefficient != 0) {
            const int32_t b = JfifReceive(in, 1);
            if (b < 0) return FillResult(b);
            Correct(coefficient, b, p1);
          } else if (--scan.r < 0) {
            break;
          }
          ++scan.k;
        }
        if (scan.newValue) Place(block, nonzero, scan.k, scan.newValue);
        ++scan.k;
        scan.blockStep = kRefineRunSize;
        break;
      }
      case kBandCorrect: {
        for (; scan.k <= se; ++scan.k) {
          JfifCoefficient& coefficient = block[Natural(scan.k)];
          if (coefficient == 0) continue;
          const int32_t b = JfifReceive(in, 1);
          if (b < 0) return FillResult(b);
          Correct(coefficient, b, p1);
        }
        --scan.endOfBandRun;
        scan.blockStep = kStart;
        return kDone;
      }
      default:
        scan.blockStep = kStart;
        return kErrArgument;
    }
  }
}

}  // namespace pdfcodecs
