#include <cstring>

#include "pdfcodecs/filters.h"

namespace pdfcodecs {
namespace {

// The byte predictors of PNG filter method 0; a is left, b above, c above-left.
struct SubPredictor {
  static uint8_t Predict(uint8_t a, uint8_t, uint8_t) { return a; }
};
struct UpPredictor {
  static uint8_t Predict(uint8_t, uint8_t b, uint8_t) { return b; }
};
struct AveragePredictor {
  // Summed in int: 255 and 255 average to 255.
  static uint8_t Predict(uint8_t a, uint8_t b, uint8_t) {
    return static_cast<uint8_t>((a + b) / 2);
  }
};
struct PaethPredictor {
  static uint8_t Predict(uint8_t a, uint8_t b, uint8_t c) {
    const int32_t pa = b > c ? b - c : c - b;
    const int32_t pb = a > c ? a - c : c - a;
    const int32_t ac = a + b - 2 * c;
    const int32_t pc = ac < 0 ? -ac : ac;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
  }
};

// The distance to the left byte; rows of fewer than 8 bits per pixel use 1.
uint32_t BytesPerPixel(uint8_t bitsPerPixel) {
  return bitsPerPixel <= 8 ? 1 : (bitsPerPixel + 7u) / 8u;
}

// Left of the first pixel a and c are 0, so only b takes part there.
template <class P>
void Reconstruct(uint32_t rowBytes, uint32_t bpp, uint8_t* row, const uint8_t* prior) {
  const uint32_t head = rowBytes < bpp ? rowBytes : bpp;
  for (uint32_t i = 0; i < head; ++i)
    row[i] = static_cast<uint8_t>(row[i] + P::Predict(0, prior[i], 0));
  for (uint32_t i = head; i < rowBytes; ++i)
    row[i] = static_cast<uint8_t>(row[i] + P::Predict(row[i - bpp], prior[i], prior[i - bpp]));
}

// The cost of a filtered byte: its magnitude read as a signed byte.
inline uint32_t ByteCost(uint8_t v) {
  return v < 128 ? v : 256u - v;
}

constexpr uint32_t kNoSum = 0x7FFFFFFF;

// Filters raw[0..rowBytes) into out[0..rowBytes); when `summing`, adds up the cost and stops
// as soon as the sum exceeds `limit` (from `testFrom` on); returns the sum so far.
template <class P>
uint32_t Filter(uint32_t rowBytes, uint32_t bpp, const uint8_t* raw, const uint8_t* prior,
                uint8_t* out, bool summing, uint32_t limit, uint32_t testFrom) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < rowBytes; ++i) {
    const bool left = i >= bpp;
    const uint8_t pred = P::Predict(left ? raw[i - bpp] : 0, prior[i], left ? prior[i - bpp] : 0);
    out[i] = static_cast<uint8_t>(raw[i] - pred);
    if (!summing) continue;
    sum += ByteCost(out[i]);
    if (i >= testFrom && sum > limit) break;
  }
  return sum;
}

using FilterFn = uint32_t (*)(uint32_t, uint32_t, const uint8_t*, const uint8_t*, uint8_t*, bool,
                              uint32_t, uint32_t);

struct FilterEntry {
  uint8_t maskBit;
  FilterFn filter;
  // Up may be abandoned after any byte, the others only from the first full pixel on.
  bool testEveryByte;
};

// In tie order: an earlier filter keeps a tie.
constexpr FilterEntry kFilters[] = {
    {kPngMaskSub, &Filter<SubPredictor>, false},
    {kPngMaskUp, &Filter<UpPredictor>, true},
    {kPngMaskAverage, &Filter<AveragePredictor>, false},
    {kPngMaskPaeth, &Filter<PaethPredictor>, false},
};

}  // namespace

void UnPredict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row, uint8_t* prior,
                       uint8_t type) {
  const uint32_t bpp = BytesPerPixel(bitsPerPixel);
  switch (type) {
    case kPngSub:
      Reconstruct<SubPredictor>(rowBytes, bpp, row, prior);
      break;
    case kPngUp:
      Reconstruct<UpPredictor>(rowBytes, bpp, row, prior);
      break;
    case kPngAverage:
      Reconstruct<AveragePredictor>(rowBytes, bpp, row, prior);
      break;
    case kPngPaeth:
      Reconstruct<PaethPredictor>(rowBytes, bpp, row, prior);
      break;
    default:  // None, and types PNG does not define
      break;
  }
}

void Predict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row, uint8_t** rows,
                     uint8_t filters) {
  const uint32_t bpp = BytesPerPixel(bitsPerPixel);
  const uint8_t* raw = row + 1;
  const uint8_t* prior = rows[0] + 1;
  row[0] = kPngNone;

  const uint8_t* best = row;
  uint32_t bestSum = kNoSum;
  if ((filters & kPngMaskNone) && filters != kPngMaskNone) {
    bestSum = 0;
    for (uint32_t i = 0; i < rowBytes; ++i) bestSum += ByteCost(raw[i]);
  }

  for (size_t k = 0; k < sizeof kFilters / sizeof kFilters[0]; ++k) {
    const FilterEntry& f = kFilters[k];
    if (!(filters & f.maskBit)) continue;
    uint8_t* work = rows[k + 1];
    if (filters == f.maskBit) {
      f.filter(rowBytes, bpp, raw, prior, work + 1, false, 0, 0);
      best = work;
      continue;
    }
    const uint32_t sum =
        f.filter(rowBytes, bpp, raw, prior, work + 1, true, bestSum, f.testEveryByte ? 0 : bpp);
    if (sum < bestSum) {
      bestSum = sum;
      best = work;
    }
  }

  std::memcpy(rows[0], row, static_cast<size_t>(rowBytes) + 1);
  if (best != row) std::memcpy(row, best, static_cast<size_t>(rowBytes) + 1);
}

}  // namespace pdfcodecs
