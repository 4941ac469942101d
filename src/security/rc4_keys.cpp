// Keys of revisions 2 to 4: the padded password, the file key and the owner password's RC4
// key (MD5 of a padded password, re-hashed 50 times from revision 3 on), the U entry, the
// RC4 passes, and the per-object keys with RC4 of one object's data.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "pdfcodecs/security.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {
namespace {

constexpr unsigned char kMetadataNotEncrypted[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Takes the digest of `md`; from revision 3 on, re-hashes its first keyLen bytes.
void FinishKey(AAD& md, uint32_t R, uint32_t keyLen, unsigned char* key) {
  unsigned char digest[kMd5Len];
  std::memcpy(digest, md.Get(), kMd5Len);
  // Revision 2 uses the first digest as it is.
  if (R >= kRevision3) {
    for (int32_t i = 0; i < kRehashCount; ++i) {
      md.Init();
      // Only the key's own length is hashed again: with keyLen 5, each round takes 5 bytes and the
      // key is the first 5 of the last digest. keyLen must not exceed 16, the size of `digest`.
      md.Update(digest, keyLen);
      std::memcpy(digest, md.Get(), kMd5Len);
    }
  }
  std::memcpy(key, digest, keyLen);
}

constexpr unsigned char kAesSalt[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"
// Equals the five number bytes hashed after the file key.
constexpr uint32_t kObjectKeyGrowth = 5;

// objKey needs room for up to 16 bytes. Object 10, generation 0 adds the bytes 0A 00 00 00 00.
void ObjectKey(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum, uint32_t genNum,
               bool aes, unsigned char* objKey, uint32_t* objKeyLen) {
  // Only the low three bytes of the object number and two of the generation count.
  const unsigned char numbers[5] = {
      static_cast<unsigned char>(objNum), static_cast<unsigned char>(objNum >> 8),
      static_cast<unsigned char>(objNum >> 16), static_cast<unsigned char>(genNum),
      static_cast<unsigned char>(genNum >> 8)};
  AAD md;
  md.Update(fileKey, fileKeyLen);
  md.Update(numbers, sizeof numbers);
  // The extra bytes give one object different AES and RC4 keys.
  if (aes) md.Update(kAesSalt, sizeof kAesSalt);
  // Summed in 64 bits so that a huge length cannot wrap. A 5-byte file key gives 10 bytes; a
  // 16-byte one gives 21, cut to 16.
  const uint64_t len = static_cast<uint64_t>(fileKeyLen) + kObjectKeyGrowth;
  *objKeyLen = len < kMd5Len ? static_cast<uint32_t>(len) : kMd5Len;
  std::memcpy(objKey, md.Get(), *objKeyLen);
}

}  // namespace

// Null counts as empty and gives the whole padding string. An 11-byte password is followed by the
// first 21 padding bytes; one of 40 bytes is cut to 32.
void __PDF_Pad(const char* password, uint32_t len, unsigned char* out) {
  const uint32_t kept = password ? (len < kPaddedLen ? len : kPaddedLen) : 0;
  if (kept) std::memcpy(out, password, kept);
  std::memcpy(out + kept, kPasswordPadding, kPaddedLen - kept);
}

// The order of the updates is part of the result: password, O, P, id, then the metadata mark.
// Changing it would give a different key for the same document.
void PDF_ComputeFileKey(const char* password, uint32_t passwordLen, const unsigned char* O,
                        uint32_t OLen, uint32_t P, const unsigned char* id, uint32_t idLen,
                        uint32_t R, unsigned char* fileKey, uint32_t keyLen,
                        int32_t encryptMetadata) {
  unsigned char padded[kPaddedLen];
  __PDF_Pad(password, passwordLen, padded);
  // P goes in low byte first, whatever the host's byte order.
  const unsigned char p[4] = {static_cast<unsigned char>(P), static_cast<unsigned char>(P >> 8),
                              static_cast<unsigned char>(P >> 16),
                              static_cast<unsigned char>(P >> 24)};
  AAD md;
  md.Update(padded, kPaddedLen);
  md.Update(O, OLen);
  md.Update(p, sizeof p);
  if (id && idLen) md.Update(id, idLen);
  // Below revision 4 the flag has no influence on the key.
  if (R >= kRevision4 && encryptMetadata == 0)
    md.Update(kMetadataNotEncrypted, sizeof kMetadataNotEncrypted);
  FinishKey(md, R, keyLen, fileKey);
}

// Takes neither O, P nor id, so the key is known before O exists.
void OwnerPasswordKey(const char* ownerPassword, uint32_t ownerLen, uint32_t R, uint32_t keyLen,
                      unsigned char* key) {
  unsigned char padded[kPaddedLen];
  __PDF_Pad(ownerPassword, ownerLen, padded);
  AAD md;
  md.Update(padded, kPaddedLen);
  FinishKey(md, R, keyLen, key);
}

// The file key is left in fileKey as a second result, and it must be computed first because it
// encrypts U.
void PDF_ComputeU(const char* password, uint32_t passwordLen, const unsigned char* O, uint32_t OLen,
                  unsigned char* U, uint32_t P, const unsigned char* id, uint32_t idLen, uint32_t R,
                  unsigned char* fileKey, uint32_t keyLen, int32_t encryptMetadata) {
  PDF_ComputeFileKey(password, passwordLen, O, OLen, P, id, idLen, R, fileKey, keyLen,
                     encryptMetadata);
  // Revision 2: U is the padding string itself under one RC4 pass, so all 32 bytes depend on the
  // key.
  if (R < kRevision3) {
    std::memcpy(U, kPasswordPadding, kPaddedLen);
    Rc4Passes(fileKey, keyLen, R, PassOrder::kUp, U, kPaddedLen);
    return;
  }
  AAD md;
  md.Update(kPasswordPadding, kPaddedLen);
  if (id && idLen) md.Update(id, idLen);
  // From revision 3 on, only the first 16 bytes of U depend on the key; the rest is filled with
  // fixed padding bytes.
  std::memcpy(U, md.Get(), kMd5Len);
  Rc4Passes(fileKey, keyLen, R, PassOrder::kUp, U, kMd5Len);
  std::memcpy(U + kMd5Len, kPasswordPadding, kPaddedLen - kMd5Len);
}

// keyLen must not exceed kMaxFileKeyLen, the size of passKey. kDown with the same key undoes kUp.
void Rc4Passes(const unsigned char* key, uint32_t keyLen, uint32_t R, PassOrder order,
               unsigned char* data, uint32_t len) {
  const uint32_t passes = R >= kRevision3 ? kRc4PassesR3 : 1;
  unsigned char passKey[kMaxFileKeyLen];
  AAC rc4;
  for (uint32_t n = 0; n < passes; ++n) {
    // With 20 passes, kDown turns n = 0 into 19 and n = 19 into 0. Pass 0 uses the key unchanged,
    // which is also the single pass of revision 2.
    const uint32_t pass = order == PassOrder::kUp ? n : passes - 1 - n;
    for (uint32_t k = 0; k < keyLen; ++k) passKey[k] = static_cast<unsigned char>(key[k] ^ pass);
    // Each pass has its own key, so the cipher state is set up anew.
    rc4.Init(passKey, keyLen);
    rc4.Process(data, data, len);
  }
}

void PDF_GenerateRC4Key(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                        uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen) {
  ObjectKey(fileKey, fileKeyLen, objNum, genNum, false, objKey, objKeyLen);
}

void PDF_GenerateAESKey(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                        uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen) {
  ObjectKey(fileKey, fileKeyLen, objNum, genNum, true, objKey, objKeyLen);
}

// RC4 is its own inverse, so the same call encrypts and decrypts, and the output is as long as the
// input.
void PDF_Crypt(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum, uint32_t genNum,
               const unsigned char* in, unsigned char* out, uint32_t len) {
  unsigned char objKey[kMd5Len];
  uint32_t objKeyLen = 0;
  PDF_GenerateRC4Key(fileKey, fileKeyLen, objNum, genNum, objKey, &objKeyLen);
  AAC rc4;
  rc4.Init(objKey, objKeyLen);
  rc4.Process(in, out, len);
}

}  // namespace pdfcodecs
