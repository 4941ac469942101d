// Decoded image samples on their way out: whole pixels gathered across the decoder's
// writes, the library's B, G, R order turned into PDF's R, G, B, and for a picture JPEG's
// CMYK shown as RGB.
#ifndef PDFC_TOOLS_PIXEL_SINK_H
#define PDFC_TOOLS_PIXEL_SINK_H

#include <cstdint>
#include <vector>

#include "filter_table.h"
#include "jpeg_pixels.h"
#include "pdfcodecs/dsio.h"
#include "write_only_stream.h"

namespace pdfcodecs_tool {

struct PixelForm {
  uint32_t bytes = 1;     // per pixel as the decoder writes it: 1, 3 or 4
  bool reversed = false;  // 3 bytes B, G, R
  bool shown = false;     // converted by `pixels` for a picture
  JpegPixels pixels = JpegPixels::kGrey;
};

class PixelSink : public WriteOnlyStream {
 public:
  PixelSink(pdfcodecs::DSIO* target, const PixelForm& form);
  // Before the first write: a form known only once the decoder has read the header.
  void SetForm(const PixelForm& form);

  // Once the decoder is done: hands on what is held (a part pixel as it is); 0 or the
  // first write failure.
  int32_t Finish();
  // The bytes the decoder wrote, and the first failure writing them on (0: none).
  int64_t Received() const { return accepted_; }
  int32_t Failure() const { return failure_; }

  int64_t Write(const void* buf, int32_t len) override;

 private:
  void Flush();

  pdfcodecs::DSIO* target_;
  PixelForm form_;
  std::vector<uint8_t> pixels_;  // whole pixels waiting, and a part of the next
  size_t filled_ = 0;
  int32_t failure_ = 0;
};

// The shape of a picture of rows of `width` pixels of `colours` samples of `bits` bits.
PictureShape PixelPicture(uint32_t width, uint32_t colours, int32_t bits = 8);

}  // namespace pdfcodecs_tool

#endif
