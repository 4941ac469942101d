// DJFIFDecoder: the public face over the decoder state.
#include "pdfcodecs/jfif.h"

#include "jpeg/jfif_decoder_state.h"
#include "jpeg/jfif_frame_header.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Forwards the public calls to a heap-allocated DJFIFDecoderState, which holds everything learnt
// from the stream. A null state_ stands for a failed allocation: decoding and input calls then
// return kErrNoMemory and the numeric queries return 0. The queries read fields that ProcessDecode
// fills as it meets the records, so size and component count stay 0 until a frame header has been
// parsed.
constexpr uint8_t kFF = 0xFF;
constexpr uint8_t kSOI = 0xD8;
}  // namespace

DJFIFDecoder::DJFIFDecoder() : state_(new DJFIFDecoderState()) {}

DJFIFDecoder::DJFIFDecoder(const DJFIFDecoder& other) : state_(new DJFIFDecoderState()) {
  *this = other;
}

DJFIFDecoder& DJFIFDecoder::operator=(const DJFIFDecoder& other) {
  if (this == &other || !state_) return *this;
  if (!other.state_) {
    state_->Reset();
    state_->broken = true;
    return *this;
  }
  // An assignment cannot return the result, so a failed copy is kept in the state's broken flag
  // and the next ProcessDecode returns kErrNoMemory.
  state_->CopyFrom(*other.state_);
  return *this;
}

DJFIFDecoder::~DJFIFDecoder() {
  delete state_;
}

void DJFIFDecoder::Reset() {
  if (state_) state_->Reset();
}

int32_t DJFIFDecoder::SetInputBuffer(unsigned char* data, uint32_t len, uint32_t offset) {
  if (!state_) return kErrNoMemory;
  return state_->SetInputBuffer(data, len, offset);
}

int32_t DJFIFDecoder::CheckStreamFormat(unsigned char* p, uint32_t len) {
  if (len == 0 || !p || p[0] != kFF) return kErrFormat;
  if (len == 1) return kTooFewToTell;
  if (len == 2) {
    if (p[1] == kSOI) return kDone;
    return p[1] == 0x00 || p[1] == kFF ? kErrFormat : kTooFewToTell;
  }
  // Three bytes are enough to accept a stream; a fourth, when given, must be able to follow 0xFF
  // as a marker code. FF D8 FF E0 passes, FF D8 FF 00 does not.
  if (p[1] != kSOI || p[2] != kFF) return kErrFormat;
  if (len >= 4 && (p[3] == 0x00 || p[3] == kFF)) return kErrFormat;
  return kDone;
}

int32_t DJFIFDecoder::ProcessDecode() {
  return state_ ? state_->ProcessDecode() : kErrNoMemory;
}

uint32_t DJFIFDecoder::SetFlags(uint32_t mask, uint32_t value) {
  if (!state_) return 0;
  // Only the bits in mask change: flags 5 with mask 3 and value 2 become 6.
  state_->userFlags = (value & mask) | (state_->userFlags & ~mask);
  return state_->userFlags;
}

uint32_t DJFIFDecoder::GetFlags() {
  return state_ ? state_->userFlags : 0;
}

uint32_t DJFIFDecoder::IsFlags(uint32_t f) {
  return GetFlags() & f;
}

uint32_t DJFIFDecoder::GetTypeJPEG() {
  return state_ ? state_->frameType & 0x3F : 0;
}

int32_t DJFIFDecoder::IsAdobeMarkerFound() {
  return state_ ? state_->adobeMarkerFound : 0;
}

unsigned char DJFIFDecoder::GetAdobeMarkerValue() {
  return state_ ? state_->adobeTransform : 0;
}

uint32_t DJFIFDecoder::GetBitsPerChannel() {
  return state_ ? state_->bitsPerChannel : 0;
}

uint32_t DJFIFDecoder::GetXDpi() {
  return state_ ? state_->xResolution : 0;
}

uint32_t DJFIFDecoder::GetYDpi() {
  return state_ ? state_->yResolution : 0;
}

uint32_t DJFIFDecoder::WidthImage() {
  return state_ ? state_->width : 0;
}

uint32_t DJFIFDecoder::HeightImage() {
  return state_ ? state_->height : 0;
}

uint32_t DJFIFDecoder::GetComponentsCount() {
  return state_ ? state_->ComponentCount() : 0;
}

uint32_t DJFIFDecoder::GetDimColorSpace() {
  return GetComponentsCount();
}

uint32_t DJFIFDecoder::GetComponentSampling(uint32_t index) {
  // A record enters the list before its payload is parsed, so the list alone does not show that a
  // header's fields are filled; the flag does.
  if (!state_ || !(state_->frameType & kJfifSeenFrameHeader)) return 0;
  // The first frame header in the list is the one read first, whether applied or not.
  for (const DJFIFSegment* record : state_->segments) {
    if (record->kind != JfifSegmentKind::kFrameHeader) continue;
    const auto& sof = static_cast<const DJFIFFrameHeader&>(*record);
    return index < sof.Nf ? sof.components[index].sampling : 0;
  }
  return 0;
}

DJFIFDecoder::JColorSpace DJFIFDecoder::GetColorSpace() {
  // Only an Adobe marker with transform 0 says that the channels are stored as they are. Without
  // the marker, three components count as YCbCr and four as YCCK.
  const bool untransformed = IsAdobeMarkerFound() && GetAdobeMarkerValue() == 0;
  switch (GetComponentsCount()) {
    case 1:
      return kColorGrey;
    case 3:
      return untransformed ? kColorRGB : kColorYCbCr;
    case 4:
      return untransformed ? kColorCMYK : kColorYCCK;
    default:
      return kColorOther;
  }
}

uint32_t DJFIFDecoder::SetOutputBuffer(unsigned char* data, uint32_t stride, uint32_t left,
                                       uint32_t top, uint32_t width, uint32_t height) {
  // Right and bottom are exclusive: left 10 and width 20 give right 30.
  RECT r = {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
  return SetOutputBuffer(data, stride, r);
}

uint32_t DJFIFDecoder::SetOutputBuffer(unsigned char* data, uint32_t stride, RECT& r) {
  if (state_) state_->SetOutputRect(data, stride, r);
  return 0xFFFFFFFF;
}

int32_t DJFIFDecoder::SetOutputBuffer(unsigned char* data, uint32_t size) {
  return state_ ? state_->SetOutputChunk(data, size) : kErrNoMemory;
}

void DJFIFDecoder::InitLinearOutputBuffer() {
  if (state_) state_->InitLinearOutput();
}

uint32_t DJFIFDecoder::GetLastWritten() {
  // Taken from the working rectangle, which the scan writes through, not from the one the caller
  // attached.
  return state_ ? state_->frame.working.linearWritten : 0;
}

}  // namespace pdfcodecs
