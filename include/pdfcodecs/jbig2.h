// JBIG2 (ITU-T T.88): the bilevel bitmap every region, symbol, pattern and page uses, and
// the codec that splits a JBIG2 file or embedded stream into segments and decodes its pages.
#ifndef PDFCODECS_JBIG2_H
#define PDFCODECS_JBIG2_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// A packed bilevel bitmap: rows top first, the leftmost pixel in the most significant bit,
// 1 = black. The stride is the byte width rounded up to a multiple of 4. `data` holds
// stride x height bytes from MKallocI, or is null when the bitmap could not be made.
struct DJBig2Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  unsigned char* data = nullptr;
};

// How a bitmap is combined onto another.
enum Jbig2ComposeOp : int32_t {
  kJbig2ComposeOr = 0,
  kJbig2ComposeAnd = 1,
  kJbig2ComposeXor = 2,
  kJbig2ComposeXnor = 3,
  kJbig2ComposeReplace = 4,
};

struct Jbig2DecoderState;
class Jbig2EncoderState;
class Jbig2PageCoder;

// One segment's header as the decoder read it, for listing a stream. `referred` points
// into the decoder state and stays valid while the codec keeps that state.
struct DJbig2SegmentSummary {
  uint32_t number = 0;
  uint8_t type = 0;         // flags & 0x3F
  uint8_t flags = 0;        // the segment flags byte
  uint32_t page = 0;        // the page association; 0 for none
  uint32_t dataLength = 0;  // 0xFFFFFFFF: not known in advance
  uint32_t received = 0;    // the data bytes held (a decoded segment may have let them go)
  uint32_t referredCount = 0;
  const uint32_t* referred = nullptr;
};

// What the data header of a region, symbol dictionary or text region says, for listing a
// stream. Filled while the segment holds its data (before its page is decoded).
struct DJbig2SegmentFields {
  bool region = false;  // a region segment: the region fields are set
  uint32_t regionWidth = 0, regionHeight = 0, regionX = 0, regionY = 0;
  int32_t combinationOperator = 0;  // Jbig2ComposeOp
  bool symbolDictionary = false;    // the dictionary fields are set
  bool textRegion = false;          // the text region fields are set (and the region ones)
  bool huffman = false;             // Huffman-coded, else arithmetic
  bool refinement =
      false;  // a dictionary's refinement/aggregation, a text region's refined instances
  uint32_t exportedSymbols = 0, newSymbols = 0;  // symbol dictionary
  uint32_t instances = 0, strips = 0;            // text region
  uint8_t referenceCorner = 0;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool transposed = false;
};

// How a page is striped, from its page information.
struct DJbig2PageStriping {
  bool striped = false;
  uint32_t maxStripeSize = 0;
};

// The two functions InitDecoder stores for its caller; the decoder never calls them.
using DJbig2Callback = int32_t (*)(void* userValue);

// The JBIG2 codec. Decoding: InitDecoder, then PumpData with the stream in pieces of any
// size, then PreDecode, then the page calls. Page indexes are 0-based (page number
// index + 1). Page bitmaps are DJBig2Image rows, 1 = black.
//
// Encoding: InitEncoder with the options, AddPage for each page, then Encode. Bits 4-7 of
// the options are the page mode: 0 one generic region over the page, 1 one generic region
// over the box of the black pixels (the whole page when there is none), 2 a symbol
// dictionary and a text region; other modes fail. Option bit 0x100 adds an end-of-page
// segment after every page. Everything is coded arithmetically with generic template 0.
// A codec is either a decoder or an encoder: each Init releases what the other made.
//
// A global codec given to InitDecoder lends its segments to this one and must outlive it.
// A copy shares nothing with its original: it is an empty codec (no decoder state, every
// call fails until InitDecoder); assigning over a codec releases what it held.
class PDFC_API DJbig2Codec : public MKAllocated {
 public:
  // Mode bit 0 of InitDecoder: the data is an embedded stream, without file header.
  static constexpr uint32_t kEmbeddedStream = 0x01;
  // Flags bit 0: a decoder state is attached; bit 1: an encoder state.
  static constexpr uint32_t kHasDecoder = 0x01;
  static constexpr uint32_t kHasEncoder = 0x02;
  // Encode flags: write the file header first; with it, sequential organisation (else
  // random access: every segment header, ended by an end of file, before all data);
  // append an end-of-file segment. Without the file header the segments are an embedded
  // stream's, one header followed by its data.
  static constexpr uint32_t kEncodeSequential = 0x1000;
  static constexpr uint32_t kEncodeFileHeader = 0x2000;
  static constexpr uint32_t kEncodeEndOfFile = 0x4000;

