// A new document's file key, salts and O, U, OE, UE and Perms entries (revisions 5 and 6).
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/aes256_handler.h"
#include "security/entropy.h"

namespace pdfcodecs {
namespace {

bool OutputsPresent(const PDF_GenerateEncryptParamsV5& rec) {
  return rec.O && rec.U && rec.OE && rec.UE && rec.Perms;
}

void FreshFileKey(PDF_GenerateEncryptParamsV5& rec) {
  SHA256 sha;
  FeedRecord(sha, rec);
  FeedEntropy(sha);
  if (rec.OwnerPassword) sha.Update(rec.OwnerPassword, rec.OwnerPasswordLen);
  if (rec.UserPassword) sha.Update(rec.UserPassword, rec.UserPasswordLen);
  sha.Finish(rec.FileKey);
}

// Owner validation and key salts, then the user's, into O[32..48) and U[32..48).
void FreshSalts(PDF_GenerateEncryptParamsV5& rec) {
  SHA256 sha;
  FeedRecord(sha, rec);
  unsigned char scrambled[kPdfV5FileKeyLen];
  std::memcpy(scrambled, rec.FileKey, sizeof scrambled);
  AAE aes;
  aes.SetKey(rec.FileKey, 256);
  aes.Set_CBC_Vector(rec.FileKey + 16);
  aes.CBC_Encrypt(scrambled, scrambled, 2);
  aes.CBC_Encrypt(scrambled, scrambled, 2);
  sha.Update(scrambled, sizeof scrambled);
  FeedEntropy(sha);
  unsigned char salts[32];
  sha.Finish(salts);
  std::memcpy(rec.O + kV5ValidationSalt, salts, 16);
  std::memcpy(rec.U + kV5ValidationSalt, salts + 16, 16);
}

// The hash of one password into entry[0..32), and the file key wrapped under its key hash.
void HashAndWrap(PDF_GenerateEncryptParamsV5& rec, const char* password, uint32_t passwordLen,
                 unsigned char* entry, const unsigned char* udata, unsigned char* wrapped,
                 int32_t revision6) {
  PDF_ComputeHash_V5(entry, password, passwordLen, entry + kV5ValidationSalt, udata, revision6);
  unsigned char key[kV5HashLen];
  PDF_ComputeHash_V5(key, password, passwordLen, entry + kV5KeySalt, udata, revision6);
  static constexpr unsigned char kZeroVector[16] = {};
  AAE aes;
  aes.SetKey(key, 256);
  aes.Set_CBC_Vector(kZeroVector);
  aes.CBC_Encrypt(rec.FileKey, wrapped, kPdfV5WrappedKeyLen / 16);
}

}  // namespace

void PDF_GenerateEncryptParams_V5(PDF_GenerateEncryptParamsV5& rec, int32_t revision6) {
  if (!OutputsPresent(rec)) return;
  FreshFileKey(rec);
  if (rec.OwnerPasswordLen > kPdfV5MaxPasswordLen) rec.OwnerPasswordLen = kPdfV5MaxPasswordLen;
  if (rec.UserPasswordLen > kPdfV5MaxPasswordLen) rec.UserPasswordLen = kPdfV5MaxPasswordLen;
  FreshSalts(rec);
  HashAndWrap(rec, rec.UserPassword, rec.UserPasswordLen, rec.U, nullptr, rec.UE, revision6);
  HashAndWrap(rec, rec.OwnerPassword, rec.OwnerPasswordLen, rec.O, rec.U, rec.OE, revision6);
  PDF_UpdatePerms_V5(rec);
}

}  // namespace pdfcodecs
