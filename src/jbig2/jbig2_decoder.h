// The decoder state of DJbig2Codec: the input buffer and its parser, the segments in the
// order of their headers, and the pages built from them.
#ifndef PDFC_JBIG2_JBIG2_DECODER_H
#define PDFC_JBIG2_JBIG2_DECODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

class Jbig2HuffmanTable;
class Jbig2Segment;
struct Jbig2Page;

// What the parser expects next.
enum class Jbig2ParserState : uint8_t {
  kFileHeader = 0,     // the file header
  kSegmentHeader = 1,  // sequential: the next segment header
  kSegmentData = 2,    // sequential: the data of the segment just read
  kAllHeaders = 3,     // random access: headers up to the end of file segment
  kAllData = 4,        // random access: each segment's data, in header order
  kFileComplete = 5,   // random access: everything has arrived
  kFailed = 6,         // a bad file header or no memory: every later pump fails
};

// References nest no deeper than this (each step goes to a lower segment number, so there
// is no loop; the bound keeps hostile chains off the stack).
constexpr uint32_t kJbig2MaxReferralDepth = 256;

struct Jbig2DecoderState : MKAllocated {
  Jbig2DecoderState(uint32_t decoderMode, Jbig2DecoderState* globalState);
  ~Jbig2DecoderState();
  Jbig2DecoderState(const Jbig2DecoderState&) = delete;
  Jbig2DecoderState& operator=(const Jbig2DecoderState&) = delete;

  // Appends the bytes and parses what it can: 0 (more may come), 1 (a random-access file
  // is complete) or -1.
  int32_t Pump(const uint8_t* bytes, size_t count);

  // The segment `number` that the segment at `position` may refer to: one of this state's
  // that comes before it, else one of the global state's; null when there is none. Every
  // reference thus goes back in the stream, so references cannot loop.
  Jbig2Segment* FindReferred(uint32_t number, size_t position) const;

  int32_t PreDecode();
  uint32_t PagesCount();
  Jbig2Page* FindPage(uint32_t number) const;
  // Reads the page's size from its page information and stripes: 0 or -1.
  int32_t PreparePage(Jbig2Page* page);
  // 0 when there is no such page.
  int32_t DecodePage(uint32_t number);
  // Standard Huffman table B.(index + 1), built on first use and kept with the state; null
  // for an index past B.15 or when it cannot be built for lack of memory.
  const Jbig2HuffmanTable* StandardTable(uint32_t index);

  void* userValue = nullptr;
  DJbig2Callback callback1 = nullptr;
  DJbig2Callback callback2 = nullptr;
  Jbig2Array<uint8_t> input;
  size_t consumed = 0;
  Jbig2ParserState parser = Jbig2ParserState::kFileHeader;
  uint8_t fileFlags = 0;
  size_t current = 0;                  // the segment receiving data
  Jbig2Array<Jbig2Segment*> segments;  // owned
  uint32_t mode = 0;
  Jbig2DecoderState* global = nullptr;
  Jbig2Array<Jbig2Page*> pages;  // owned, ascending page numbers
  uint32_t referralDepth = 0;
  Jbig2HuffmanTable* standardTables[15] = {};  // owned, built on first use

 private:
  int32_t Parse();
  int64_t ReadFileHeader(const uint8_t* bytes, size_t available);
  // A header and its segment object: its size, 0 for more bytes, -1 for no memory.
  int64_t ReadSegmentHeader(const uint8_t* bytes, size_t available);
  // Hands bytes to segment `current`: bytes taken or -1.
  int64_t FeedCurrent(const uint8_t* bytes, size_t available);
  Jbig2Page* FindOrAddPage(uint32_t number);
  // Segment `number` among the first `before` segments.
  Jbig2Segment* FindOwn(uint32_t number, size_t before) const;
  bool numbersAscending_ = true;
};

// Counts one level of referral for as long as it lives.
class Jbig2ReferralDepth {
 public:
  explicit Jbig2ReferralDepth(Jbig2DecoderState* state) : state_(state) { ++state_->referralDepth; }
  ~Jbig2ReferralDepth() { --state_->referralDepth; }
  Jbig2ReferralDepth(const Jbig2ReferralDepth&) = delete;
  Jbig2ReferralDepth& operator=(const Jbig2ReferralDepth&) = delete;
  bool ok() const { return state_->referralDepth <= kJbig2MaxReferralDepth; }

 private:
  Jbig2DecoderState* state_;
};

}  // namespace pdfcodecs

#endif