  DJbig2Codec() = default;
  DJbig2Codec(const DJbig2Codec&) {}
  DJbig2Codec& operator=(const DJbig2Codec& other);
  ~DJbig2Codec();

  // Makes a fresh decoder state (releasing one held before): 0, or -1 when memory runs out.
  int32_t InitDecoder(uint32_t mode, DJbig2Codec* global, DJbig2Callback callback1,
                      DJbig2Callback callback2, void* userValue);
  // 0 = all usable data taken (more may come), 1 = a random-access file is complete,
  // -1 = no decoder state, not a JBIG2 file header, or no memory (after those two the
  // input is given up and every later call fails too).
  int32_t PumpData(const unsigned char* bytes, uint32_t count);
  // Groups the segments by page and prepares every page: 0, or -1.
  int32_t PreDecode();
  uint32_t GetPagesCount();
  // 0; kErrNoPage when there is no such page; -1 when it cannot be prepared or there is no
  // decoder state.
  int32_t GetPageInfo(uint32_t pageIndex, uint32_t& width, uint32_t& height, uint32_t& xResolution,
                      uint32_t& yResolution);
  // Builds the page bitmap and runs every segment of the page: the last segment's result,
  // -1 when the page cannot be prepared or its bitmap cannot be made, 0 for no such page.
  int32_t DecodePage(uint32_t pageIndex);
  // The page bitmap's bits (stride a multiple of 4), or null.
  unsigned char* GetPageData(uint32_t pageIndex);
  // Releases the page bitmap; a later DecodePage draws the page again.
  void FreePageData(uint32_t pageIndex);

  // Listing a stream (our additions to the decoder's queries, for tools that show what a
  // stream holds). The segments read so far, in the order of their headers.
  uint32_t GetSegmentsCount();
  // 0, or -1 when there is no such segment or no decoder state.
  int32_t GetSegmentSummary(uint32_t segmentIndex, DJbig2SegmentSummary& summary);
  // The fields of segment `segmentIndex`'s data header: 0 (nothing set for a kind without
  // such fields, or data not held), or -1 when there is no such segment or decoder state.
  int32_t GetSegmentFields(uint32_t segmentIndex, DJbig2SegmentFields& fields);
  // The page's striping, its page prepared as GetPageInfo does: 0; kErrNoPage when there
  // is no such page; -1 when it cannot be prepared or there is no decoder state.
  int32_t GetPageStriping(uint32_t pageIndex, DJbig2PageStriping& striping);

  // Makes a fresh encoder state with `options` (releasing any state held before). When
  // memory runs out the codec stays without one, and AddPage and Encode fail.
  void InitEncoder(uint32_t options);
  // Adds a copy of `image` (1 = black) as the next page: 0; -1 when the codec is not an
  // encoder, the image is null or has no bits, or a side is 0 or width x height does not
  // fit in 32 bits; kErrNoMemory.
  int32_t AddPage(DJBig2Image* image);
  // The same from `height` rows of (width + 7) / 8 bytes, `stride` bytes apart in `data`
  // (stride 0: the DJBig2Image stride of that width).
  int32_t AddPage(unsigned char* data, uint32_t width, uint32_t height, int32_t stride);
  // Encodes every page added, in order, and writes the result to `stream` as the flags say
  // (kEncode...). The pages are coded in memory first, so on kErrNoMemory nothing is
  // written. 0, a stream's result code, kErrNoMemory, or -1 when the codec is not an
  // encoder or the page mode is not supported.
  int32_t Encode(DSIO* stream, uint32_t flags);

 private:
  void ReleaseDecoder();
  void ReleaseEncoder();

  uint32_t flags = 0;
  Jbig2DecoderState* state = nullptr;
  Jbig2EncoderState* encoder = nullptr;
};

