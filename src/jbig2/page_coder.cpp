/*
 * Builds a JBIG2 segment stream for pages whose rows arrive in pieces. A page goes through
 * StartPage, SetInBuffer until it returns 0, Encode and EndPage, with phase_ rejecting data or
 * encoding that comes too early. Segments pass through AddSegment, which numbers them across pages
 * and appends them to out_, from where Take drains them. Failures to allocate or append go through
 * NoMemory, which sets a flag the caller can read beside the -1.
 */
#include "jbig2/page_coder.h"

#include <cstring>
#include <utility>

#include "jbig2/generic_region_encoder.h"
#include "jbig2/jbig2_segment.h"
#include "jbig2/page_encoder.h"
#include "jbig2/page_info_writer.h"
#include "jbig2/segment_header_writer.h"
#include "jbig2/symbol_page_encoder.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Numbers start at 1 and keep rising across pages, because segments_ is incremented before use.
// Data whose buffer already failed is refused before a number is spent.
bool Jbig2PageCoder::AddSegment(uint8_t type, uint32_t page, const Jbig2OutBuffer* data,
                                const uint32_t* referred, size_t count) {
  if (data && !data->ok()) return false;
  Jbig2SegmentHeader header;
  if (!header.referred.Append(referred, count)) return false;
  header.number = ++segments_;
  header.flags = type;
  header.page = page;
  header.dataLength = data ? static_cast<uint32_t>(data->size()) : 0;
  return Jbig2WriteSegmentHeader(header, &out_) &&
         (!data || out_.Append(data->data(), data->size()));
}

// Drops any page still open first. The phase stays kNoPage until the page information is written,
// so after a failure SetInBuffer and Encode return -1.
int32_t Jbig2PageCoder::StartPage(uint32_t width, uint32_t height, uint32_t flags,
                                  uint32_t xResolution, uint32_t yResolution, uint32_t pageFlags) {
  image_ = Jbig2Bitmap();
  phase_ = Phase::kNoPage;
  if (!Jbig2EncodablePage(width, height)) return -1;
  if (image_.Create(width, height) < 0) return NoMemory();
  ++pages_;
  Jbig2OutBuffer info;
  const uint8_t lossless = static_cast<uint8_t>(pageFlags | kJbig2PageLossless);
  if (!Jbig2WritePageInfo(width, height, xResolution, yResolution, lossless, &info) ||
      !AddSegment(kJbig2PageInformation, pages_, &info)) {
    image_ = Jbig2Bitmap();
    return NoMemory();
  }
  flags_ = flags;
  received_ = 0;
  // Rows come packed to whole bytes: a page 10 wide and 3 high needs 2 * 3 = 6 bytes.
  needed_ = uint64_t{(width + 7) / 8} * height;
  phase_ = Phase::kReceiving;
  return kOk;
}

// Returns 1 while bytes are missing, 0 once the page is full and -1 on misuse. Bytes beyond the
// page are ignored.
int32_t Jbig2PageCoder::SetInBuffer(const uint8_t* data, uint32_t len) {
  switch (phase_) {
    case Phase::kNoPage:
      return -1;
    case Phase::kReceiving:
      break;
    case Phase::kComplete:
    case Phase::kEncoded:
      return 0;
  }
  if (!data && len) return -1;
  const DJBig2Image& im = image_.image();
  const uint32_t rowBytes = (im.width + 7) / 8;
  uint64_t take = needed_ - received_ < len ? needed_ - received_ : len;
  while (take) {
    const uint32_t y = static_cast<uint32_t>(received_ / rowBytes);
    const uint32_t x = static_cast<uint32_t>(received_ % rowBytes);
    // Copies at most to the end of the current row, as input pieces need not match rows. With
    // 2-byte rows and 3 bytes received, the next byte goes to row 1, offset 1.
    const uint32_t n = take < rowBytes - x ? static_cast<uint32_t>(take) : rowBytes - x;
    std::memcpy(image_.Row(y) + x, data, n);
    data += n;
    received_ += n;
    take -= n;
  }
  if (received_ < needed_) return 1;
  phase_ = Phase::kComplete;
  return 0;
}

