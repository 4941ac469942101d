// The state behind DJBIG2_Codec: one page at a time, from its rows pushed in pieces to the
// segments of its page information and generic region, all in one output buffer that the
// caller drains.
#ifndef PDFC_JBIG2_PAGE_CODER_H
#define PDFC_JBIG2_PAGE_CODER_H

#include <cstddef>
#include <cstdint>

#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_out_buffer.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

class Jbig2PageCoder : public MKAllocated {
 public:
  int32_t StartPage(uint32_t width, uint32_t height, uint32_t flags, uint32_t xResolution,
                    uint32_t yResolution, uint32_t pageFlags);
  int32_t SetInBuffer(const uint8_t* data, uint32_t len);
  int32_t Encode();
  int32_t EndPage(bool withEndOfPage);
  int32_t Finish(bool withEndOfFile);

  size_t Waiting() const { return out_.size(); }
  // Moves min(size, waiting) bytes to `dest`.
  void Take(uint8_t* dest, size_t size);
  bool outOfMemory() const { return outOfMemory_; }

 private:
  // Where the page is.
  enum class Phase {
    kNoPage,     // before StartPage, after EndPage
    kReceiving,  // rows still missing
    kComplete,   // every row has come
    kEncoded,    // its region is written
  };

  int32_t NoMemory() {
    outOfMemory_ = true;
    return -1;
  }
  // Appends a segment of `type` for `page` with `data` (none when null), referring to the
  // `count` segments at `referred`: false when the buffer cannot take it.
  bool AddSegment(uint8_t type, uint32_t page, const Jbig2OutBuffer* data,
                  const uint32_t* referred = nullptr, size_t count = 0);
  int32_t EncodeSymbols();
  int32_t EncodeRegion();

  Jbig2OutBuffer out_;
  uint32_t segments_ = 0;
  uint32_t pages_ = 0;
  Phase phase_ = Phase::kNoPage;
  Jbig2Bitmap image_;  // the rows as given (0 = black) until Encode
  uint64_t received_ = 0;
  uint64_t needed_ = 0;
  uint32_t flags_ = 0;
  bool outOfMemory_ = false;
};

}  // namespace pdfcodecs

#endif
