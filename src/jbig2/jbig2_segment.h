// The segment: its header (number, flags, referred-to segments, page, data length), the
// data it receives, and the operations every segment kind implements.
#ifndef PDFC_JBIG2_JBIG2_SEGMENT_H
#define PDFC_JBIG2_JBIG2_SEGMENT_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

struct Jbig2DecoderState;
struct Jbig2Page;
struct Jbig2Encoding;  // the encoder's output; defined by the encoder

// A data length of this value: not known in advance.
constexpr uint32_t kJbig2UnknownLength = 0xFFFFFFFF;

// The segment types the decoder tells apart.
enum Jbig2SegmentType : uint8_t {
  kJbig2SymbolDictionary = 0,
  kJbig2IntermediateTextRegion = 4,
  kJbig2ImmediateTextRegion = 6,
  kJbig2ImmediateLosslessTextRegion = 7,
  kJbig2PatternDictionary = 16,
  kJbig2IntermediateHalftoneRegion = 20,
  kJbig2ImmediateHalftoneRegion = 22,
  kJbig2ImmediateLosslessHalftoneRegion = 23,
  kJbig2IntermediateGenericRegion = 36,
  kJbig2ImmediateGenericRegion = 38,
  kJbig2ImmediateLosslessGenericRegion = 39,
  kJbig2IntermediateRefinementRegion = 40,
  kJbig2ImmediateRefinementRegion = 42,
  kJbig2ImmediateLosslessRefinementRegion = 43,
  kJbig2PageInformation = 48,
  kJbig2EndOfPage = 49,
  kJbig2EndOfStripe = 50,
  kJbig2EndOfFile = 51,
  kJbig2Profiles = 52,
  kJbig2Tables = 53,
  kJbig2Extension = 62,
};

struct Jbig2SegmentHeader {
  uint32_t number = 0;
  uint8_t flags = 0;  // bits 0-5 type, bit 6 four-byte page association, bit 7 deferred
  uint32_t page = 0;
  uint32_t dataLength = 0;
  Jbig2Array<uint32_t> referred;

  uint8_t type() const { return flags & 0x3F; }
};

// Reads one segment header from `bytes`: the header's size, 0 when more bytes are needed,
// or -1 when the referred-to numbers cannot be stored.
int64_t ParseSegmentHeader(const uint8_t* bytes, size_t available, Jbig2SegmentHeader* header);

// Reads a big-endian value of `n` bytes at `at` of `data`; bytes beyond `size` count as 0.
uint32_t Jbig2ReadBE(const uint8_t* data, size_t size, size_t at, size_t n);

// Every segment kind derives from this. The first seven virtual operations keep this order.
// A new kind is a class in a file of its own plus one row of the factory (jbig2_factory.cpp);
// it overrides Decode (the work of Process, run once), and ReceiveData / DataComplete only
// when its data length may be unknown.
class Jbig2Segment : public MKAllocated {
 public:
  Jbig2Segment(Jbig2DecoderState* owner, Jbig2SegmentHeader&& header);
  Jbig2Segment(const Jbig2Segment&) = delete;
  Jbig2Segment& operator=(const Jbig2Segment&) = delete;

  // 1.
  virtual ~Jbig2Segment();
  // 2. Appends at most what the data length still owes (all of it when the length is
  // unknown); the bytes taken, or -1 when the data cannot be stored.
  virtual int64_t ReceiveData(const uint8_t* bytes, size_t count);
  // 3. Decodes the segment once (an immediate region also composes onto `page`); later
  // calls return the first call's result. A segment met again while it is being processed
  // (a loop of references) fails.
  virtual int32_t Process(Jbig2Page* page);
  // 4. No kind answers it.
  virtual const void* Query() const { return nullptr; }
  // 5. Processes every referred-to segment that exists, in order, up to the first failure.
  virtual int32_t ProcessReferred(Jbig2Page* page);
  // 6, 7. The encoder's.
  virtual int32_t EncodeReferred(Jbig2Encoding* out);
  virtual int32_t Encode(Jbig2Encoding* out);

  // Whether all of the data has arrived (never, for an unknown length that takes the rest).
  virtual bool DataComplete() const;
  // Fills in what the data header says, while the data is held (a listing's fields).
  virtual void Describe(DJbig2SegmentFields* /*fields*/) const {}
  // The region an intermediate region segment decoded, for a later refinement; else null.
  virtual const DJBig2Image* RegionBitmap() const { return nullptr; }
  // Whether processing draws onto the page (immediate regions). Such a segment keeps its
  // data and draws again onto each new bitmap of its page; any other kind decodes once and
  // releases its data.
  virtual bool DrawsOnPage() const { return false; }

  uint32_t number() const { return header_.number; }
  uint8_t type() const { return header_.type(); }
  uint8_t flags() const { return header_.flags; }
  uint32_t page() const { return header_.page; }
  uint32_t dataLength() const { return header_.dataLength; }
  const Jbig2Array<uint32_t>& referred() const { return header_.referred; }
  const uint8_t* data() const { return data_.data(); }
  size_t received() const { return data_.size(); }
  bool processed() const { return processed_; }
  Jbig2DecoderState* owner() const { return owner_; }
  // The place of its header among its decoder's segments.
  size_t position() const { return position_; }
  void setPosition(size_t position) { position_ = position; }

  // The referred-to segment at `index` of the list, or null when there is none.
  Jbig2Segment* Referred(size_t index) const;

 protected:
  // The work of Process. The data stays until it returns.
  virtual int32_t Decode(Jbig2Page* page) = 0;
  // Whether the data stays after decoding (it does too for a segment that draws on a page).
  virtual bool KeepsData() const { return false; }
  void ReleaseData() { data_.Clear(); }
  Jbig2Array<uint8_t>& mutableData() { return data_; }

 private:
  Jbig2DecoderState* owner_;
  Jbig2SegmentHeader header_;
  Jbig2Array<uint8_t> data_;
  size_t position_ = 0;
  bool processed_ = false;
  bool processing_ = false;
  uint32_t drawnOn_ = 0;  // the page bitmap generation last drawn onto
  int32_t result_ = 0;
};

}  // namespace pdfcodecs

#endif
