// Authenticating an owner or user password of revisions 5 and 6 and unwrapping the file
// key; Perms must agree with P and EncryptMetadata.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/aes256_handler.h"

namespace pdfcodecs {
namespace {

bool EntriesPresent(const PDF_CheckPasswordV5& rec) {
  return rec.O && rec.U && rec.OE && rec.UE && rec.Perms;
}

}  // namespace

uint32_t PDF_CheckOnePassword_V5(PDF_CheckPasswordV5& rec, int32_t owner, int32_t revision6) {
  const unsigned char* entry = owner ? rec.O : rec.U;
  const unsigned char* udata = owner ? rec.U : nullptr;
  unsigned char hash[kV5HashLen];
  PDF_ComputeHash_V5(hash, rec.Password, rec.PasswordLen, entry + kV5ValidationSalt, udata,
                     revision6);
  if (std::memcmp(hash, entry, kV5HashLen) != 0) return 0;
  PDF_ComputeHash_V5(hash, rec.Password, rec.PasswordLen, entry + kV5KeySalt, udata, revision6);

  static constexpr unsigned char kZeroVector[16] = {};
  AAE aes;
  aes.SetKey(hash, 256);
  aes.Set_CBC_Vector(kZeroVector);
  aes.CBC_Decrypt(owner ? rec.OE : rec.UE, rec.FileKey, kPdfV5WrappedKeyLen / 16);

  unsigned char perms[kPdfV5PermsLen];
  aes.SetKey(rec.FileKey, 256);
  aes.Decrypt(rec.Perms, perms, 1);
  return PermsBlockAgrees(perms, rec.P, rec.EncryptMetadata) ? 1 : 0;
}

uint32_t PDF_CheckPassword_V5(PDF_CheckPasswordV5& rec, int32_t revision6) {
  if (rec.PasswordLen > kPdfV5MaxPasswordLen) rec.PasswordLen = kPdfV5MaxPasswordLen;
  if (!EntriesPresent(rec)) return 0;
  uint32_t r = 0;
  if (rec.Mode != kPdfV5ModeUser && PDF_CheckOnePassword_V5(rec, 1, revision6)) r = kPdfV5Owner;
  if (rec.Mode == kPdfV5ModeOwner) return r;
  if (PDF_CheckOnePassword_V5(rec, 0, revision6)) return r | kPdfV5User;
  // A user test that got past the hash and then failed has overwritten the owner's key.
  if (r == kPdfV5Owner) PDF_CheckOnePassword_V5(rec, 1, revision6);
  return r;
}

}  // namespace pdfcodecs
