/*
 * Turns bytes that arrive in pieces of any size into segments, and the segments into drawn pages.
 * Pump appends the bytes to input and Parse runs a state machine over them; consumed marks how far
 * it got, so an incomplete header stays buffered until the rest arrives. PreDecode then groups the
 * segments by page, and DecodePage processes one page's list in stream order. The state owns its
 * pages, segments and standard tables, but only borrows the global state, which it searches for
 * referred segments.
 */
#include "jbig2/jbig2_decoder.h"

#include <algorithm>
#include <utility>

#include "jbig2/huffman_table.h"
#include "jbig2/jbig2_factory.h"
#include "jbig2/jbig2_page.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {
namespace {

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kFileSequential = 0x01;    // else random access
constexpr uint8_t kFilePagesUnknown = 0x02;  // no page count follows

}  // namespace

Jbig2DecoderState::Jbig2DecoderState(uint32_t decoderMode, Jbig2DecoderState* globalState)
    : mode(decoderMode), global(globalState) {
  // An embedded stream has no file header and starts straight with a segment header.
  parser = decoderMode & DJbig2Codec::kEmbeddedStream ? Jbig2ParserState::kSegmentHeader
                                                      : Jbig2ParserState::kFileHeader;
}

Jbig2DecoderState::~Jbig2DecoderState() {
  for (Jbig2Page* page : pages) delete page;
  for (Jbig2Segment* segment : segments) delete segment;
  for (Jbig2HuffmanTable* table : standardTables) delete table;
}

// Gives 0 when it can go no further without more data, 1 once the file is complete, and a negative
// value on failure. Failure is final: the input is freed and later calls return -1.
int32_t Jbig2DecoderState::Pump(const uint8_t* bytes, size_t count) {
  if (parser == Jbig2ParserState::kFailed) return -1;
  if (parser == Jbig2ParserState::kFileComplete) return 1;  // trailing bytes are ignored
  // Parsed bytes are dropped once per call instead of after each step, which would move the
  // remaining bytes every time.
  input.DropFront(consumed);
  consumed = 0;
  if (count && !input.Append(bytes, count)) {
    parser = Jbig2ParserState::kFailed;
    input.Clear();
    return -1;
  }
  const int32_t result = Parse();
  if (result < 0) {
    parser = Jbig2ParserState::kFailed;
    input.Clear();
    consumed = 0;
  }
  return result;
}

int32_t Jbig2DecoderState::Parse() {
  for (;;) {
    const uint8_t* bytes = input.data() + consumed;
    const size_t available = input.size() - consumed;
    // Stays 0 when a step only changes the state; the loop then runs again on the same bytes.
    int64_t used = 0;
    switch (parser) {
      case Jbig2ParserState::kFileHeader:
        used = ReadFileHeader(bytes, available);
        if (used <= 0) return static_cast<int32_t>(used);
        // In a sequential file each header is followed by its own data; otherwise all headers come
        // first and the data follows in the same order.
        parser = fileFlags & kFileSequential ? Jbig2ParserState::kSegmentHeader
                                             : Jbig2ParserState::kAllHeaders;
        break;
      case Jbig2ParserState::kSegmentHeader:
        used = ReadSegmentHeader(bytes, available);
        if (used <= 0) return static_cast<int32_t>(used);
        current = segments.size() - 1;
        parser = Jbig2ParserState::kSegmentData;
        break;
      case Jbig2ParserState::kSegmentData:
        // Tested before asking for bytes, so that a segment without data is finished even when the
        // input is empty.
        if (segments[current]->DataComplete()) {
          parser = Jbig2ParserState::kSegmentHeader;
          break;
        }
        if (available == 0) return 0;
        used = FeedCurrent(bytes, available);
        if (used < 0) return -1;
        // Bytes are left over but the segment is not complete: without this return the loop could
        // spin without progress.
        if (static_cast<size_t>(used) < available && !segments[current]->DataComplete())
          return 0;  // a segment that takes no more than it has
        break;
      case Jbig2ParserState::kAllHeaders:
        used = ReadSegmentHeader(bytes, available);
        if (used <= 0) return static_cast<int32_t>(used);
        // The end-of-file segment closes the run of headers, and the data pass starts again from
        // the first segment.
        if (segments[segments.size() - 1]->type() == kJbig2EndOfFile) {
          current = 0;
          parser = Jbig2ParserState::kAllData;
        }
        break;
      case Jbig2ParserState::kAllData:
        while (current < segments.size() && segments[current]->DataComplete()) ++current;
        if (current == segments.size()) {
          parser = Jbig2ParserState::kFileComplete;
          break;
        }
        if (available == 0) return 0;
        used = FeedCurrent(bytes, available);
        if (used < 0) return -1;
        if (static_cast<size_t>(used) < available && !segments[current]->DataComplete()) return 0;
        break;
      case Jbig2ParserState::kFileComplete:
        consumed = input.size();
        return 1;
      case Jbig2ParserState::kFailed:
        return -1;
    }
    consumed += static_cast<size_t>(used);
  }
}

