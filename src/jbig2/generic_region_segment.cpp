/*
 * Receives and decodes a generic region, including one whose length is known only once its end
 * sequence arrives. For such a region the bytes are collected and scanned on each call, and the
 * end found there marks the data complete and later gives Decode the row count. Decode then reads
 * the parameters, cuts the rows to those the page shows, and hands the decoded bitmap to Place.
 */
#include "jbig2/generic_region_segment.h"

#include <algorithm>
#include <utility>

#include "jbig2/generic_region.h"
#include "jbig2/generic_region_end.h"
#include "jbig2/jbig2_page.h"

namespace pdfcodecs {

int64_t Jbig2GenericRegionSegment::ReceiveData(const uint8_t* bytes, size_t count) {
  if (!unknownLength()) return Jbig2Segment::ReceiveData(bytes, count);
  if (end_ || count == 0) return 0;
  Jbig2Array<uint8_t>& data = mutableData();
  const size_t before = data.size();
  // Append comes before the scan, since the end sequence or the row count may straddle two calls.
  if (!data.Append(bytes, count)) return -1;
  end_ = FindGenericRegionEnd(data.data(), data.size(), &scanned_);
  if (!end_) return static_cast<int64_t>(count);
  data.Truncate(end_);
  // Counts only the bytes of this call that belong to the segment: with 100 held, 50 offered and
  // the end at 120, it returns 20.
  return static_cast<int64_t>(end_ - before);
}

bool Jbig2GenericRegionSegment::DataComplete() const {
  return unknownLength() ? end_ != 0 : Jbig2Segment::DataComplete();
}

int32_t Jbig2GenericRegionSegment::Decode(Jbig2Page* page) {
  const uint8_t* d = data();
  const size_t n = received();
  Jbig2RegionInfo info = ReadRegionInfo(d, n);
  const int32_t referred = ProcessReferred(page);
  if (referred < 0) return referred;

  const uint8_t flags = static_cast<uint8_t>(Jbig2ReadBE(d, n, kJbig2GenericFlagsAt, 1));
  GenericRegionParams params;
  params.MMR = flags & 1;
  if (!params.MMR) {
    params.GBTEMPLATE = (flags >> 1) & 3;
    params.TPGDON = flags & 8;
    const size_t atBytes = params.GBTEMPLATE == 0 ? 8 : 2;
    for (size_t i = 0; i < atBytes; ++i)
      params.GBAT[i] = static_cast<int8_t>(Jbig2ReadBE(d, n, kJbig2GenericFlagsAt + 1 + i, 1));
  }
  const size_t start = GenericCodedDataStart(flags);
  size_t codedEnd = n;
  if (end_) {
    // The row count after the end sequence is the region's true height.
    constexpr size_t kRowCount = 4;
    info.height = Jbig2ReadBE(d, n, end_ - kRowCount, kRowCount);
    codedEnd = end_ - kRowCount;
  }
  uint32_t rows = info.height;
  if (DrawsOnPage() && page && page->hasBitmap && page->number == this->page()) {
    // Rows below the page never show and cannot change the rows above: they are not
    // decoded, nor is a region that lies wholly outside the page.
    const DJBig2Image& onPage = page->bitmap.image();
    if (info.x >= onPage.width || info.y >= onPage.height) return 0;
    // The subtraction cannot wrap, because info.y was just found to be below the page height.
    rows = std::min(rows, onPage.height - info.y);
  }
  Jbig2Bitmap region;
  if (region.Create(info.width, rows) < 0) return -1;
  const uint8_t* coded = start < codedEnd ? d + start : nullptr;
  const size_t codedLength = start < codedEnd ? codedEnd - start : 0;
  if (DecodeGenericRegion(params, coded, codedLength, &region.image()) < 0) return -1;
  Place(page, info, std::move(region));
  return 0;
}

}  // namespace pdfcodecs
