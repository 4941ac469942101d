// U: the padding string encrypted with the file key (revision 2), or the MD5 of the padding
// and the file identifier encrypted in 20 passes and padded to 32 bytes (revision 3 on).
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/padding.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {

void PDF_ComputeU(const char* password, uint32_t passwordLen, const unsigned char* O, uint32_t OLen,
                  unsigned char* U, uint32_t P, const unsigned char* id, uint32_t idLen, uint32_t R,
                  unsigned char* fileKey, uint32_t keyLen, int32_t encryptMetadata) {
  PDF_ComputeFileKey(password, passwordLen, O, OLen, P, id, idLen, R, fileKey, keyLen,
                     encryptMetadata);
  if (R < kRevision3) {
    std::memcpy(U, kPasswordPadding, kPaddedLen);
    Rc4Passes(fileKey, keyLen, R, PassOrder::kUp, U, kPaddedLen);
    return;
  }
  AAD md;
  md.Update(kPasswordPadding, kPaddedLen);
  if (id && idLen) md.Update(id, idLen);
  std::memcpy(U, md.Get(), kMd5Len);
  Rc4Passes(fileKey, keyLen, R, PassOrder::kUp, U, kMd5Len);
  std::memcpy(U + kMd5Len, kPasswordPadding, kPaddedLen - kMd5Len);
}

}  // namespace pdfcodecs