// Returns the header's size, 0 when more bytes are needed, or -1 for a wrong id. The flags are
// stored only once the header is complete, so a retry starts afresh. Size 9 is the 8-byte id and
// the flags; a page count adds 4.
int64_t Jbig2DecoderState::ReadFileHeader(const uint8_t* bytes, size_t available) {
  constexpr size_t kWithoutCount = 9;
  constexpr size_t kWithCount = 13;
  if (available < kWithoutCount) return 0;
  if (!std::equal(kFileId, kFileId + 8, bytes)) return -1;
  const uint8_t flags = bytes[8];
  const size_t size = flags & kFilePagesUnknown ? kWithoutCount : kWithCount;
  if (available < size) return 0;
  // The page count is only a hint; pages are made as their segments appear.
  fileFlags = flags;
  return static_cast<int64_t>(size);
}

int64_t Jbig2DecoderState::ReadSegmentHeader(const uint8_t* bytes, size_t available) {
  Jbig2SegmentHeader header;
  const int64_t size = ParseSegmentHeader(bytes, available, &header);
  if (size <= 0) return size;
  // Taken out now because the header is moved into the segment, while the order test below still
  // needs the number.
  const uint32_t number = header.number;
  Jbig2Segment* segment = CreateJbig2Segment(this, std::move(header));
  if (!segment) return -1;
  if (!segments.Push(segment)) {
    // The list did not take the segment, so the destructor would never reach it.
    delete segment;
    return -1;
  }
  segment->setPosition(segments.size() - 1);
  // Numbers 1, 2, 5 keep the flag; a 5 or a 3 after them clears it, and FindOwn then scans instead
  // of using binary search.
  if (segments.size() > 1 && segments[segments.size() - 2]->number() >= number)
    numbersAscending_ = false;
  return size;
}

int64_t Jbig2DecoderState::FeedCurrent(const uint8_t* bytes, size_t available) {
  return segments[current]->ReceiveData(bytes, available);
}

Jbig2Segment* Jbig2DecoderState::FindOwn(uint32_t number, size_t before) const {
  Jbig2Segment* const* first = segments.begin();
  // `before` may lie beyond the end, as the SIZE_MAX used for global states does.
  Jbig2Segment* const* last = first + std::min(before, segments.size());
  if (numbersAscending_) {
    const auto at = std::lower_bound(
        first, last, number, [](const Jbig2Segment* s, uint32_t n) { return s->number() < n; });
    return at != last && (*at)->number() == number ? *at : nullptr;
  }
  // Binary search needs strictly ascending numbers; without them the first match in stream order
  // wins.
  for (auto at = first; at != last; ++at)
    if ((*at)->number() == number) return *at;
  return nullptr;
}

Jbig2Segment* Jbig2DecoderState::FindReferred(uint32_t number, size_t position) const {
  // Only segments before `position` count, so a segment finds neither itself nor a later one, and
  // an own segment hides a global one with the same number.
  if (Jbig2Segment* own = FindOwn(number, position)) return own;
  // The global segments come before all of ours.
  for (const Jbig2DecoderState* g = global; g; g = g->global)
    if (Jbig2Segment* found = g->FindOwn(number, SIZE_MAX)) return found;
  return nullptr;
}

// The binary search relies on the ascending order that FindOrAddPage keeps.
Jbig2Page* Jbig2DecoderState::FindPage(uint32_t number) const {
  const auto at = std::lower_bound(pages.begin(), pages.end(), number,
                                   [](const Jbig2Page* p, uint32_t n) { return p->number < n; });
  return at != pages.end() && (*at)->number == number ? *at : nullptr;
}

// Returns null when memory runs out. With pages 1, 4 and 7, a new page 3 is pushed last, then
// swapped past 7 and 4.
Jbig2Page* Jbig2DecoderState::FindOrAddPage(uint32_t number) {
  if (Jbig2Page* page = FindPage(number)) return page;
  Jbig2Page* page = new Jbig2Page(number);
  if (!page) return nullptr;
  if (!pages.Push(page)) {
    delete page;
    return nullptr;
  }
  // Keep the numbers ascending: move the new record down to its place.
  for (size_t i = pages.size() - 1; i > 0 && pages[i - 1]->number > number; --i)
    std::swap(pages[i - 1], pages[i]);
  return page;
}

