/*
 * Reads segment headers and carries a segment from arriving data to its cached result. The parsed
 * header moves into the segment, ReceiveData gathers the bytes it announces, and Process runs the
 * kind's Decode behind guards against re-entry and needless repeats. ProcessReferred and
 * EncodeReferred resolve the referred-to numbers through the owner and stop at the first negative
 * result.
 */
#include "jbig2/jbig2_segment.h"

#include <algorithm>
#include <utility>

#include "jbig2/jbig2_decoder.h"
#include "jbig2/jbig2_page.h"

namespace pdfcodecs {

uint32_t Jbig2ReadBE(const uint8_t* data, size_t size, size_t at, size_t n) {
  uint32_t value = 0;
  for (size_t i = 0; i < n; ++i) value = value << 8 | (at + i < size ? data[at + i] : 0);
  return value;
}

int64_t ParseSegmentHeader(const uint8_t* bytes, size_t available, Jbig2SegmentHeader* header) {
  // Number 4, flags 1, count 1, page 1 and data length 4 bytes, with nothing referred to.
  constexpr size_t kShortest = 11;
  if (available < kShortest) return 0;
  const uint32_t number = Jbig2ReadBE(bytes, available, 0, 4);
  const uint8_t flags = bytes[4];
  size_t at = 5;
  uint32_t count = bytes[at] >> 5;
  if (count < 7) {
    at += 1;
  } else {
    count = Jbig2ReadBE(bytes, available, at, 4) & 0x1FFFFFFF;
    // 4 bytes, then one retention bit for this segment and each referred one.
    at += 4 + (uint64_t{count} + 1 + 7) / 8;
  }
  const size_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  const size_t pageSize = flags & 0x40 ? 4 : 1;
  // Segment 300 with two references and a one-byte page takes 4 + 1 + 1 + 2 * 2 + 1 + 4 = 15
  // bytes. Testing the sum before ReserveExact keeps a huge count from reserving memory ahead of
  // its bytes, and leaves the caller's header untouched.
  const uint64_t total = uint64_t{at} + uint64_t{count} * numberSize + pageSize + 4;
  if (total > available) return 0;
  Jbig2Array<uint32_t> referred;
  if (!referred.ReserveExact(count)) return -1;
  for (uint32_t i = 0; i < count; ++i, at += numberSize)
    referred.Push(Jbig2ReadBE(bytes, available, at, numberSize));
  header->number = number;
  header->flags = flags;
  header->page = Jbig2ReadBE(bytes, available, at, pageSize);
  at += pageSize;
  header->dataLength = Jbig2ReadBE(bytes, available, at, 4);
  header->referred = std::move(referred);
  return static_cast<int64_t>(total);
}

Jbig2Segment::Jbig2Segment(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header)
    : owner_(owner), header_(std::move(header)) {}

Jbig2Segment::~Jbig2Segment() = default;

int64_t Jbig2Segment::ReceiveData(const uint8_t* bytes, size_t count) {
  size_t take = count;
  size_t limit = SIZE_MAX;
  if (header_.dataLength != kJbig2UnknownLength) {
    limit = header_.dataLength;
    take = std::min(count, limit - data_.size());
  }
  if (take == 0) return 0;
  // Grow by doubling as bytes arrive, never beyond what the length allows.
  const size_t want = data_.size() + take;
  if (want > data_.capacity()) {
    const size_t doubled = std::max<size_t>(data_.capacity() * 2, 256);
    // With a data length of 1000, chunks of 100, 300 and 600 bytes reserve 256, 512 and then 1000,
    // not 1024.
    if (!data_.ReserveExact(std::min(std::max(want, doubled), limit))) return -1;
  }
  data_.Append(bytes, take);
  return static_cast<int64_t>(take);
}

bool Jbig2Segment::DataComplete() const {
  return header_.dataLength != kJbig2UnknownLength && data_.size() == header_.dataLength;
}

int32_t Jbig2Segment::Process(Jbig2Page* page) {
  if (processing_) return -1;
  const bool draws = DrawsOnPage();
  const uint32_t generation = draws && page ? page->generation : 0;
  // A failed result is cached too. A drawing segment decodes again only when the page's generation
  // differs from drawnOn_, which is why its data is kept below.
  if (processed_ && (!draws || generation == drawnOn_)) return result_;
  processing_ = true;
  result_ = Decode(page);
  processing_ = false;
  processed_ = true;
  drawnOn_ = generation;
  if (!draws && !KeepsData()) ReleaseData();
  return result_;
}

Jbig2Segment* Jbig2Segment::Referred(size_t index) const {
  if (index >= header_.referred.size()) return nullptr;
  return owner_->FindReferred(header_.referred[index], position_);
}

int32_t Jbig2Segment::ProcessReferred(Jbig2Page* page) {
  Jbig2ReferralDepth depth(owner_);
  if (!depth.ok()) return -1;
  for (size_t i = 0; i < header_.referred.size(); ++i) {
    Jbig2Segment* segment = Referred(i);
    // A number that resolves to no segment is skipped, not treated as a failure.
    if (!segment) continue;
    const int32_t result = segment->Process(page);
    if (result < 0) return result;
  }
  return 0;
}

int32_t Jbig2Segment::EncodeReferred(Jbig2Encoding* out) {
  for (size_t i = 0; i < header_.referred.size(); ++i) {
    Jbig2Segment* segment = Referred(i);
    if (!segment) continue;
    const int32_t result = segment->Encode(out);
    if (result < 0) return result;
  }
  return 0;
}

// Kinds without an override write nothing and count as success in EncodeReferred.
int32_t Jbig2Segment::Encode(Jbig2Encoding*) {
  return 0;
}

}  // namespace pdfcodecs
