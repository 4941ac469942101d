// The page encoder behind DJbig2Codec's encoder side: the pages added, each a private copy,
// and the segments each page becomes by the page mode of the options.
#ifndef PDFC_JBIG2_PAGE_ENCODER_H
#define PDFC_JBIG2_PAGE_ENCODER_H

#include <cstdint>

#include "jbig2/jbig2_array.h"
#include "jbig2/jbig2_encoding.h"
#include "jbig2/jbig2_image.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// How a page is shown: bits 4-7 of the options.
enum Jbig2PageMode : uint32_t {
  kJbig2ModeWholePage = 0,    // one generic region over the page
  kJbig2ModeBoundingBox = 1,  // one generic region over the box of the black pixels
  kJbig2ModeSymbols = 2,      // a symbol dictionary and a text region
};
constexpr uint32_t kJbig2ModeShift = 4;
constexpr uint32_t kJbig2ModeMask = 0xF;
// Option bit: an end-of-page segment after every page.
constexpr uint32_t kJbig2OptionEndOfPage = 0x100;

// Whether a page of this size can be encoded: neither side 0 and width x height within
// 32 bits. Checked before anything is allocated or copied.
constexpr bool Jbig2EncodablePage(uint32_t width, uint32_t height) {
  return width && height && uint64_t{width} * height <= UINT32_MAX;
}

class Jbig2SymbolPageEncoder;

struct Jbig2EncoderPage : MKAllocated {
  uint32_t number = 0;  // 1-based, in the order added
  Jbig2Bitmap image;    // 1 = black, bits after a row's last pixel cleared
  uint8_t flags = 0;    // 1 once encoded
};

// The whole page as one generic region at (0, 0): page mode 0, and what other modes fall
// back to. 0 or kErrNoMemory.
int32_t Jbig2AddWholePageRegion(const Jbig2EncoderPage& page, Jbig2Encoding* encoding);

class Jbig2EncoderState : public MKAllocated {
 public:
  explicit Jbig2EncoderState(uint32_t options) : options_(options) {}
  Jbig2EncoderState(const Jbig2EncoderState&) = delete;
  Jbig2EncoderState& operator=(const Jbig2EncoderState&) = delete;
  ~Jbig2EncoderState();

  // Adds a copy of `height` rows of (width + 7) / 8 bytes, `stride` bytes apart from
  // `rows` (1 = black): 0, -1 for no rows or a size that cannot be encoded, kErrNoMemory.
  int32_t AddPage(const uint8_t* rows, uint32_t width, uint32_t height, int64_t stride);
  // Encodes every page added and writes the segments with the layout `flags` selects
  // (DJbig2Codec::Encode). Everything is coded in memory first: a failed allocation
  // (kErrNoMemory) writes nothing. 0, -1 for an unsupported page mode, kErrNoMemory, or
  // the code of the first failing write.
  int32_t Encode(DSIO* stream, uint32_t flags);

 private:
  int32_t AddPageSegments(Jbig2EncoderPage* page, Jbig2SymbolPageEncoder* symbols,
                          Jbig2Encoding* encoding);

  uint32_t options_;
  Jbig2Array<Jbig2EncoderPage*> pages_;
};

}  // namespace pdfcodecs

#endif
