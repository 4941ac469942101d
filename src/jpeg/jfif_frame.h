// The decoding core of the JFIF decoder: the frame's components, the table slots that DQT
// and DHT records fill, the working rectangle and the scan controller. Records are applied
// here in decode mode; the scan decoder runs here.
#ifndef PDFC_JPEG_JFIF_FRAME_H
#define PDFC_JPEG_JFIF_FRAME_H

#include <cstdint>

#include "jpeg/block_data.h"
#include "jpeg/jfif_array.h"
#include "jpeg/jfif_component.h"
#include "jpeg/jfif_huffman_table.h"
#include "jpeg/jfif_progressive_block.h"
#include "jpeg/jfif_scan.h"

namespace pdfcodecs {

class DJFIFInput;
class DJFIFSegment;
class DJFIFFrameHeader;
class DJFIFHuffmanSegment;
class DJFIFQuantSegment;
class DJFIFScanHeader;
struct JfifQuantTableData;

constexpr uint32_t kJfifTableSlots = 16;

inline uint32_t JfifCeilDiv(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>((uint64_t{a} + b - 1) / b);
}
// Coefficient buffers of a frame take at most this many bytes together; a larger frame
// fails as an allocation would.
constexpr uint64_t kJfifMaxCoefficientBytes = uint64_t{1} << 30;

class DJFIFFrame {
 public:
  DJFIFFrame() = default;
  DJFIFFrame(const DJFIFFrame&) = delete;
  DJFIFFrame& operator=(const DJFIFFrame&) = delete;
  ~DJFIFFrame();

  // Back to no frame: components and their buffers deleted, slots emptied, restart
  // interval 0, working rectangle cleared.
  void Reset();
  // A deep copy of `other`, whose quantisation slots point into `otherSegments`; the copy's
  // point into the same places of `segments`, the records copied from them. False when
  // memory runs out.
  bool CopyFrom(const DJFIFFrame& other, const JfifArray<DJFIFSegment*>& otherSegments,
                const JfifArray<DJFIFSegment*>& segments);

  // Applies a parsed record (decode mode): kDone, kErrNoMemory, or kErrJpegUnsupported for a
  // frame this decoder cannot lay out.
  int32_t Apply(const DJFIFSegment& record);
  // Binds every component to the input and resets the restart state.
  void StartScan(DJFIFInput& input);
  // Both DC predictions of every component, the MCU count since the last restart and the
  // end-of-band run become 0.
  void ResetRestart();
  // kDone (scan complete), kNeedInput, kScanStepMcu (a marker met), kScanStepRestart (a
  // restart marker is due), kNeedOutput, kErrJpegUnsupported (no scan header) or
  // kErrArgument (no frame).
  int32_t DecodeScan();
  // The frame keeps its coefficients until the end of the image (progressive frames and
  // sequential frames whose scans do not interleave all components).
  bool Buffered() const { return progressive || buffered; }
  // The output pass of a buffered frame: kDone, kNeedOutput or a failure.
  int32_t FinishBuffered();

  uint32_t componentCount() const { return components.size(); }
  bool hasFrame() const { return !components.empty(); }

  JfifArray<DJFIFComponent*> components;
  uint16_t Hmax = 1;
  uint16_t Vmax = 1;
  uint8_t precision = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool progressive = false;
  // A sequential frame whose scans do not each hold all components: decoded into
  // coefficient buffers and written at the end of the image.
  bool buffered = false;
  // Component identifiers were renumbered or sampling factors clamped.
  bool idsChanged = false;

  // The output area the current scan writes to: a copy of the decoder's output rectangle
  // taken at each scan start, and in the linear form the chunk being filled.
  DBlockData working;
  bool linear = false;

  DJFIFScan scan;

  // Quantisation tables installed by DQT records; they live in the decoder's segment list
  // and are not owned. A slot that was empty at a scan header gets a default table, held in
  // natural order.
  const JfifQuantTableData* quantSlots[kJfifTableSlots] = {};
  const uint8_t* defaultQuantSlots[kJfifTableSlots] = {};
  // The decoding tables built from DHT records (an absent one has no codes).
  JfifHuffmanTable acTables[kJfifTableSlots];
  JfifHuffmanTable dcTables[kJfifTableSlots];

  // One block per scan component for sequential scans, and a spare block that stands in
  // for components without one.
  JfifArray<JfifCoefficient> scratch;
  JfifCoefficient spareBlock[kJfifBlockSize] = {};
  JfifCoefficient spareDc = 0;
  uint64_t spareNonzero = 0;

 private:
  int32_t ApplyFrameHeader(const DJFIFFrameHeader& sof);
  int32_t ApplyHuffmanTables(const DJFIFHuffmanSegment& dht);
  void ApplyQuantTables(const DJFIFQuantSegment& dqt);
  int32_t ApplyScanHeader(const DJFIFScanHeader& sos);
  void ComputeMultipliers();
  int32_t AllocateCoefficientBuffers();
  void DeleteComponents();

  // Scans of a buffered frame, into the coefficient buffers.
  int32_t DecodeBuffered();
  void SetUpBuffered();
  int32_t DecodeBufferedBlocks();
  // Blocks of a single-component AC scan that an end-of-band run leaves as they are (every
  // block of a first pass, blocks of a refinement without nonzero coefficients in the band)
  // are passed over at the start of an MCU, up to a restart or the scan's end.
  void PassOverEndOfBand();
  // The sequential scan decoder's steps.
  int32_t SetUpSequential();
  int32_t DecodeSequential();
  int32_t DecodeMcuBlocks();
  bool InterleavesAll() const;
  // Where block `b` of the current MCU is kept (the spare block for one outside its
  // component's buffer), and its component.
  JfifProgressiveBlock BufferedBlock(uint32_t b, DJFIFComponent** component);

  // Planes of the output pass; they point into the components.
  JfifPlane planes_[256] = {};
};

}  // namespace pdfcodecs

#endif
