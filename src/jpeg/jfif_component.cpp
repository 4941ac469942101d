// Frame components: their coefficient buffers and copies.
#include "jpeg/jfif_component.h"

#include <cstring>

#include "frame/owned.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Owns the three arrays of a component kept as coefficients: the coefficients, the masks of
// nonzero positions and the DC values. They are allocated, copied and freed together, so
// blockCount bounds an index into each of them, and a null coefficients pointer means that none is
// held.
DJFIFComponent::~DJFIFComponent() {
  FreeCoefficients();
}

void DJFIFComponent::FreeCoefficients() {
  MKfree(coefficients);
  MKfree(nonzero);
  MKfree(dcValues);
  coefficients = nullptr;
  nonzero = nullptr;
  dcValues = nullptr;
  blockCount = 0;
  blocksPerRow = 0;
}

int32_t DJFIFComponent::AllocateCoefficients(uint64_t blocks, uint32_t perRow) {
  FreeCoefficients();
  size_t bytes = 0;
  // The 32-bit limit is tested first because blockCount is a uint32_t. The checked product also
  // covers the two allocations below it: a block takes 128 bytes here, against 8 for its mask and
  // 2 for its DC value.
  if (blocks > UINT32_MAX ||
      !CheckedSize(static_cast<size_t>(blocks), kJfifBlockSize * sizeof(JfifCoefficient), &bytes))
    return kErrNoMemory;
  coefficients = static_cast<JfifCoefficient*>(MKallocI(bytes, kMKDefaultPool));
  nonzero = static_cast<uint64_t*>(
      MKallocI(static_cast<size_t>(blocks) * sizeof(uint64_t), kMKDefaultPool));
  dcValues = static_cast<JfifCoefficient*>(
      MKallocI(static_cast<size_t>(blocks) * sizeof(JfifCoefficient), kMKDefaultPool));
  // All three or none: one failed allocation gives back the others and leaves both counts at 0.
  if (!coefficients || !nonzero || !dcValues) {
    FreeCoefficients();
    return kErrNoMemory;
  }
  std::memset(coefficients, 0, bytes);
  std::memset(nonzero, 0, static_cast<size_t>(blocks) * sizeof(uint64_t));
  std::memset(dcValues, 0, static_cast<size_t>(blocks) * sizeof(JfifCoefficient));
  blockCount = static_cast<uint32_t>(blocks);
  blocksPerRow = perRow;
  return kDone;
}

bool DJFIFComponent::CopyFrom(const DJFIFComponent& other) {
  FreeCoefficients();
  if (other.coefficients) {
    if (AllocateCoefficients(other.blockCount, other.blocksPerRow) != kDone) return false;
    std::memcpy(coefficients, other.coefficients,
                size_t{other.blockCount} * kJfifBlockSize * sizeof(JfifCoefficient));
    std::memcpy(nonzero, other.nonzero, size_t{other.blockCount} * sizeof(uint64_t));
    std::memcpy(dcValues, other.dcValues, size_t{other.blockCount} * sizeof(JfifCoefficient));
  }
  identifier = other.identifier;
  quantSelector = other.quantSelector;
  H = other.H;
  V = other.V;
  dc = other.dc;
  ac = other.ac;
  dcSlot = other.dcSlot;
  acSlot = other.acSlot;
  blockState = other.blockState;
  dcPrediction = other.dcPrediction;
  dcSize = other.dcSize;
  k = other.k;
  block = other.block;
  acSize = other.acSize;
  dcOnly = other.dcOnly;
  // Still the other decoder's input; DJFIFDecoderState::CopyFrom points it at its own once the
  // frame is copied.
  input = other.input;
  std::memcpy(multipliers, other.multipliers, sizeof multipliers);
  progressiveDcPrediction = other.progressiveDcPrediction;
  return true;
}

}  // namespace pdfcodecs