// The buffer-driven single-page encoder: StartPage, the page's rows through SetInBuffer
// (in PDF polarity, 0 = black, (width + 7) / 8 bytes each, in pieces of any size), Encode,
// EndPage, Finish; the bytes produced are taken with GetAvailOut and SetOutBuffer at any
// time. A page is a page information segment and one generic region (template 0,
// arithmetic); StartPage flag 1 codes only the box of the black pixels. StartPage flag 2
// codes the page as a symbol dictionary of its connected components and a text region
// over the whole page; a page more than half black, or one whose analysis fails, is coded
// as the generic region instead.
// Results are 0 or negative; a buffer that could not grow fails the call that needed it
// (-1, with OutOfMemory true), so no short stream is ever reported as whole.
class PDFC_API DJBIG2_Codec : public MKAllocated {
 public:
  static constexpr uint32_t kBoundingBox = 0x01;
  static constexpr uint32_t kSymbols = 0x02;

  DJBIG2_Codec();
  DJBIG2_Codec(const DJBIG2_Codec&) = delete;
  DJBIG2_Codec& operator=(const DJBIG2_Codec&) = delete;
  ~DJBIG2_Codec();

  // Stores both values, which change nothing: 0, or -1 when memory for the codec's state
  // ran out at construction.
  int32_t InitEncoder(uint32_t a, int32_t b);
  // Not supported: -1.
  int32_t AddInfo(const char16_t* key, const char16_t* value);
  // Begins the next page (numbered from 1): writes its page information (the resolutions
  // given, page flags pageFlags | 1) and makes the page bitmap. 0; -1 when a side is 0,
  // width x height does not fit in 32 bits, or memory runs out.
  int32_t StartPage(uint32_t width, uint32_t height, uint32_t flags, uint32_t xResolution,
                    uint32_t yResolution, uint32_t pageFlags);
  // Copies rows on from where the last call stopped: 1 while rows are missing (also for
  // len 0), 0 once the page is complete (extra bytes are ignored); -1 without a page or
  // for null data.
  int32_t SetInBuffer(unsigned char* data, uint32_t len);
  // Codes the page: 0; -1 before every row has come, without a page, or when memory runs
  // out.
  int32_t Encode();
  // Ends the page, with an end-of-page segment when asked, and releases its bitmap: 0, or
  // -1 when memory runs out.
  int32_t EndPage(int32_t withEndOfPage);
  // An end-of-file segment when asked: 0, or -1 when memory runs out.
  int32_t Finish(int32_t withEndOfFile);
  // The bytes produced and not yet taken.
  int32_t GetAvailOut();
  // Moves min(size, waiting) produced bytes to `dest`: 0.
  int32_t SetOutBuffer(unsigned char* dest, uint32_t size);
  // Whether a call failed for want of memory (our addition, for the filter's result).
  bool OutOfMemory() const;

 private:
  Jbig2PageCoder* coder = nullptr;
};

// Decodes the first page of an embedded JBIG2 stream (`length` bytes of `in` from
// `start`), with the JBIG2Globals data (`globalsLength` bytes of `globals` from
// `globalsStart`; none when `globals` is null or the length 0), and writes its rows in PDF
// polarity (0 = black): (width + 7) / 8 bytes each, or with `padded` the page's stride (a
// multiple of 4 bytes) in one write. `width` and `height` receive the page size.
// 0, a stream's result code, kErrNoMemory, or kErrDamaged when no page decodes (also a
// page whose width x height does not fit in 32 bits, refused before any allocation).
PDFC_API int32_t JBIG2Decode(DSIO* out, DSIO* in, int64_t start, int64_t length, DSIO* globals,
                             int64_t globalsStart, int64_t globalsLength, uint32_t& width,
                             uint32_t& height, int32_t padded);

// Encodes one page of `height` rows of (width + 7) / 8 bytes in PDF polarity, read from
// the start of `in`, as the segments of an embedded stream with DJbig2Codec. `options`
// bits 0-3: the page mode (0 whole page, 1 bounding box, 2 symbols); bit 4: an end-of-page
// segment. `reserved` is not used. 0, a stream's result code, kErrLimits for a side of 0
// or more than 32 bits of pixels, kErrNoMemory, or -1 for an unsupported mode.
PDFC_API int32_t JBIG2Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height,
                             uint32_t reserved, uint32_t options);
// Encodes one page read the same way with DJBIG2_Codec: page information and one generic
// region; `flags` bit 0 codes the box of the black pixels only. `reserved` is not used.
// 0, a stream's result code, kErrNoMemoryF4, or kErrCodecUnfinished (no such page, too
// few input bytes, encoding failed).
PDFC_API int32_t JBIG2Encode2(DSIO* out, DSIO* in, uint32_t width, uint32_t height,
                              uint32_t reserved, uint32_t flags);

}  // namespace pdfcodecs

#endif
