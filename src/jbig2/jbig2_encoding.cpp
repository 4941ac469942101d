/*
 * Collects segments in memory, then writes them out in one go. A new segment takes its number from
 * the length of the list, so number and position stay in step. Writing checks the data buffers
 * first, then builds the headers in one buffer, and only after that sends anything to the stream,
 * in the order the layout asks for.
 */
#include "jbig2/jbig2_encoding.h"

#include <utility>

#include "frame/stream_io.h"
#include "jbig2/segment_header_writer.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

Jbig2OutSegment* Jbig2Encoding::Add(uint8_t type, uint32_t page, const uint32_t* referred,
                                    size_t count) {
  return Add(type, page, Jbig2OutBuffer(), referred, count);
}

Jbig2OutSegment* Jbig2Encoding::Add(uint8_t type, uint32_t page, Jbig2OutBuffer&& data,
                                    const uint32_t* referred, size_t count) {
  // Room in the list is secured first, so the Push below needs no allocation that could fail once
  // the segment exists.
  if (!segments.Reserve(segments.size() + 1)) return nullptr;
  Jbig2OutSegment* segment = new Jbig2OutSegment;
  if (!segment) return nullptr;
  if (!segment->header.referred.ReserveExact(count)) {
    delete segment;
    return nullptr;
  }
  segment->header.referred.Append(referred, count);
  segment->header.number = NextNumber();
  segment->header.flags = type;
  segment->header.page = page;
  segment->data = std::move(data);
  segments.Push(segment);
  return segment;
}

// Numbers follow the list: after cutting five segments to three, the next one added is number 4
// again.
void Jbig2Encoding::Truncate(size_t n) {
  for (size_t i = n; i < segments.size(); ++i) delete segments[i];
  if (n < segments.size()) segments.Truncate(n);
}

namespace {

// Where each segment's header lies in the one buffer of all headers.
struct HeaderSpans {
  Jbig2OutBuffer bytes;
  Jbig2Array<size_t> ends;  // the end of the file header (0 when none), then of each header
};

bool BuildHeaders(Jbig2Encoding& encoding, const Jbig2Layout& layout, HeaderSpans* spans) {
  if (!spans->ends.ReserveExact(encoding.count() + 1)) return false;
  if (layout.fileHeader && !Jbig2WriteFileHeader(layout.sequential, layout.pages, &spans->bytes))
    return false;
  spans->ends.Push(spans->bytes.size());
  for (size_t i = 0; i < encoding.count(); ++i) {
    Jbig2OutSegment& segment = encoding.at(i);
    // Add can return a segment with empty data for the caller to fill, so the length is settled
    // only here; Write has checked that it fits 32 bits.
    segment.header.dataLength = static_cast<uint32_t>(segment.data.size());
    if (!Jbig2WriteSegmentHeader(segment.header, &spans->bytes)) return false;
    spans->ends.Push(spans->bytes.size());
  }
  return true;
}

}  // namespace

int32_t Jbig2Encoding::Write(DSIO* stream, const Jbig2Layout& layout) {
  for (size_t i = 0; i < count(); ++i)
    if (!at(i).data.ok() || at(i).data.size() > UINT32_MAX) return kErrNoMemory;
  HeaderSpans spans;
  if (!BuildHeaders(*this, layout, &spans)) return kErrNoMemory;
  StreamSink sink(stream);
  // If the file header took 13 bytes and the first segment header 11, `ends` starts 13, 24, and i
  // = 1 writes 11 bytes from offset 13.
  auto header = [&](size_t i) {  // i = 0 is the file header
    const size_t from = i ? spans.ends[i - 1] : 0;
    const size_t size = spans.ends[i] - from;
    return size ? sink.Write(spans.bytes.data() + from, size) : kOk;
  };
  auto data = [&](size_t i) {
    const Jbig2OutBuffer& d = at(i).data;
    return d.empty() ? kOk : sink.Write(d.data(), d.size());
  };
  int32_t r = header(0);
  if (layout.sequential) {
    for (size_t i = 0; i < count() && !Failed(r); ++i) {
      r = header(i + 1);
      if (!Failed(r)) r = data(i);
    }
  } else {
    // Both loops test the same `r`, so a failed header also keeps the data from being written.
    for (size_t i = 0; i < count() && !Failed(r); ++i) r = header(i + 1);
    for (size_t i = 0; i < count() && !Failed(r); ++i) r = data(i);
  }
  return r;
}

}  // namespace pdfcodecs
