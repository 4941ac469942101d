/*
 * Passes the public decoding calls on to a Jbig2DecoderState, turning the caller's page index,
 * which starts at 0, into a page number that starts at 1. InitDecoder comes first, then PumpData
 * feeds the bytes and PreDecode sorts the segments into pages; without that grouping DecodePage
 * has no segments to draw. GetPageData returns a pointer only once DecodePage has made the bitmap.
 * A codec holds a decoder or an encoder, since setting up either one releases the other.
 */
#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/jbig2_segment.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Copies nothing from `other`: this codec merely drops what it holds. State and encoder have a
// single owner, and copying the pointers would delete them twice.
DJbig2Codec& DJbig2Codec::operator=(const DJbig2Codec& other) {
  if (this != &other) {
    ReleaseDecoder();
    ReleaseEncoder();
  }
  return *this;
}

DJbig2Codec::~DJbig2Codec() {
  ReleaseDecoder();
  ReleaseEncoder();
}

void DJbig2Codec::ReleaseDecoder() {
  delete state;
  state = nullptr;
  flags &= ~kHasDecoder;
}

int32_t DJbig2Codec::InitDecoder(uint32_t mode, DJbig2Codec* global, DJbig2Callback callback1,
                                 DJbig2Callback callback2, void* userValue) {
  // A codec cannot be its own global codec: its old state goes now.
  Jbig2DecoderState* globalState = global && global != this ? global->state : nullptr;
  ReleaseDecoder();
  ReleaseEncoder();
  // The global state is borrowed, not owned: the global codec must keep it alive as long as this
  // decoder looks up referred segments.
  Jbig2DecoderState* fresh = new Jbig2DecoderState(mode, globalState);
  if (!fresh) return -1;
  fresh->callback1 = callback1;
  fresh->callback2 = callback2;
  fresh->userValue = userValue;
  state = fresh;
  flags |= kHasDecoder;
  return 0;
}

int32_t DJbig2Codec::PumpData(const unsigned char* bytes, uint32_t count) {
  // A null pointer is accepted with a count of 0; the parser then goes on with the bytes it
  // already holds.
  if (!state || (!bytes && count)) return -1;
  return state->Pump(bytes, count);
}

int32_t DJbig2Codec::PreDecode() {
  return state ? state->PreDecode() : -1;
}

uint32_t DJbig2Codec::GetPagesCount() {
  return state ? state->PagesCount() : 0;
}

int32_t DJbig2Codec::GetPageInfo(uint32_t pageIndex, uint32_t& width, uint32_t& height,
                                 uint32_t& xResolution, uint32_t& yResolution) {
  if (!state) return -1;
  // Makes the page records on demand, so page sizes can be asked for before PreDecode.
  if (state->pages.empty()) state->PagesCount();
  // UINT32_MAX is kept out because adding 1 would wrap to page number 0.
  Jbig2Page* page = pageIndex < UINT32_MAX ? state->FindPage(pageIndex + 1) : nullptr;
  if (!page) return kErrNoPage;
  if (state->PreparePage(page) < 0) return -1;
  width = page->width;
  height = page->height;
  xResolution = page->xResolution;
  yResolution = page->yResolution;
  return 0;
}

int32_t DJbig2Codec::DecodePage(uint32_t pageIndex) {
  if (!state) return -1;
  // An index that has no page number gives 0, just as the state does for a page it does not know.
  return pageIndex < UINT32_MAX ? state->DecodePage(pageIndex + 1) : 0;
}

unsigned char* DJbig2Codec::GetPageData(uint32_t pageIndex) {
  if (!state || pageIndex == UINT32_MAX) return nullptr;
  Jbig2Page* page = state->FindPage(pageIndex + 1);
  if (!page || !page->hasBitmap) return nullptr;
  page->blank = false;  // the caller may write through the pointer, and keeps it
  return page->bitmap.image().data;
}

void DJbig2Codec::FreePageData(uint32_t pageIndex) {
  if (!state || pageIndex == UINT32_MAX) return;
  if (Jbig2Page* page = state->FindPage(pageIndex + 1)) {
    // The page record and its size stay; with hasBitmap cleared, the next DecodePage creates a new
    // bitmap.
    page->bitmap = Jbig2Bitmap();
    page->hasBitmap = false;
  }
}

uint32_t DJbig2Codec::GetSegmentsCount() {
  return state ? static_cast<uint32_t>(state->segments.size()) : 0;
}

int32_t DJbig2Codec::GetSegmentSummary(uint32_t segmentIndex, DJbig2SegmentSummary& summary) {
  if (!state || segmentIndex >= state->segments.size()) return -1;
  const Jbig2Segment* segment = state->segments[segmentIndex];
  summary.number = segment->number();
  summary.type = segment->type();
  summary.flags = segment->flags();
  summary.page = segment->page();
  summary.dataLength = segment->dataLength();
  summary.received = static_cast<uint32_t>(segment->received());
  summary.referredCount = static_cast<uint32_t>(segment->referred().size());
  // Borrowed, not copied: the caller must not free the list or use it after the decoder is
  // released.
  summary.referred = segment->referred().begin();
  return 0;
}

int32_t DJbig2Codec::GetSegmentFields(uint32_t segmentIndex, DJbig2SegmentFields& fields) {
  if (!state || segmentIndex >= state->segments.size()) return -1;
  fields = DJbig2SegmentFields();
  state->segments[segmentIndex]->Describe(&fields);
  return 0;
}

int32_t DJbig2Codec::GetPageStriping(uint32_t pageIndex, DJbig2PageStriping& striping) {
  uint32_t width = 0, height = 0, xResolution = 0, yResolution = 0;
  const int32_t r = GetPageInfo(pageIndex, width, height, xResolution, yResolution);
  if (r != 0) return r;
  // A result of 0 above proves that both the state and the page exist, so neither is tested again.
  const Jbig2Page* page = state->FindPage(pageIndex + 1);
  striping.striped = page->striped;
  striping.maxStripeSize = page->maxStripeSize;
  return 0;
}

}  // namespace pdfcodecs
