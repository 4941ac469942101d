// Everything a DJFIFDecoder holds, behind its public face: the ProcessDecode state, the
// frame-type and user flags, frame, input, what the queries report, the output area and the
// segment list that owns every record read since the last Reset.
#ifndef PDFC_JPEG_JFIF_DECODER_STATE_H
#define PDFC_JPEG_JFIF_DECODER_STATE_H

#include <cstdint>

#include "jpeg/block_data.h"
#include "jpeg/jfif_array.h"
#include "jpeg/jfif_frame.h"
#include "jpeg/jfif_input.h"
#include "jpeg/jfif_segment.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// States of ProcessDecode.
enum JfifDecodeState : int32_t {
  kJfifFindMarker = 1,         // marker search
  kJfifNewSegment = 2,         // creates the record of the marker found
  kJfifParseSegment = 3,       // parses the record and acts on it
  kJfifStartScan = 4,          // waits for an output area if one is required, binds the scan
  kJfifDecodeScan = 5,         // entropy-coded data
  kJfifAfterScan = 6,          // the marker that ends entropy-coded data
  kJfifFinishProgressive = 7,  // output pass of a progressive frame
  kJfifDone = 8,               // nothing to do until the next input buffer
};

struct DJFIFDecoderState : public MKAllocated {
  DJFIFDecoderState() = default;
  DJFIFDecoderState(const DJFIFDecoderState&) = delete;
  DJFIFDecoderState& operator=(const DJFIFDecoderState&) = delete;
  ~DJFIFDecoderState();

  // What Reset leaves; the user flags stay.
  void Reset();
  // Deep copy of `other` (this state reset first): kDone or kErrNoMemory (this state then
  // reset).
  int32_t CopyFrom(const DJFIFDecoderState& other);
  int32_t ProcessDecode();
  // The next input buffer (offset 0xFFFFFFFF when not known): kDone, or kNeedInput while a
  // skip is pending. A finished image's decoder goes on with the next one.
  int32_t SetInputBuffer(const uint8_t* data, uint32_t length, uint32_t offset);

  // The output operations of the decoder.
  void SetOutputRect(unsigned char* data, uint32_t stride, const RECT& r);
  void InitLinearOutput();
  int32_t SetOutputChunk(unsigned char* data, uint32_t size);

  // Components of the frame applied, or before one is (parsing only, header mode) of the
  // first frame header read.
  uint32_t ComponentCount() const {
    return frame.hasFrame() ? frame.componentCount() : firstFrameComponents;
  }

  bool HeaderMode() const { return (userFlags & 0x0F) == 1; }
  bool DecodeMode() const { return (userFlags & 0x0C) != 0; }
  bool OutputRequired() const { return (userFlags & 0x08) != 0; }

  int32_t state = kJfifFindMarker;
  uint32_t frameType = 0;
  DJFIFFrame frame;
  uint32_t userFlags = 0;
  DJFIFInput input;
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  uint32_t bitsPerChannel = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t firstFrameComponents = 0;
  // The caller's output area: a rectangle, or in the linear form the current chunk.
  DBlockData output;
  int32_t adobeMarkerFound = 0;
  uint8_t adobeTransform = 0;
  int32_t linearOutput = 0;
  JfifArray<DJFIFSegment*> segments;
  // The code of the marker the search found last.
  uint8_t markerCode = 0;
  // A copy that ran out of memory: every ProcessDecode fails.
  bool broken = false;

 private:
  int32_t FindMarker();
  // At the next marker's 0xFF (fill bytes passed over), nothing more consumed: the byte
  // after it, or -1 when the input ran out first.
  int32_t PeekMarkerCode();
  // Appends a new record (null: memory ran out) to the list, which then owns it.
  int32_t AppendRecord(DJFIFSegment* record);
  int32_t NewSegment();
  int32_t ParseSegment();
  int32_t ActOnRecord(DJFIFSegment& record);
  void TakeFirstFrameHeader(const DJFIFSegment& record);
  bool EndsProgressiveFrame() const;
  int32_t StartScan();
  int32_t DecodeScan();
  int32_t AfterScan();
  int32_t FinishProgressive();
  void DeleteSegments();
};

}  // namespace pdfcodecs

#endif
