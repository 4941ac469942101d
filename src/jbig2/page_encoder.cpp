#include "jbig2/page_encoder.h"

#include <utility>

#include "jbig2/generic_region_encoder.h"
#include "jbig2/page_info_writer.h"
#include "jbig2/symbol_page_encoder.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

int32_t AddGenericRegion(const DJBig2Image& region, uint32_t x, uint32_t y, uint32_t page,
                         Jbig2Encoding* encoding) {
  Jbig2OutBuffer data;
  const int32_t r = Jbig2WriteGenericRegionData(region, x, y, &data);
  if (Failed(r)) return r;
  return encoding->Add(kJbig2ImmediateLosslessGenericRegion, page, std::move(data)) ? kOk
                                                                                    : kErrNoMemory;
}

// Mode 1: a copy of the box of the black pixels at the box's corner; a page without black
// pixels is shown whole.
int32_t AddBoundingBoxRegion(const Jbig2EncoderPage& page, Jbig2Encoding* encoding) {
  Jbig2Box box;
  if (!Jbig2ImageBlackBox(page.image.image(), &box)) return Jbig2AddWholePageRegion(page, encoding);
  Jbig2Bitmap region;
  if (region.Create(box.width(), box.height()) < 0) return kErrNoMemory;
  Jbig2Compose(&region.image(), page.image.image(), 0, 0, box.width(), box.height(), box.x0, box.y0,
               kJbig2ComposeReplace);
  return AddGenericRegion(region.image(), box.x0, box.y0, page.number, encoding);
}

// Mode 2: a symbol dictionary, a text region that refers to it and a generic region of
// what the symbols leave. A page the symbols cannot show (more than half black) or need not
// (nothing repeats), a failed analysis or no memory for the symbol data fall back to the
// whole page; only when that fails too does the page fail.
int32_t AddSymbolRegions(const Jbig2EncoderPage& page, Jbig2SymbolPageEncoder* symbols,
                         Jbig2Encoding* encoding) {
  Jbig2SymbolPageData data;
  if (symbols->Encode(page.image.image(), &data) != kOk)
    return Jbig2AddWholePageRegion(page, encoding);
  const Jbig2OutSegment* dict =
      encoding->Add(kJbig2SymbolDictionary, page.number, std::move(data.dictionary));
  if (!dict) return kErrNoMemory;
  const uint32_t number = dict->header.number;
  if (!encoding->Add(kJbig2ImmediateTextRegion, page.number, std::move(data.textRegion), &number,
                     1))
    return kErrNoMemory;
  if (!data.leftover.empty() &&
      !encoding->Add(kJbig2ImmediateLosslessGenericRegion, page.number, std::move(data.leftover)))
    return kErrNoMemory;
  return kOk;
}

// What shows the page after its page information, by the page mode.
int32_t AddPageContent(uint32_t mode, const Jbig2EncoderPage& page, Jbig2SymbolPageEncoder* symbols,
                       Jbig2Encoding* encoding) {
  switch (mode) {
    case kJbig2ModeWholePage:
      return Jbig2AddWholePageRegion(page, encoding);
    case kJbig2ModeBoundingBox:
      return AddBoundingBoxRegion(page, encoding);
    case kJbig2ModeSymbols:
      return AddSymbolRegions(page, symbols, encoding);
    default:
      return -1;
  }
}

}  // namespace

int32_t Jbig2AddWholePageRegion(const Jbig2EncoderPage& page, Jbig2Encoding* encoding) {
  return AddGenericRegion(page.image.image(), 0, 0, page.number, encoding);
}

Jbig2EncoderState::~Jbig2EncoderState() {
  for (Jbig2EncoderPage* page : pages_) delete page;
}

int32_t Jbig2EncoderState::AddPage(const uint8_t* rows, uint32_t width, uint32_t height,
                                   int64_t stride) {
  if (!rows || !Jbig2EncodablePage(width, height)) return -1;
  if (!pages_.Reserve(pages_.size() + 1)) return kErrNoMemory;
  Jbig2EncoderPage* page = new Jbig2EncoderPage;
  if (!page) return kErrNoMemory;
  if (page->image.Create(width, height) < 0) {
    delete page;
    return kErrNoMemory;
  }
  Jbig2ImageLoadRows(&page->image.image(), rows, stride, false);
  page->number = static_cast<uint32_t>(pages_.size() + 1);
  pages_.Push(page);
  return kOk;
}

int32_t Jbig2EncoderState::AddPageSegments(Jbig2EncoderPage* page, Jbig2SymbolPageEncoder* symbols,
                                           Jbig2Encoding* encoding) {
  const DJBig2Image& im = page->image.image();
  Jbig2OutBuffer info;
  if (!Jbig2WritePageInfo(im.width, im.height, 0, 0, kJbig2PageLossless, &info) ||
      !encoding->Add(kJbig2PageInformation, page->number, std::move(info)))
    return kErrNoMemory;
  const int32_t r =
      AddPageContent(options_ >> kJbig2ModeShift & kJbig2ModeMask, *page, symbols, encoding);
  if (Failed(r)) return r;
  page->flags = 1;
  if ((options_ & kJbig2OptionEndOfPage) && !encoding->Add(kJbig2EndOfPage, page->number))
    return kErrNoMemory;
  return kOk;
}

int32_t Jbig2EncoderState::Encode(DSIO* stream, uint32_t flags) {
  if (!stream) return -1;
  Jbig2Encoding encoding;
  Jbig2SymbolPageEncoder symbols;  // its work memory serves every page
  for (Jbig2EncoderPage* page : pages_) {
    const int32_t r = AddPageSegments(page, &symbols, &encoding);
    if (Failed(r)) return r;
  }
  Jbig2Layout layout;
  layout.fileHeader = flags & DJbig2Codec::kEncodeFileHeader;
  layout.sequential = !layout.fileHeader || (flags & DJbig2Codec::kEncodeSequential);
  layout.pages = static_cast<uint32_t>(pages_.size());
  // Random access: without an end of file no decoder can tell where the headers end.
  const bool endOfFile = (flags & DJbig2Codec::kEncodeEndOfFile) || !layout.sequential;
  if (endOfFile && !encoding.Add(kJbig2EndOfFile, 0)) return kErrNoMemory;
  return encoding.Write(stream, layout);
}

}  // namespace pdfcodecs
