// Passwords of revisions 2 to 4: O, the file key and U of a new document, and the
// authentication of a user or owner password.
#include <cstring>

#include "pdfcodecs/security.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {
namespace {

// Bytes of U that authenticate: all 32 in revision 2; from revision 3 on the last 16 are
// arbitrary padding.
uint32_t ComparedULen(uint32_t R) {
  return R >= kRevision3 ? kMd5Len : kPaddedLen;
}

uint32_t CheckUser(const char* password, uint32_t passwordLen, const unsigned char* O,
                   uint32_t OLen, const unsigned char* U, uint32_t ULen, uint32_t P,
                   const unsigned char* id, uint32_t idLen, uint32_t R, unsigned char* fileKey,
                   uint32_t keyLen, int32_t encryptMetadata) {
  unsigned char computed[kPaddedLen];
  PDF_ComputeU(password, passwordLen, O, OLen, computed, P, id, idLen, R, fileKey, keyLen,
               encryptMetadata);
  const uint32_t compared = ComparedULen(R);
  if (!U || ULen < compared) return kPdfPasswordNone;
  return std::memcmp(computed, U, compared) == 0 ? kPdfPasswordUser : kPdfPasswordNone;
}

// The length of a padded password: where the rest is a prefix of the padding string.
uint32_t UnpaddedLength(const unsigned char* padded) {
  for (uint32_t j = 0; j < kPaddedLen; ++j)
    if (std::memcmp(padded + j, kPasswordPadding, kPaddedLen - j) == 0) return j;
  return kPaddedLen;
}

// A buffer too small gets what fits, and its length stays as the caller set it.
void HandOutUserPassword(const unsigned char* padded, void* userPassword,
                         uint32_t* userPasswordLen) {
  const uint32_t j = UnpaddedLength(padded);
  if (j == 0) {
    *userPasswordLen = 0;
    return;
  }
  if (*userPasswordLen >= j) {
    *userPasswordLen = j;
    std::memcpy(userPassword, padded, j);
    return;
  }
  std::memcpy(userPassword, padded, *userPasswordLen);
}

uint32_t CheckOwner(const char* password, uint32_t passwordLen, const unsigned char* O,
                    uint32_t OLen, const unsigned char* U, uint32_t ULen, uint32_t P,
                    const unsigned char* id, uint32_t idLen, uint32_t R, unsigned char* fileKey,
                    uint32_t keyLen, int32_t encryptMetadata, void* userPassword,
                    uint32_t* userPasswordLen) {
  if (!O || OLen < kPaddedLen) return kPdfPasswordNone;
  unsigned char ownerKey[kMaxFileKeyLen];
  OwnerPasswordKey(password, passwordLen, R, keyLen, ownerKey);
  unsigned char user[kPaddedLen];
  std::memcpy(user, O, kPaddedLen);
  Rc4Passes(ownerKey, keyLen, R, PassOrder::kDown, user, kPaddedLen);
  if (userPassword && userPasswordLen && *userPasswordLen > 0)
    HandOutUserPassword(user, userPassword, userPasswordLen);
  const uint32_t asUser = CheckUser(reinterpret_cast<const char*>(user), kPaddedLen, O, OLen, U,
                                    ULen, P, id, idLen, R, fileKey, keyLen, encryptMetadata);
  return asUser == kPdfPasswordUser ? kPdfPasswordOwner : kPdfPasswordNone;
}

}  // namespace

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

uint32_t PDF_CheckPassword(const char* password, uint32_t passwordLen, const unsigned char* O,
                           uint32_t OLen, const unsigned char* U, uint32_t ULen, uint32_t P,
                           const unsigned char* id, uint32_t idLen, uint32_t R,
                           unsigned char* fileKey, uint32_t keyLen, uint32_t mode,
                           int32_t encryptMetadata, void* userPassword, uint32_t* userPasswordLen) {
  if (!KeyParamsValid(R, keyLen)) return kPdfPasswordNone;
  if (mode == kPdfModeUser)
    return CheckUser(password, passwordLen, O, OLen, U, ULen, P, id, idLen, R, fileKey, keyLen,
                     encryptMetadata);
  const uint32_t owner =
      CheckOwner(password, passwordLen, O, OLen, U, ULen, P, id, idLen, R, fileKey, keyLen,
                 encryptMetadata, userPassword, userPasswordLen);
  if (mode == kPdfModeOwner || owner == kPdfPasswordOwner) return owner;
  return CheckUser(password, passwordLen, O, OLen, U, ULen, P, id, idLen, R, fileKey, keyLen,
                   encryptMetadata);
}

}  // namespace pdfcodecs
