// The pattern dictionary segment: GRAYMAX + 1 patterns of HDPW x HDPH pixels, coded side by
// side as one collective bitmap, for the halftone regions that refer to it.
#ifndef PDFC_JBIG2_PATTERN_DICT_SEGMENT_H
#define PDFC_JBIG2_PATTERN_DICT_SEGMENT_H

#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

// The flags byte, HDPW, HDPH and GRAYMAX come before the coded collective bitmap.
constexpr size_t kJbig2PatternDictHeaderSize = 7;

class Jbig2PatternDictSegment : public Jbig2Segment {
 public:
  using Jbig2Segment::Jbig2Segment;

  // Once decoded: pattern g is the HDPW-wide window at column g x HDPW of the collective
  // bitmap. Before decoding (or when it failed) there are no patterns.
  bool decoded() const { return decoded_; }
  uint64_t patternCount() const { return decoded_ ? uint64_t{grayMax_} + 1 : 0; }
  uint32_t patternWidth() const { return HDPW_; }
  uint32_t patternHeight() const { return HDPH_; }
  const DJBig2Image& collective() const { return collective_.image(); }

 protected:
  // Fewer than 7 bytes, an empty pattern, patterns beyond the page bound (region_segment.h)
  // or a collective bitmap that cannot be made: -1.
  int32_t Decode(Jbig2Page* page) override;

 private:
  Jbig2Bitmap collective_;
  uint32_t grayMax_ = 0;
  uint32_t HDPW_ = 0, HDPH_ = 0;
  bool decoded_ = false;
};

}  // namespace pdfcodecs

#endif
