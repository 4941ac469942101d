// The record kinds by marker code, and the base kind that consumes nothing.
#include "jpeg/jfif_segment.h"

#include "jpeg/jfif_app_segments.h"
#include "jpeg/jfif_frame_header.h"
#include "jpeg/jfif_huffman_segment.h"
#include "jpeg/jfif_quant_segment.h"
#include "jpeg/jfif_restart_interval.h"
#include "jpeg/jfif_scan_header.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Chooses the record class for a marker code and gives the base record its behaviour: parsing ends
// at once and cloning is a plain copy. The caller owns the record that NewJfifSegment returns.
int32_t DJFIFSegment::Parse(DJFIFInput&) {
  return kDone;
}

DJFIFSegment* DJFIFSegment::Clone() const {
  return CloneJfifSegment(*this);
}

DJFIFSegment* NewJfifSegment(uint8_t marker, uint32_t offset, bool afterScan) {
  // Tested before the switch; the test leaves out DHT (0xC4), which lies inside the SOF range and
  // is picked up by its own case below.
  if (IsFrameHeaderMarker(marker)) return new DJFIFFrameHeader(offset, marker);
  switch (marker) {
    case kMarkerDHT:
      return new DJFIFHuffmanSegment(offset, marker);
    case kMarkerDQT:
      return new DJFIFQuantSegment(offset, marker);
    case kMarkerDRI:
      return new DJFIFRestartInterval(offset, marker);
    case kMarkerSOS:
      return new DJFIFScanHeader(offset, marker);
    case kMarkerAPP0:
      return new DJFIFApp0(offset, marker);
    case kMarkerAPP14:
      return new DJFIFApp14(offset, marker);
    case kMarkerEOI:
      return new DJFIFSegment(JfifSegmentKind::kEndOfImage, offset, marker);
    default:
      break;
  }
  if (marker >= kMarkerAPP1 && marker <= kMarkerAPP13) return new DJFIFAppSegment(offset, marker);
  // The same code means different things by position: 0xD3 becomes a restart record after a scan,
  // but an ordinary kOther record before one.
  if (afterScan && IsRestartMarker(marker))
    return new DJFIFSegment(JfifSegmentKind::kRestart, offset, marker);
  return new DJFIFSegment(JfifSegmentKind::kOther, offset, marker);
}

}  // namespace pdfcodecs
