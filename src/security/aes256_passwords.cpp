// Revisions 5 and 6: a new document's file key, salts and O, U, OE, UE and Perms entries;
// authenticating a password and unwrapping the file key, with Perms agreeing with P and
// EncryptMetadata.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/aes256_handler.h"
#include "security/entropy.h"

namespace pdfcodecs {
namespace {

// Copies the value's own bytes and returns the position just past them, so that chained calls
// leave no gaps. The memcpy also lets `at` be unaligned.
template <class T>
unsigned char* Put(unsigned char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

// Layout of the 16-byte block: P in 0..3, 0xFF in 4..7, the flag at 8, the marker in 9..11 and
// random bytes in 12..15.
constexpr uint32_t kFlagAt = 8;
constexpr uint32_t kRandomAt = 12;
constexpr unsigned char kMarker[3] = {'a', 'd', 'b'};

unsigned char MetadataFlag(int32_t encryptMetadata) {
  return encryptMetadata ? 'T' : 'F';
}

bool OutputsPresent(const PDF_GenerateEncryptParamsV5& rec) {
  return rec.O && rec.U && rec.OE && rec.UE && rec.Perms;
}

// Runs before the password lengths are cut, so passwords enter the digest at the caller's full
// length. The SHA-256 result is the whole 32-byte key.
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
  // The record now holds the new FileKey, so this image differs from the one that went into the
  // key itself.
  FeedRecord(sha, rec);
  unsigned char scrambled[kPdfV5FileKeyLen];
  std::memcpy(scrambled, rec.FileKey, sizeof scrambled);
  AAE aes;
  aes.SetKey(rec.FileKey, 256);
  aes.Set_CBC_Vector(rec.FileKey + 16);
  // The scrambling works on a copy, two 16-byte blocks at a time, so rec.FileKey keeps the key
  // that is wrapped later.
  aes.CBC_Encrypt(scrambled, scrambled, 2);
  aes.CBC_Encrypt(scrambled, scrambled, 2);
  sha.Update(scrambled, sizeof scrambled);
  FeedEntropy(sha);
  unsigned char salts[32];
  sha.Finish(salts);
  // Digest bytes 0..7 become the owner's validation salt and 8..15 its key salt; 16..23 and 24..31
  // serve the user the same way.
  std::memcpy(rec.O + kV5ValidationSalt, salts, 16);
  std::memcpy(rec.U + kV5ValidationSalt, salts + 16, 16);
}

// The hash of one password into entry[0..32), and the file key wrapped under its key hash.
void HashAndWrap(PDF_GenerateEncryptParamsV5& rec, const char* password, uint32_t passwordLen,
                 unsigned char* entry, const unsigned char* udata, unsigned char* wrapped,
                 int32_t revision6) {
  // The salts must already be in `entry`: this writes bytes 0..31 and reads the validation salt
  // from 32..39.
  PDF_ComputeHash_V5(entry, password, passwordLen, entry + kV5ValidationSalt, udata, revision6);
  unsigned char key[kV5HashLen];
  // The key salt gives a second hash. Only the first is stored in the entry, so the wrapping key
  // cannot be read from it.
  PDF_ComputeHash_V5(key, password, passwordLen, entry + kV5KeySalt, udata, revision6);
  static constexpr unsigned char kZeroVector[16] = {};
  AAE aes;
  aes.SetKey(key, 256);
  aes.Set_CBC_Vector(kZeroVector);
  aes.CBC_Encrypt(rec.FileKey, wrapped, kPdfV5WrappedKeyLen / 16);
}

bool EntriesPresent(const PDF_CheckPasswordV5& rec) {
  return rec.O && rec.U && rec.OE && rec.UE && rec.Perms;
}

}  // namespace

// Pointers go in as addresses, not as the data behind them. The fields copied here must add up to
// kRecordImageLen: with 8-byte pointers, 56 + 16 bytes come before FileKey. A new field has to be
// added in both places.
void RecordImage(const PDF_GenerateEncryptParamsV5& rec, unsigned char out[kRecordImageLen]) {
  unsigned char* at = out;
  at = Put(at, rec.OwnerPassword);
  at = Put(at, rec.OwnerPasswordLen);
  at = Put(at, rec.UserPassword);
  at = Put(at, rec.UserPasswordLen);
  at = Put(at, rec.P);
  at = Put(at, rec.EncryptMetadata);
  at = Put(at, rec.O);
  at = Put(at, rec.U);
  at = Put(at, rec.OE);
  at = Put(at, rec.UE);
  at = Put(at, rec.Perms);
  Put(at, rec.FileKey);
}

void BuildPermsBlock(uint32_t P, int32_t encryptMetadata, const unsigned char random[4],
                     unsigned char block[16]) {
  // Least significant byte first on every host: P = 0xFFFFFFFC gives FC FF FF FF.
  for (uint32_t i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(P >> (8 * i));
  std::memset(block + 4, 0xFF, 4);
  block[kFlagAt] = MetadataFlag(encryptMetadata);
  std::memcpy(block + kFlagAt + 1, kMarker, sizeof kMarker);
  std::memcpy(block + kRandomAt, random, 4);
}

// Bytes 4..7 and the random tail are not compared, so blocks that differ only there agree alike.
bool PermsBlockAgrees(const unsigned char block[16], uint32_t P, int32_t encryptMetadata) {
  uint32_t p = 0;
  for (uint32_t i = 0; i < 4; ++i) p |= static_cast<uint32_t>(block[i]) << (8 * i);
  return p == P && block[kFlagAt] == MetadataFlag(encryptMetadata) &&
         std::memcmp(block + kFlagAt + 1, kMarker, sizeof kMarker) == 0;
}

void PDF_UpdatePerms_V5(PDF_GenerateEncryptParamsV5& rec) {
  if (!rec.Perms) return;
  AAD md;
  FeedRecord(md, rec);
  FeedEntropy(md);
  unsigned char block[kPdfV5PermsLen];
  // kRandomAt serves twice: the last four bytes of the 16-byte digest land in the last four of the
  // block.
  BuildPermsBlock(rec.P, rec.EncryptMetadata, md.Get() + kRandomAt, block);
  AAE aes;
  aes.SetKey(rec.FileKey, 256);
  aes.Encrypt(block, rec.Perms, 1);
}

// Returns with the record untouched if an output pointer is null. Otherwise the order matters: the
// file key feeds the salts, the salts feed the hashes, and Perms is encrypted under the finished
// key.
void PDF_GenerateEncryptParams_V5(PDF_GenerateEncryptParamsV5& rec, int32_t revision6) {
  if (!OutputsPresent(rec)) return;
  FreshFileKey(rec);
  if (rec.OwnerPasswordLen > kPdfV5MaxPasswordLen) rec.OwnerPasswordLen = kPdfV5MaxPasswordLen;
  if (rec.UserPasswordLen > kPdfV5MaxPasswordLen) rec.UserPasswordLen = kPdfV5MaxPasswordLen;
  FreshSalts(rec);
  // The user goes first because the owner's hash covers all 48 bytes of U, its hash and both
  // salts.
  HashAndWrap(rec, rec.UserPassword, rec.UserPasswordLen, rec.U, nullptr, rec.UE, revision6);
  HashAndWrap(rec, rec.OwnerPassword, rec.OwnerPasswordLen, rec.O, rec.U, rec.OE, revision6);
  PDF_UpdatePerms_V5(rec);
}

uint32_t PDF_CheckOnePassword_V5(PDF_CheckPasswordV5& rec, int32_t owner, int32_t revision6) {
  const unsigned char* entry = owner ? rec.O : rec.U;
  const unsigned char* udata = owner ? rec.U : nullptr;
  unsigned char hash[kV5HashLen];
  PDF_ComputeHash_V5(hash, rec.Password, rec.PasswordLen, entry + kV5ValidationSalt, udata,
                     revision6);
  // A wrong password leaves here with FileKey unchanged; past this point FileKey is overwritten
  // even if the result is 0.
  if (std::memcmp(hash, entry, kV5HashLen) != 0) return 0;
  PDF_ComputeHash_V5(hash, rec.Password, rec.PasswordLen, entry + kV5KeySalt, udata, revision6);

  static constexpr unsigned char kZeroVector[16] = {};
  AAE aes;
  aes.SetKey(hash, 256);
  aes.Set_CBC_Vector(kZeroVector);
  // Mirrors HashAndWrap: same key hash, zero vector and block count.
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
  // User mode skips the owner test and owner mode stops after it; other modes try both and can
  // return both bits.
  if (rec.Mode != kPdfV5ModeUser && PDF_CheckOnePassword_V5(rec, 1, revision6)) r = kPdfV5Owner;
  if (rec.Mode == kPdfV5ModeOwner) return r;
  if (PDF_CheckOnePassword_V5(rec, 0, revision6)) return r | kPdfV5User;
  // A user test that got past the hash and then failed has overwritten the owner's key.
  if (r == kPdfV5Owner) PDF_CheckOnePassword_V5(rec, 1, revision6);
  return r;
}

}  // namespace pdfcodecs
