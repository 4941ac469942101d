// DJbig2Codec's encoder side: a thin front of the page encoder.
#include "jbig2/jbig2_image.h"
#include "jbig2/page_encoder.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

void DJbig2Codec::ReleaseEncoder() {
  delete encoder;
  encoder = nullptr;
  flags &= ~kHasEncoder;
}

// Nothing is returned: if the allocation fails, kHasEncoder stays clear and both AddPage and
// Encode return -1.
void DJbig2Codec::InitEncoder(uint32_t options) {
  ReleaseDecoder();
  ReleaseEncoder();
  encoder = new Jbig2EncoderState(options);
  if (encoder) flags |= kHasEncoder;
}

int32_t DJbig2Codec::AddPage(DJBig2Image* image) {
  if (!encoder || !image) return -1;
  return encoder->AddPage(image->data, image->width, image->height, image->stride);
}

int32_t DJbig2Codec::AddPage(unsigned char* data, uint32_t width, uint32_t height, int32_t stride) {
  if (!encoder) return -1;
  // A stride of 0 stands for Jbig2Stride(width); any other value, negative ones included, is
  // passed on unchanged.
  return encoder->AddPage(data, width, height, stride ? stride : Jbig2Stride(width));
}

// The parameter hides the member of the same name, so the encoder gets the caller's flags.
int32_t DJbig2Codec::Encode(DSIO* stream, uint32_t flags) {
  return encoder ? encoder->Encode(stream, flags) : -1;
}

}  // namespace pdfcodecs
