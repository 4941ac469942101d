// One frame component of the JFIF decoder: sampling, tables in use, the sequential block
// decoder's resumable state, the dequantising multipliers and, for progressive frames, the
// coefficients of the whole component.
#ifndef PDFC_JPEG_JFIF_COMPONENT_H
#define PDFC_JPEG_JFIF_COMPONENT_H

#include <cstdint>

#include "jpeg/jfif_coefficient.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

class DJFIFInput;
class JfifHuffmanTable;

constexpr uint16_t kJfifMaxSampling = 4;
constexpr uint32_t kJfifBlockSize = 64;

// Steps of the sequential block decoder.
enum JfifBlockState : int32_t {
  kJfifBlockStart = 0,
  kJfifBlockDcSize = 1,
  kJfifBlockDcBits = 2,
  kJfifBlockAcRunSize = 3,
  kJfifBlockAcBits = 4,
  kJfifBlockComplete = 5,
};

class DJFIFComponent : public MKAllocated {
 public:
  DJFIFComponent() = default;
  DJFIFComponent(const DJFIFComponent&) = delete;
  DJFIFComponent& operator=(const DJFIFComponent&) = delete;
  ~DJFIFComponent();

  // A copy of `other` with its own coefficient buffer; `dc`, `ac` and `block` are remapped by
  // the caller. False when memory runs out.
  bool CopyFrom(const DJFIFComponent& other);
  // A zeroed buffer of `blocks` blocks, `perRow` to a row, replacing one held before.
  // kDone, or kErrNoMemory (sizes computed in 64 bits).
  int32_t AllocateCoefficients(uint64_t blocks, uint32_t perRow);
  void FreeCoefficients();
  JfifCoefficient* CoefficientBlock(uint32_t index) {
    return coefficients + uint64_t{index} * kJfifBlockSize;
  }

  uint8_t identifier = 0;     // Ci
  uint8_t quantSelector = 0;  // Tqi
  uint16_t H = 1;
  uint16_t V = 1;

  // Decoding tables of the current scan, owned by the frame's slots; null = no table.
  const JfifHuffmanTable* dc = nullptr;
  const JfifHuffmanTable* ac = nullptr;
  uint8_t dcSlot = 0;
  uint8_t acSlot = 0;

  int32_t blockState = kJfifBlockStart;
  int32_t dcPrediction = 0;
  int32_t dcSize = 0;
  int32_t k = 0;
  // The block being decoded, in natural order: the component's scratch block, or the
  // frame's shared spare block when it has none (its samples are not written).
  JfifCoefficient* block = nullptr;
  int32_t acSize = 0;
  // The block decoded has no AC coefficient.
  bool dcOnly = false;
  DJFIFInput* input = nullptr;

  // Dequantisation factors with 16 fractional bits, natural order.
  int32_t multipliers[kJfifBlockSize] = {};

  // Progressive frames: block count x 64 coefficients, zero when allocated.
  JfifCoefficient* coefficients = nullptr;
  // Progressive frames, per block: its DC value (its first coefficient stands unused), and
  // bit k set where its coefficient at zig-zag position k (1 to 63) is nonzero (refinement
  // passes find those without reading the others).
  JfifCoefficient* dcValues = nullptr;
  uint64_t* nonzero = nullptr;
  uint32_t blockCount = 0;
  uint32_t blocksPerRow = 0;
  int32_t progressiveDcPrediction = 0;
};

}  // namespace pdfcodecs

#endif