// Makes a record for each page that has a page information segment and returns the number of
// records. Repeated numbers find the record already made; when memory runs out, the count covers
// the records made so far.
uint32_t Jbig2DecoderState::PagesCount() {
  // In ascending order, so that each new record goes at the end.
  Jbig2Array<uint32_t> numbers;
  for (Jbig2Segment* segment : segments)
    if (segment->type() == kJbig2PageInformation && segment->page() != 0)
      if (!numbers.Push(segment->page())) break;
  std::sort(numbers.begin(), numbers.end());
  for (uint32_t number : numbers)
    if (!FindOrAddPage(number)) break;
  return static_cast<uint32_t>(pages.size());
}

int32_t Jbig2DecoderState::PreDecode() {
  // Group by page, in stream order within a page: sort (page, index) keys.
  Jbig2Array<uint64_t> keys;
  if (!keys.ReserveExact(segments.size())) return -1;
  // The page fills the high half of a key and the index the low half: page 2 at index 5 gives
  // 0x200000005. Segments of page 0 belong to no single page and are left out. These pushes cannot
  // fail, as the room is reserved above.
  for (size_t i = 0; i < segments.size(); ++i)
    if (segments[i]->page() != 0) keys.Push(uint64_t{segments[i]->page()} << 32 | i);
  std::sort(keys.begin(), keys.end());
  // Emptied first, so that a repeated call rebuilds the lists instead of adding every segment
  // twice.
  for (Jbig2Page* page : pages) page->segments.Truncate(0);
  for (size_t k = 0; k < keys.size();) {
    const uint32_t number = static_cast<uint32_t>(keys[k] >> 32);
    Jbig2Page* page = FindOrAddPage(number);
    if (!page) return -1;
    // Takes the run of keys with the same page; the cast to 32 bits cuts off the page and leaves
    // the segment's index.
    for (; k < keys.size() && static_cast<uint32_t>(keys[k] >> 32) == number; ++k)
      if (!page->segments.Push(segments[static_cast<uint32_t>(keys[k])])) return -1;
  }
  for (Jbig2Page* page : pages)
    if (PreparePage(page) < 0) return -1;
  return 0;
}

// Settles the page's size: from its page information segment, and for an unknown height from its
// end-of-stripe segments. A page whose size is known returns at once, so repeated calls cost
// little.
int32_t Jbig2DecoderState::PreparePage(Jbig2Page* page) {
  if (page->width != 0 && page->height != 0 && page->height != kJbig2UnknownHeight) return 0;
  // Before grouping the page's list is empty: look through every segment then.
  const Jbig2Array<Jbig2Segment*>& candidates = page->segments.empty() ? segments : page->segments;
  auto onPage = [&](const Jbig2Segment* s, uint8_t type) {
    return s->type() == type && s->page() == page->number;
  };
  if (page->width == 0) {
    for (Jbig2Segment* segment : candidates)
      if (onPage(segment, kJbig2PageInformation)) {
        // Whether this worked shows in the width and height, which are tested below.
        segment->Process(page);
        break;
      }
  }
  if (page->width == 0 || page->height == 0) return -1;
  if (page->height != kJbig2UnknownHeight) return 0;
  bool anyStripe = false;
  for (Jbig2Segment* segment : candidates)
    if (onPage(segment, kJbig2EndOfStripe)) {
      if (segment->Process(page) < 0) return -1;
      anyStripe = true;
    }
  if (!anyStripe) return -1;
  // Rows count from 0: a last stripe that ends at row 799 makes the page 800 rows high.
  page->height = page->lastStripeRow + 1;
  return 0;
}

int32_t Jbig2DecoderState::DecodePage(uint32_t number) {
  Jbig2Page* page = FindPage(number);
  // An unknown page is no error here; the caller notices it when GetPageData returns null.
  if (!page) return 0;
  if (page->width == 0 || PreparePage(page) < 0) return -1;
  // Creates and fills the bitmap only when there is none, as on the first call or after
  // FreePageData; an existing one keeps its content.
  if (!page->hasBitmap) {
    if (page->bitmap.Create(page->width, page->height) < 0) return -1;
    if (page->defaultPixel) Jbig2ImageFill(&page->bitmap.image(), 1);  // made white
    page->hasBitmap = true;
    page->blank = true;
    ++page->generation;
  }
  int32_t result = 0;
  // Each segment is processed whatever the ones before it returned, and the caller gets the result
  // of the last.
  for (Jbig2Segment* segment : page->segments) result = segment->Process(page);
  return result;
}

}  // namespace pdfcodecs
