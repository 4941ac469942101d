/*
 * Fills a password to 32 bytes from the front of the padding string; longer ones are cut, null
 * counts as empty.
 */
#include <cstring>

#include "pdfcodecs/security.h"
#include "security/padding.h"

namespace pdfcodecs {

void __PDF_Pad(const char* password, uint32_t len, unsigned char* out) {
  const uint32_t kept = password ? (len < kPaddedLen ? len : kPaddedLen) : 0;
  if (kept) std::memcpy(out, password, kept);
  std::memcpy(out + kept, kPasswordPadding, kPaddedLen - kept);
}

}  // namespace pdfcodecs
