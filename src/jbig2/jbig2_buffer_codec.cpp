// DJBIG2_Codec: a thin front of the page coder.
#include "jbig2/page_coder.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// The coder may be null after this; the calls that need it then return -1, and GetAvailOut returns
// 0.
DJBIG2_Codec::DJBIG2_Codec() : coder(new Jbig2PageCoder) {}

DJBIG2_Codec::~DJBIG2_Codec() {
  delete coder;
}

// Both arguments are ignored: the constructor already made the coder, so this only reports whether
// there is one.
int32_t DJBIG2_Codec::InitEncoder(uint32_t, int32_t) {
  return coder ? 0 : -1;
}

int32_t DJBIG2_Codec::AddInfo(const char16_t*, const char16_t*) {
  return -1;
}

int32_t DJBIG2_Codec::StartPage(uint32_t width, uint32_t height, uint32_t flags,
                                uint32_t xResolution, uint32_t yResolution, uint32_t pageFlags) {
  return coder ? coder->StartPage(width, height, flags, xResolution, yResolution, pageFlags) : -1;
}

int32_t DJBIG2_Codec::SetInBuffer(unsigned char* data, uint32_t len) {
  return coder ? coder->SetInBuffer(data, len) : -1;
}

int32_t DJBIG2_Codec::Encode() {
  return coder ? coder->Encode() : -1;
}

int32_t DJBIG2_Codec::EndPage(int32_t withEndOfPage) {
  return coder ? coder->EndPage(withEndOfPage != 0) : -1;
}

int32_t DJBIG2_Codec::Finish(int32_t withEndOfFile) {
  return coder ? coder->Finish(withEndOfFile != 0) : -1;
}

int32_t DJBIG2_Codec::GetAvailOut() {
  if (!coder) return 0;
  const size_t n = coder->Waiting();
  // The count is capped to fit the signed result, so INT32_MAX can mean that more is waiting.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The result is 0 even when there is no coder or no destination, so it does not tell whether bytes
// were taken.
int32_t DJBIG2_Codec::SetOutBuffer(unsigned char* dest, uint32_t size) {
  if (coder && dest) coder->Take(dest, size);
  return 0;
}

bool DJBIG2_Codec::OutOfMemory() const {
  return !coder || coder->outOfMemory();
}

}  // namespace pdfcodecs
