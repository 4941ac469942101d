// The password hash of revisions 5 (one SHA-256) and 6 (rounds of AES-128 and SHA-2 until
// the last encrypted byte says stop, at least 64).
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/aes256_handler.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kUdataLen = kPdfV5EntryLen;
constexpr uint32_t kMaxDigestLen = 64;
constexpr uint32_t kRepeats = 64;
constexpr int32_t kMinRounds = 64;
constexpr int32_t kStopOffset = 32;
constexpr uint32_t kAesBlock = 16;
// K1 is (password, K, udata) 64 times: at most (127 + 64 + 48) x 64 bytes.
constexpr size_t kWorkLen = (kPdfV5MaxPasswordLen + kMaxDigestLen + kUdataLen) * kRepeats;

// The digest that the first 16 bytes of E select: their sum modulo 3 picks SHA-256,
// SHA-384 or SHA-512. Returns the digest length.
uint32_t SelectedDigest(const unsigned char* E, uint32_t len, unsigned char* K) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kAesBlock; ++i) sum += E[i];
  SHA256 sha256;
  SHA384 sha384;
  SHA512 sha512;
  SHA2* const digests[3] = {&sha256, &sha384, &sha512};
  static constexpr uint32_t kLengths[3] = {32, 48, 64};
  SHA2& digest = *digests[sum % 3];
  digest.Update(E, len);
  digest.Finish(K);
  return kLengths[sum % 3];
}

void Revision6Rounds(unsigned char* K, const unsigned char* password, uint32_t passwordLen,
                     const unsigned char* udata) {
  unsigned char work[kWorkLen];
  uint32_t kLen = kV5HashLen;
  AAE aes;
  int32_t last = 0;
  for (int32_t round = 0; round < kMinRounds || last > round - kStopOffset; ++round) {
    const uint32_t unit = passwordLen + kLen + (udata ? kUdataLen : 0);
    std::memcpy(work, password, passwordLen);
    std::memcpy(work + passwordLen, K, kLen);
    if (udata) std::memcpy(work + passwordLen + kLen, udata, kUdataLen);
    for (uint32_t r = 1; r < kRepeats; ++r) std::memcpy(work + r * unit, work, unit);
    const uint32_t len = unit * kRepeats;  // a multiple of 16, as kRepeats is
    aes.SetKey(K, 128);
    aes.Set_CBC_Vector(K + kAesBlock);
    aes.CBC_Encrypt(work, work, len / kAesBlock);
    last = work[len - 1];
    kLen = SelectedDigest(work, len, K);
  }
}

}  // namespace

void PDF_ComputeHash_V5(unsigned char* out, const char* password, uint32_t passwordLen,
                        const unsigned char* salt, const unsigned char* udata, int32_t revision6) {
  if (!password || passwordLen == 0) {
    password = "";
    passwordLen = 0;
  }
  if (passwordLen > kPdfV5MaxPasswordLen) passwordLen = kPdfV5MaxPasswordLen;
  const auto* pw = reinterpret_cast<const unsigned char*>(password);
  unsigned char K[kMaxDigestLen];
  SHA256 sha;
  sha.Update(pw, passwordLen);
  sha.Update(salt, kV5SaltLen);
  if (udata) sha.Update(udata, kUdataLen);
  sha.Finish(K);
  if (revision6) Revision6Rounds(K, pw, passwordLen, udata);
  std::memcpy(out, K, kV5HashLen);
}

}  // namespace pdfcodecs
