// O, the file key and U of a new document (revisions 2 to 4).
#include "pdfcodecs/security.h"
#include "security/padding.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {

void PDF_GenerateEncryptParams(const char* ownerPassword, uint32_t ownerLen,
                               const char* userPassword, uint32_t userLen, unsigned char* O,
                               unsigned char* U, uint32_t P, const unsigned char* id,
                               uint32_t idLen, uint32_t R, unsigned char* fileKey, uint32_t keyLen,
                               int32_t encryptMetadata) {
  if (!KeyParamsValid(R, keyLen)) return;
  // Without an owner password of its own, O is keyed with the user password: keyed with
  // the padding alone, the empty password would open the document as its owner.
  if (!ownerPassword || ownerLen == 0) {
    ownerPassword = userPassword;
    ownerLen = userLen;
  }
  unsigned char ownerKey[kMaxFileKeyLen];
  OwnerPasswordKey(ownerPassword, ownerLen, R, keyLen, ownerKey);
  __PDF_Pad(userPassword, userLen, O);
  Rc4Passes(ownerKey, keyLen, R, PassOrder::kUp, O, kPaddedLen);
  PDF_ComputeU(userPassword, userLen, O, kPaddedLen, U, P, id, idLen, R, fileKey, keyLen,
               encryptMetadata);
}

}  // namespace pdfcodecs