// A symbol dictionary, a text region that refers to it and a generic region of what the
// symbols leave. kJbig2UseGenericPage when the page is better (more than half black,
// nothing repeats) or only (the analysis or its memory failed) coded as a generic region.
int32_t Jbig2PageCoder::EncodeSymbols() {
  Jbig2SymbolPageEncoder symbols;
  Jbig2SymbolPageData data;
  if (symbols.Encode(image_.image(), &data) != kOk) return kJbig2UseGenericPage;
  // AddSegment increments before numbering, so this is the number the dictionary gets next, which
  // the text region must refer to.
  const uint32_t dictionaryNumber = segments_ + 1;
  if (!AddSegment(kJbig2SymbolDictionary, pages_, &data.dictionary) ||
      !AddSegment(kJbig2ImmediateTextRegion, pages_, &data.textRegion, &dictionaryNumber, 1) ||
      (!data.leftover.empty() &&
       !AddSegment(kJbig2ImmediateLosslessGenericRegion, pages_, &data.leftover)))
    return NoMemory();
  phase_ = Phase::kEncoded;
  return kOk;
}

// With the bounding box flag only the black box is coded, placed at its own corner; a page without
// black is coded whole.
int32_t Jbig2PageCoder::EncodeRegion() {
  const DJBig2Image& im = image_.image();
  Jbig2Bitmap box;
  const DJBig2Image* region = &im;
  uint32_t x = 0, y = 0;
  Jbig2Box black;
  if ((flags_ & DJBIG2_Codec::kBoundingBox) && Jbig2ImageBlackBox(im, &black)) {
    if (box.Create(black.width(), black.height()) < 0) return NoMemory();
    Jbig2Compose(&box.image(), im, 0, 0, black.width(), black.height(), black.x0, black.y0,
                 kJbig2ComposeReplace);
    region = &box.image();
    x = black.x0;
    y = black.y0;
  }
  Jbig2OutBuffer data;
  if (Failed(Jbig2WriteGenericRegionData(*region, x, y, &data)) ||
      !AddSegment(kJbig2ImmediateLosslessGenericRegion, pages_, &data))
    return NoMemory();
  phase_ = Phase::kEncoded;
  return kOk;
}

int32_t Jbig2PageCoder::Encode() {
  if (phase_ != Phase::kComplete) return -1;
  // PDF polarity in, JBIG2 polarity (1 = black) coded.
  DJBig2Image& im = image_.image();
  // Converts the rows in place before either path, since both read image_.
  Jbig2ImageLoadRows(&im, im.data, im.stride, true);
  if (flags_ & DJBIG2_Codec::kSymbols) {
    const int32_t r = EncodeSymbols();
    if (r != kJbig2UseGenericPage) return r;
  }
  return EncodeRegion();
}

int32_t Jbig2PageCoder::EndPage(bool withEndOfPage) {
  // Read before the phase is reset, so an end-of-page segment is written only if a page was open.
  const bool page = phase_ != Phase::kNoPage;
  image_ = Jbig2Bitmap();
  phase_ = Phase::kNoPage;
  if (withEndOfPage && page && !AddSegment(kJbig2EndOfPage, pages_, nullptr)) return NoMemory();
  return kOk;
}

int32_t Jbig2PageCoder::Finish(bool withEndOfFile) {
  // Page 0, because the end of file belongs to no page.
  if (withEndOfFile && !AddSegment(kJbig2EndOfFile, 0, nullptr)) return NoMemory();
  return kOk;
}

void Jbig2PageCoder::Take(uint8_t* dest, size_t size) {
  const size_t n = size < out_.size() ? size : out_.size();
  if (n) std::memcpy(dest, out_.data(), n);
  out_.DropFront(n);
}

}  // namespace pdfcodecs
