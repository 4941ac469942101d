// The generic region segment (intermediate, immediate, immediate lossless): a region coded
// with the generic procedure, arithmetic or MMR.
#ifndef PDFC_JBIG2_GENERIC_REGION_SEGMENT_H
#define PDFC_JBIG2_GENERIC_REGION_SEGMENT_H

#include "jbig2/region_segment.h"

namespace pdfcodecs {

class Jbig2GenericRegionSegment : public Jbig2RegionSegment {
 public:
  using Jbig2RegionSegment::Jbig2RegionSegment;

  // Of unknown length, the data ends after the end sequence and the row count.
  int64_t ReceiveData(const uint8_t* bytes, size_t count) override;
  bool DataComplete() const override;

 protected:
  int32_t Decode(Jbig2Page* page) override;

 private:
  bool unknownLength() const { return dataLength() == kJbig2UnknownLength; }
  size_t scanned_ = 0;
  size_t end_ = 0;  // of unknown-length data, once found
};

}  // namespace pdfcodecs

#endif
