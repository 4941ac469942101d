// Marker-segment records of the JFIF decoder. Each kind parses its own fields from the
// input as a small state machine on the input's parse state: a field not yet complete
// returns kNeedInput with the state unchanged, and the next call takes the field again.
// Records live in the decoder's segment list until its Reset.
#ifndef PDFC_JPEG_JFIF_SEGMENT_H
#define PDFC_JPEG_JFIF_SEGMENT_H

#include <cstdint>

#include "pdfcodecs/frame.h"

namespace pdfcodecs {

class DJFIFInput;

// Marker codes the decoder tells apart.
constexpr uint8_t kMarkerSOF0 = 0xC0;
constexpr uint8_t kMarkerDHT = 0xC4;
constexpr uint8_t kMarkerJPG = 0xC8;
constexpr uint8_t kMarkerDAC = 0xCC;
constexpr uint8_t kMarkerSOF15 = 0xCF;
constexpr uint8_t kMarkerRST0 = 0xD0;
constexpr uint8_t kMarkerRST7 = 0xD7;
constexpr uint8_t kMarkerSOI = 0xD8;
constexpr uint8_t kMarkerEOI = 0xD9;
constexpr uint8_t kMarkerSOS = 0xDA;
constexpr uint8_t kMarkerDQT = 0xDB;
constexpr uint8_t kMarkerDRI = 0xDD;
constexpr uint8_t kMarkerDHP = 0xDE;
constexpr uint8_t kMarkerAPP0 = 0xE0;
constexpr uint8_t kMarkerAPP1 = 0xE1;
constexpr uint8_t kMarkerAPP13 = 0xED;
constexpr uint8_t kMarkerAPP14 = 0xEE;

inline bool IsFrameHeaderMarker(uint8_t code) {
  return code >= kMarkerSOF0 && code <= kMarkerSOF15 && code != kMarkerDHT && code != kMarkerJPG &&
         code != kMarkerDAC;
}
inline bool IsRestartMarker(uint8_t code) {
  return code >= kMarkerRST0 && code <= kMarkerRST7;
}

enum class JfifSegmentKind : uint8_t {
  kFrameHeader,      // SOF0 to SOF15
  kHuffmanTables,    // DHT
  kQuantTables,      // DQT
  kRestartInterval,  // DRI
  kScanHeader,       // SOS
  kApp0,             // APP0: JFIF or JFXX
  kApp14,            // APP14: Adobe
  kAppOther,         // APP1 to APP13
  kEndOfImage,       // EOI
  kRestart,          // RST0 to RST7 met after a scan
  kOther,            // everything else; its payload is passed over by the marker search
};

class DJFIFSegment : public MKAllocated {
 public:
  DJFIFSegment(JfifSegmentKind kind, uint32_t offset, uint8_t marker)
      : offset(offset), marker(marker), kind(kind) {}
  DJFIFSegment(const DJFIFSegment&) = default;
  DJFIFSegment& operator=(const DJFIFSegment&) = delete;
  virtual ~DJFIFSegment() = default;

  // kDone, kNeedInput, the warning kWarnJpegBadTable (the record counts as parsed), or a
  // failure. The base kind consumes nothing.
  virtual int32_t Parse(DJFIFInput& input);
  // A deep copy owning its own tables; null when memory runs out.
  virtual DJFIFSegment* Clone() const;

  // Stream offset of the marker's 0xFF.
  uint32_t offset = 0;
  uint8_t marker = 0;
  // The segment's length field; 0 for markers without one.
  uint16_t length = 0;
  const JfifSegmentKind kind;
};

// The record for a marker code; `afterScan` makes RST0 to RST7 restart records. Null when
// memory runs out.
DJFIFSegment* NewJfifSegment(uint8_t marker, uint32_t offset, bool afterScan);

// A record of `T` copied from `from`, through the runtime allocator.
template <class T>
T* CloneJfifSegment(const T& from) {
  return new T(from);
}

// The same for a record that owns a `tables` array, which cannot be copied plainly.
template <class T>
T* CloneJfifTableSegment(const T& from) {
  T* copy = new T(from.offset, from.marker);
  if (!copy) return nullptr;
  copy->length = from.length;
  if (!copy->tables.CopyFrom(from.tables)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace pdfcodecs

#endif
