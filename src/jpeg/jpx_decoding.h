// One decoding of a JPEG 2000 image with OpenJPEG over the JPEG2000 callbacks: the format is
// told from the first bytes, the header read, the image's size checked, then the image
// decoded.
#ifndef PDFC_JPEG_JPX_DECODING_H
#define PDFC_JPEG_JPX_DECODING_H

#include <cstdint>

#include "jpeg/jpx_callback_stream.h"
#include "jpeg/jpx_opj.h"
#include "pdfcodecs/jpx.h"

namespace pdfcodecs {

// Components one image may have.
constexpr uint32_t kJpxMaxComponents = 64;
// Samples (width x height x components of the image area) one image may have. OpenJPEG
// holds each in 4 bytes and clears the whole image before decoding into it, so a few bytes
// of header could otherwise claim gigabytes: 2^28 samples (1 GiB in OpenJPEG) is a
// 16384 x 16384 grey page or a 600 dpi A3 colour scan.
constexpr uint64_t kJpxMaxSamples = uint64_t{1} << 28;

class JpxDecoding {
 public:
  explicit JpxDecoding(JPEG2000& codec) : position_{&codec} {}

  // Detects the format and reads the main header. kOk; kErrNoMemory when the stream cannot
  // be made; kErrHeader for data OpenJPEG cannot read or an image above `maxSamples`;
  // kErrFormat for more than kJpxMaxComponents components.
  int32_t ReadHeader(uint64_t maxSamples = kJpxMaxSamples);
  // Decodes the whole image: kOk or kErrHeader.
  int32_t Decode();

  const opj_image_t* image() const { return image_.get(); }

 private:
  JpxCallbackPosition position_;
  OpjStream stream_;
  OpjCodec codec_;
  OpjImage image_;
};

}  // namespace pdfcodecs

#endif
