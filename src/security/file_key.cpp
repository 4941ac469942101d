// The file key (from any password) and the owner password's RC4 key: both MD5 a padded
// password and, from revision 3 on, re-hash the key 50 times.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "pdfcodecs/security.h"
#include "security/padding.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {
namespace {

constexpr unsigned char kMetadataNotEncrypted[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Takes the digest of `md`; from revision 3 on, re-hashes its first keyLen bytes.
void FinishKey(AAD& md, uint32_t R, uint32_t keyLen, unsigned char* key) {
  unsigned char digest[kMd5Len];
  std::memcpy(digest, md.Get(), kMd5Len);
  if (R >= kRevision3) {
    for (int32_t i = 0; i < kRehashCount; ++i) {
      md.Init();
      md.Update(digest, keyLen);
      std::memcpy(digest, md.Get(), kMd5Len);
    }
  }
  std::memcpy(key, digest, keyLen);
}

}  // namespace

void PDF_ComputeFileKey(const char* password, uint32_t passwordLen, const unsigned char* O,
                        uint32_t OLen, uint32_t P, const unsigned char* id, uint32_t idLen,
                        uint32_t R, unsigned char* fileKey, uint32_t keyLen,
                        int32_t encryptMetadata) {
  unsigned char padded[kPaddedLen];
  __PDF_Pad(password, passwordLen, padded);
  const unsigned char p[4] = {static_cast<unsigned char>(P), static_cast<unsigned char>(P >> 8),
                              static_cast<unsigned char>(P >> 16),
                              static_cast<unsigned char>(P >> 24)};
  AAD md;
  md.Update(padded, kPaddedLen);
  md.Update(O, OLen);
  md.Update(p, sizeof p);
  if (id && idLen) md.Update(id, idLen);
  if (R >= kRevision4 && encryptMetadata == 0)
    md.Update(kMetadataNotEncrypted, sizeof kMetadataNotEncrypted);
  FinishKey(md, R, keyLen, fileKey);
}

void OwnerPasswordKey(const char* ownerPassword, uint32_t ownerLen, uint32_t R, uint32_t keyLen,
                      unsigned char* key) {
  unsigned char padded[kPaddedLen];
  __PDF_Pad(ownerPassword, ownerLen, padded);
  AAD md;
  md.Update(padded, kPaddedLen);
  FinishKey(md, R, keyLen, key);
}

}  // namespace pdfcodecs
