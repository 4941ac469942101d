// The ProcessDecode state machine: marker search, record creation and parsing, what the
// decoder learns from each record, and the hand-over to the scan decoder and back.
#include "jpeg/jfif_decoder_state.h"

#include "jpeg/jfif_app_segments.h"
#include "jpeg/jfif_frame_header.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Runs decoding as a loop over a stored state, so that it can stop for input or output and go on
// in the next call. A step either sets the next state and returns kContinue, or returns a result
// that leaves the loop. Each marker found becomes a record in the segment list, which owns it;
// once parsed, it updates the image's properties and, when decoding, is applied to the frame. A
// scan header leads to StartScan and DecodeScan, with AfterScan handling the restart markers in
// between. The caller's rectangle is output; scans write through its copy, frame.working.
constexpr uint8_t kFF = 0xFF;
constexpr uint8_t kNotAMarker = 0x00;
// A step's result that keeps the machine running.
constexpr int32_t kContinue = kOk;
}  // namespace

DJFIFDecoderState::~DJFIFDecoderState() {
  DeleteSegments();
}

void DJFIFDecoderState::DeleteSegments() {
  for (DJFIFSegment* s : segments) delete s;
  // Clear only sets the size to 0, so the records have to be deleted before it.
  segments.Clear();
}

// userFlags is not touched, so the mode the caller chose outlives a reset.
void DJFIFDecoderState::Reset() {
  DeleteSegments();
  input.Clear();
  frame.Reset();
  frameType = 0;
  bitsPerChannel = 0;
  width = 0;
  height = 0;
  firstFrameComponents = 0;
  xResolution = 0;
  yResolution = 0;
  adobeMarkerFound = 0;
  adobeTransform = 0;
  linearOutput = 0;
  output.Reset();
  markerCode = 0;
  broken = false;
  state = kJfifFindMarker;
}

int32_t DJFIFDecoderState::ProcessDecode() {
  if (broken) return kErrNoMemory;
  for (;;) {
    int32_t r = kContinue;
    switch (state) {
      case kJfifFindMarker:
        r = FindMarker();
        break;
      case kJfifNewSegment:
        r = NewSegment();
        break;
      case kJfifParseSegment:
        r = ParseSegment();
        break;
      case kJfifStartScan:
        r = StartScan();
        break;
      case kJfifDecodeScan:
        r = DecodeScan();
        break;
      case kJfifAfterScan:
        r = AfterScan();
        break;
      case kJfifFinishProgressive:
        r = FinishProgressive();
        break;
      case kJfifDone:
        return kImageComplete;
      default:
        return kErrArgument;
    }
    if (r == kContinue) continue;
    // The steps report a lack of bytes in both cases; noMemory tells a failed allocation apart,
    // where more input would not help.
    if (r == kNeedInput && input.noMemory) return kErrNoMemory;
    return r;
  }
}

int32_t DJFIFDecoderState::SetInputBuffer(const uint8_t* data, uint32_t length, uint32_t offset) {
  const int32_t r = input.SetBuffer(data, length, offset);
  // FinishProgressive leaves the decoder in kJfifDone, where ProcessDecode only repeats
  // kImageComplete; a new buffer starts the marker search again.
  if (r == kDone && state == kJfifDone) state = kJfifFindMarker;
  return r;
}

int32_t DJFIFDecoderState::FindMarker() {
  for (;;) {
    const int32_t code = PeekMarkerCode();
    if (code < 0) return kNeedInput;
    input.Consume(2);
    if (code == kNotAMarker) continue;
    markerCode = static_cast<uint8_t>(code);
    input.parseState = 0;
    state = kJfifNewSegment;
    return kContinue;
  }
}

// Leaves the input on the 0xFF that belongs to the returned code, so the caller decides whether to
// consume the pair. In FF FF D9 the first byte is dropped as fill and D9 is returned. A result of
// -1 means that more input is needed.
int32_t DJFIFDecoderState::PeekMarkerCode() {
  for (;;) {
    if (!input.Find(kFF) || !input.Ensure(2)) return -1;
    const uint8_t code = input.Peek()[1];
    if (code != kFF) return code;
    input.Consume(1);  // a fill byte
  }
}

// Takes ownership of the record at once: when the list cannot grow it is deleted here, so a caller
// must not use it after an error. A null record is a failed creation.
int32_t DJFIFDecoderState::AppendRecord(DJFIFSegment* record) {
  if (!record) return kErrNoMemory;
  if (!segments.Push(record)) {
    delete record;
    return kErrNoMemory;
  }
  return kContinue;
}

int32_t DJFIFDecoderState::NewSegment() {
  // FindMarker has consumed both marker bytes, so the marker began two bytes back.
  DJFIFSegment* record = NewJfifSegment(markerCode, input.position - 2, false);
  const int32_t r = AppendRecord(record);
  if (r != kContinue) return r;
  frameType |= JfifFrameTypeBits(markerCode);
  if (markerCode == kMarkerDHP) frameType |= kJfifTypeDHP;
  input.currentSegment = record;
  state = kJfifParseSegment;
  return kContinue;
}

int32_t DJFIFDecoderState::ParseSegment() {
  DJFIFSegment* record = input.currentSegment;
  if (!record) {  // the record was acted on already (after an end of image)
    state = kJfifFindMarker;
    return kContinue;
  }
  const int32_t r = record->Parse(input);
  // currentSegment and parseState stay as they are here, so the next call enters the same record's
  // Parse again. They are cleared before ActOnRecord, which keeps a record from being acted on
  // twice.
  if (r == kNeedInput || Failed(r)) return r;
  input.parseState = 0;
  input.currentSegment = nullptr;
  return ActOnRecord(*record);
}

bool DJFIFDecoderState::EndsProgressiveFrame() const {
  // Decoding follows the frame applied last; parsing alone has only the markers seen.
  return DecodeMode() ? frame.Buffered() : (frameType & kJfifTypeProgressive) != 0;
}

// Only the first frame header sets the public size and component count, as ActOnRecord tests the
// flag set here. Later headers still reach frame.Apply when decoding.
void DJFIFDecoderState::TakeFirstFrameHeader(const DJFIFSegment& record) {
  const auto& sof = static_cast<const DJFIFFrameHeader&>(record);
  bitsPerChannel = sof.P;
  width = sof.X;
  height = sof.Y;
  firstFrameComponents = sof.Nf;
  frameType |= kJfifSeenFrameHeader;
  if (linearOutput) {
    // The linear form's rows are the whole image's: the frame header gives their size.
    output.rect = {0, 0, static_cast<int32_t>(sof.X), static_cast<int32_t>(sof.Y)};
    output.bytesPerPixel = sof.Nf;
    frame.working = output;
  }
}

void DJFIFDecoderState::SetOutputRect(unsigned char* data, uint32_t stride, const RECT& r) {
  // The pixel size is fixed from the component count known now; StartScan compares it with the
  // frame's own count before anything is written.
  output.Attach(data, stride, static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
                static_cast<uint32_t>(r.right), static_cast<uint32_t>(r.bottom), ComponentCount());
}

void DJFIFDecoderState::InitLinearOutput() {
  if (linearOutput) return;
  linearOutput = 1;
  output.rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  output.bytesPerPixel = ComponentCount();
  frame.linear = true;
  // StartScan copies output into the working rectangle, so once that step is past the copy has to
  // be renewed here. The test relies on the order of the state values.
  if (state >= kJfifDecodeScan) frame.working = output;
}

int32_t DJFIFDecoderState::SetOutputChunk(unsigned char* data, uint32_t size) {
  InitLinearOutput();
  output.Attach(data, size);
  // The rect and bytes per pixel the working rectangle has are the frame's.
  frame.working.Attach(data, size);
  // A right and bottom of 0 mean that the working rectangle has no size yet, so it takes over
  // output whole.
  if (frame.working.rect.right == 0 && frame.working.rect.bottom == 0) frame.working = output;
  return kDone;
}

int32_t DJFIFDecoderState::ActOnRecord(DJFIFSegment& record) {
  switch (record.kind) {
    case JfifSegmentKind::kFrameHeader:
      if (!(frameType & kJfifSeenFrameHeader)) TakeFirstFrameHeader(record);
      break;
    case JfifSegmentKind::kEndOfImage:
      frameType |= kJfifSeenEndOfImage;
      // The state stays at kJfifParseSegment with no current segment, so a further call moves on
      // to the marker search.
      if (!EndsProgressiveFrame()) return kImageComplete;
      state = kJfifFinishProgressive;
      return kContinue;
    case JfifSegmentKind::kApp0: {
      const auto& app0 = static_cast<const DJFIFApp0&>(record);
      if (app0.IsJfif()) {
        xResolution = app0.Xdensity;
        yResolution = app0.Ydensity;
        // An inch is taken as 2.5 cm in whole numbers: 118 dots per cm become 295 per inch, and 59
        // become 147. Other units pass unchanged.
        if (app0.units == kJfifUnitsDotsPerCm) {
          xResolution = xResolution * 5 / 2;
          yResolution = yResolution * 5 / 2;
        }
      }
      // Set for an APP0 that is not JFIF too, so header mode does not wait for another one.
      frameType |= kJfifSeenApp0;
      break;
    }
    case JfifSegmentKind::kApp14: {
      const auto& app14 = static_cast<const DJFIFApp14&>(record);
      if (app14.IsAdobe()) {
        adobeMarkerFound = 1;
        adobeTransform = app14.transform;
      }
      break;
    }
    default:
      break;
  }
  // The two records may come in either order; whichever is second ends header mode.
  if (HeaderMode() && (frameType & kJfifSeenFrameHeader) && (frameType & kJfifSeenApp0))
    return kImageComplete;
  state = kJfifFindMarker;
  // Without decoding, a scan's data is passed over by the marker search, which skips stuffed FF 00
  // pairs.
  if (!DecodeMode()) return kContinue;
  const int32_t r = frame.Apply(record);
  if (Failed(r)) return r;
  if (record.kind == JfifSegmentKind::kScanHeader) state = kJfifStartScan;
  return kContinue;
}

int32_t DJFIFDecoderState::StartScan() {
  // The state is unchanged, so once a buffer is attached the next call starts this same scan.
  if (OutputRequired() && output.IsEmpty()) return kNeedOutput;
  const uint32_t nf = frame.componentCount();
  // A rectangle laid out for pixels of another size (a later frame header changed the
  // component count) is never written.
  if (!linearOutput && !output.IsEmpty() && output.bytesPerPixel != nf) return kErrJpegUnsupported;
  input.ResetBits();
  frame.StartScan(input);
  // This and the next value must be read before output replaces the working rectangle. The fill
  // count still holds only if the caller has attached no other chunk since.
  const uint32_t written = frame.working.linearWritten;
  const bool sameChunk = frame.working.data == output.data;
  frame.working = output;
  frame.working.bytesPerPixel = nf;
  if (linearOutput) {
    // The rows are the frame's; a chunk partly filled by the scan before keeps its fill.
    frame.working.rect = {0, 0, static_cast<int32_t>(frame.width),
                          static_cast<int32_t>(frame.height)};
    if (sameChunk) frame.working.linearWritten = written;
  }
  frame.linear = linearOutput != 0;
  state = kJfifDecodeScan;
  return kContinue;
}

int32_t DJFIFDecoderState::DecodeScan() {
  const int32_t r = frame.DecodeScan();
  if (r == kDone) {
    state = kJfifFindMarker;
    return kContinue;
  }
  // The scan reached a restart, or its data is to be passed over: the held bits are dropped and
  // AfterScan looks for the marker. Other results leave the state alone, so the next call resumes
  // the scan.
  if (r == kScanStepMcu || r == kScanStepRestart) {
    input.ResetBits();
    state = kJfifAfterScan;
    return kContinue;
  }
  return r;
}

int32_t DJFIFDecoderState::AfterScan() {
  // Entropy-coded bytes may remain up to the marker, stuffed 0xFF 0x00 among them; how many
  // the bit buffer took before it was reset depends on the input's chunking, so they are
  // passed over here as they are by the marker search.
  int32_t code = PeekMarkerCode();
  while (code == kNotAMarker) {
    input.Consume(2);
    code = PeekMarkerCode();
  }
  if (code < 0) return kNeedInput;
  if (!IsRestartMarker(static_cast<uint8_t>(code))) {  // left for the marker search to read
    state = kJfifFindMarker;
    return kContinue;
  }
  // The marker is not consumed yet, so position is its own offset. It has no payload, so the
  // record skips ParseSegment.
  const int32_t r = AppendRecord(NewJfifSegment(static_cast<uint8_t>(code), input.position, true));
  if (r != kContinue) return r;
  input.Consume(2);
  // DC prediction starts afresh after a restart marker, so this must come before the next interval
  // is decoded.
  frame.ResetRestart();
  state = kJfifDecodeScan;
  return kContinue;
}

int32_t DJFIFDecoderState::FinishProgressive() {
  const int32_t r = frame.FinishBuffered();
  // The output pass may stop early; the state then stays here and the next call continues it.
  if (r != kDone) return r;
  state = kJfifDone;
  return kImageComplete;
}

int32_t DJFIFDecoderState::CopyFrom(const DJFIFDecoderState& other) {
  if (this == &other) return kDone;
  Reset();
  userFlags = other.userFlags;
  // With the room reserved, the Push calls below cannot fail, so no clone is lost.
  if (!segments.Reserve(other.segments.size())) {
    broken = true;
    return kErrNoMemory;
  }
  for (const DJFIFSegment* s : other.segments) {
    DJFIFSegment* copy = s->Clone();
    if (!copy) {
      Reset();
      broken = true;
      return kErrNoMemory;
    }
    segments.Push(copy);
    if (s == other.input.currentSegment) input.currentSegment = copy;
  }
  // Kept aside so that after input.CopyFrom the input points to this decoder's clone, not to the
  // other's record.
  DJFIFSegment* current = input.currentSegment;
  if (!input.CopyFrom(other.input) || !frame.CopyFrom(other.frame, other.segments, segments)) {
    Reset();
    broken = true;
    return kErrNoMemory;
  }
  input.currentSegment = current;
  // The copied components still point to the other decoder's input.
  for (DJFIFComponent* c : frame.components) c->input = &input;
  state = other.state;
  frameType = other.frameType;
  xResolution = other.xResolution;
  yResolution = other.yResolution;
  bitsPerChannel = other.bitsPerChannel;
  width = other.width;
  height = other.height;
  firstFrameComponents = other.firstFrameComponents;
  adobeMarkerFound = other.adobeMarkerFound;
  adobeTransform = other.adobeTransform;
  linearOutput = other.linearOutput;
  output = other.output;
  markerCode = other.markerCode;
  return kDone;
}

}  // namespace pdfcodecs
