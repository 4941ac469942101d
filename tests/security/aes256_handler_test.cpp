// Revisions 5 and 6: the password hash against OpenSSL, generation and checks.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "openssl_hash_v5.h"
#include "pdfcodecs/security.h"
#include "security/aes256_handler.h"
#include "security_support.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Runs 9 lengths, with and without udata, for both revisions: 36 comparisons. The lengths stop at
// 127 because the peer hashes the whole password it is given, while PDF_ComputeHash_V5 takes at
// most 127 bytes; a longer one would make the two differ.
TEST(HashV5, MatchesOpenSslForEveryPasswordLengthAndUdata) {
  for (uint32_t len : {0u, 1u, 5u, 16u, 31u, 32u, 64u, 100u, 127u}) {
    for (bool withUdata : {false, true}) {
      for (int32_t revision6 : {0, 1}) {
        const Bytes pw = NoiseBytes(len, len + 1), salt = NoiseBytes(8, len + 2),
                    udata = NoiseBytes(48, len + 3);
        unsigned char ours[32], peer[32];
        PDF_ComputeHash_V5(ours, reinterpret_cast<const char*>(pw.data()), len, salt.data(),
                           withUdata ? udata.data() : nullptr, revision6);
        pdfcodecs_peer::OpenSslHashV5(peer, pw.data(), len, salt.data(),
                                      withUdata ? udata.data() : nullptr, revision6 != 0);
        EXPECT_EQ(ToHex(peer, 32), ToHex(ours, 32))
            << "len " << len << " udata " << withUdata << " r6 " << revision6;
      }
    }
  }
}

// Revision 6 is used because there the password goes into the AES input of each round as well as
// into the first hash, so a cut missed at either place would change the result.
TEST(HashV5, UsesAtMost127PasswordBytes) {
  const Bytes pw = NoiseBytes(200, 1), salt = NoiseBytes(8, 2);
  unsigned char full[32], cut[32];
  PDF_ComputeHash_V5(full, reinterpret_cast<const char*>(pw.data()), 200, salt.data(), nullptr, 1);
  PDF_ComputeHash_V5(cut, reinterpret_cast<const char*>(pw.data()), 127, salt.data(), nullptr, 1);
  EXPECT_EQ(ToHex(cut, 32), ToHex(full, 32));
}

// A generated set of entries and the passwords it was made with.
struct Entries {
  // O and U are laid out as a 32-byte hash, an 8-byte salt for that hash at 32 and an 8-byte salt
  // for the wrapping key at 40. OE and UE are the file key wrapped for the owner and the user.
  unsigned char O[48], U[48], OE[32], UE[32], Perms[16];
  unsigned char key[32];
  // Has differing low bytes, so the byte order shows in the decrypted Perms: c4 f0 ff ff.
  uint32_t P = 0xFFFFF0C4u;
  int32_t encryptMetadata = 1;
};

// A generation record writing into `e`; the passwords must outlive it.
PDF_GenerateEncryptParamsV5 GenerateRecord(Entries& e, const std::string& owner,
                                           const std::string& user) {
  PDF_GenerateEncryptParamsV5 rec{};
  rec.OwnerPassword = owner.data();
  rec.OwnerPasswordLen = static_cast<uint32_t>(owner.size());
  rec.UserPassword = user.data();
  rec.UserPasswordLen = static_cast<uint32_t>(user.size());
  // P and the metadata flag are copied, while the entries below are pointers into `e`. A later
  // change to e.P therefore reaches the record only when it is assigned again.
  rec.P = e.P;
  rec.EncryptMetadata = e.encryptMetadata;
  rec.O = e.O;
  rec.U = e.U;
  rec.OE = e.OE;
  rec.UE = e.UE;
  rec.Perms = e.Perms;
  return rec;
}

// The entries land in `e` through the record's pointers; the file key stays in the record and has
// to be copied out before the record goes.
void Generate(Entries& e, const std::string& owner, const std::string& user, int32_t revision6) {
  PDF_GenerateEncryptParamsV5 rec = GenerateRecord(e, owner, user);
  PDF_GenerateEncryptParams_V5(rec, revision6);
  std::memcpy(e.key, rec.FileKey, 32);
}

// Built anew from the present state of `e`, so a test can alter an entry, P or the metadata flag
// between two checks.
PDF_CheckPasswordV5 CheckRecord(const Entries& e, const std::string& password, uint32_t mode) {
  return CheckRecordOf(e, password, mode, e.encryptMetadata);
}

// Returns the bits kPdfV5Owner and kPdfV5User, or 0 for no match. `key` is filled whatever the
// result, so it means something only when the result is not 0.
uint32_t Check(const Entries& e, const std::string& password, uint32_t mode, int32_t revision6,
               Bytes* key = nullptr) {
  PDF_CheckPasswordV5 rec = CheckRecord(e, password, mode);
  const uint32_t r = PDF_CheckPassword_V5(rec, revision6);
  if (key) key->assign(rec.FileKey, rec.FileKey + 32);
  return r;
}

TEST(GenerateV5, EachPasswordOpensWithTheGeneratedKey) {
  for (int32_t revision6 : {0, 1}) {
    Entries e;
    Generate(e, "owner", "user", revision6);
    const Bytes generated(e.key, e.key + 32);
    Bytes key;
    EXPECT_EQ(kPdfV5Owner, Check(e, "owner", 0, revision6, &key)) << revision6;
    EXPECT_EQ(generated, key);
    EXPECT_EQ(kPdfV5User, Check(e, "user", 0, revision6, &key));
    EXPECT_EQ(generated, key);
    EXPECT_EQ(0u, Check(e, "other", 0, revision6));
    // A mode naming one entry keeps a password that is right for the other entry from matching.
    EXPECT_EQ(0u, Check(e, "owner", kPdfV5ModeUser, revision6));
    EXPECT_EQ(0u, Check(e, "user", kPdfV5ModeOwner, revision6));
    // Generated for one revision, checked as the other.
    EXPECT_EQ(0u, Check(e, "owner", 0, !revision6));
    EXPECT_EQ(0u, Check(e, "user", 0, !revision6));
  }
}

// With one password for both entries, modes 0 and 7 report both bits, while a mode naming one
// entry reports that bit alone.
TEST(GenerateV5, EqualPasswordsAnswerByMode) {
  Entries e;
  Generate(e, "same", "same", 1);
  EXPECT_EQ(kPdfV5Owner | kPdfV5User, Check(e, "same", 0, 1));
  EXPECT_EQ(kPdfV5User, Check(e, "same", kPdfV5ModeUser, 1));
  EXPECT_EQ(kPdfV5Owner, Check(e, "same", kPdfV5ModeOwner, 1));
  EXPECT_EQ(kPdfV5Owner | kPdfV5User, Check(e, "same", 7, 1));
}

TEST(GenerateV5, LongPasswordsAreCutTo127) {
  const std::string longUser(200, 'u'), longOwner(150, 'o');
  Entries e;
  // The record is kept here, not hidden in Generate, because generation writes the shortened
  // lengths back into it.
  PDF_GenerateEncryptParamsV5 rec = GenerateRecord(e, longOwner, longUser);
  PDF_GenerateEncryptParams_V5(rec, 1);
  EXPECT_EQ(127u, rec.OwnerPasswordLen);
  EXPECT_EQ(127u, rec.UserPasswordLen);
  EXPECT_EQ(kPdfV5User, Check(e, longUser.substr(0, 127), 0, 1));
  PDF_CheckPasswordV5 check = CheckRecord(e, longUser, 0);
  EXPECT_EQ(kPdfV5User, PDF_CheckPassword_V5(check, 1));
  EXPECT_EQ(127u, check.PasswordLen);
  // 154 characters whose first 127 are the same as the owner's, so the tail makes no difference.
  EXPECT_EQ(kPdfV5Owner, Check(e, longOwner + "tail", 0, 1));
}

TEST(GenerateV5, PermsFollowsPAndEncryptMetadata) {
  Entries e;
  e.encryptMetadata = 0;
  const std::string owner = "o", user = "u";
  PDF_GenerateEncryptParamsV5 rec = GenerateRecord(e, owner, user);
  PDF_GenerateEncryptParams_V5(rec, 0);
  // The plaintext: P little-endian, four 0xFF, 'F', "adb", four random bytes.
  unsigned char plain[16];
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, rec.FileKey, nullptr);
  // With padding on, EVP_DecryptUpdate holds back the last block. Perms is a single block, so
  // `plain` would get nothing.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, plain, &n, e.Perms, 16);
  EVP_CIPHER_CTX_free(ctx);
  // 0xFFFFF0C4 gives c4f0ffff, then come ffffffff, 46 for 'F' as the metadata flag is 0, and
  // 616462 for "adb". The 4 random bytes are left out.
  EXPECT_EQ("c4f0ffffffffffff46616462", ToHex(plain, 12));
  EXPECT_EQ(kPdfV5User, Check(e, "u", 0, 0));

  // Both passwords still match their hashes, but P no longer agrees with the encrypted Perms, and
  // that alone refuses them.
  e.P = 0xFFFFFFFCu;
  EXPECT_EQ(0u, Check(e, "u", 0, 0));
  EXPECT_EQ(0u, Check(e, "o", 0, 0));
  rec.P = e.P;
  // Needs the record from the generation, which holds the file key, and its new P set first. It
  // rewrites e.Perms through the record's pointer; the passwords and the other entries stay valid.
  PDF_UpdatePerms_V5(rec);
  EXPECT_EQ(kPdfV5User, Check(e, "u", 0, 0));
  EXPECT_EQ(kPdfV5Owner, Check(e, "o", 0, 0));
  // Perms still says 'F', so claiming encrypted metadata is refused too.
  e.encryptMetadata = 1;
  EXPECT_EQ(0u, Check(e, "u", 0, 0));
}

TEST(GenerateV5, EmptyUserPassword) {
  for (int32_t revision6 : {0, 1}) {
    Entries e;
    Generate(e, "owner", "", revision6);
    EXPECT_EQ(kPdfV5User, Check(e, "", 0, revision6));
    EXPECT_EQ(kPdfV5Owner, Check(e, "owner", 0, revision6));
    // The user hash covers the salt alone.
    unsigned char expected[32];
    // U + 32 is the salt of the user hash; a null password is fine for the peer as its length is
    // 0.
    pdfcodecs_peer::OpenSslHashV5(expected, nullptr, 0, e.U + 32, nullptr, revision6 != 0);
    EXPECT_EQ(ToHex(expected, 32), ToHex(e.U, 32));
  }
}

// The 16 bytes from offset 32 are both salts of an entry, so equal passwords still give different
// entries.
TEST(GenerateV5, EveryGenerationIsFresh) {
  Entries a, b;
  Generate(a, "o", "u", 1);
  Generate(b, "o", "u", 1);
  EXPECT_NE(ToHex(a.key, 32), ToHex(b.key, 32));
  EXPECT_NE(ToHex(a.O + 32, 16), ToHex(b.O + 32, 16));
  EXPECT_NE(ToHex(a.U + 32, 16), ToHex(b.U + 32, 16));
}

// OE and UE unwrap to the same key; O's hash covers U.
TEST(GenerateV5, EntriesFollowTheStandard) {
  Entries e;
  Generate(e, "owner", "user", 1);
  const unsigned char zero[16] = {};
  // Checks the entry's hash with the salt at 32, then hashes again with the salt at 40 to get the
  // AES-256 key that unwraps the file key, in CBC mode with a zero IV.
  auto unwrap = [&](const std::string& pw, const unsigned char* entry, const unsigned char* udata,
                    const unsigned char* wrapped) {
    unsigned char hash[32], keyHash[32], out[32];
    const auto* p = reinterpret_cast<const unsigned char*>(pw.data());
    pdfcodecs_peer::OpenSslHashV5(hash, p, pw.size(), entry + 32, udata, true);
    EXPECT_EQ(ToHex(hash, 32), ToHex(entry, 32));
    pdfcodecs_peer::OpenSslHashV5(keyHash, p, pw.size(), entry + 40, udata, true);
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keyHash, zero);
    // The wrapped key is two full blocks without padding; with padding on, only the first 16 bytes
    // would come out.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, out, &n, wrapped, 32);
    EVP_CIPHER_CTX_free(ctx);
    return ToHex(out, 32);
  };
  EXPECT_EQ(ToHex(e.key, 32), unwrap("user", e.U, nullptr, e.UE));
  // The owner's hashes take the whole 48-byte U as udata, so U has to be final before O and OE can
  // be made.
  EXPECT_EQ(ToHex(e.key, 32), unwrap("owner", e.O, e.U, e.OE));
}

// A user test that gets past the hash and then fails on Perms leaves the owner's key.
TEST(CheckV5, FailedUserTestAfterOwnerMatchRestoresTheOwnerKey) {
  Entries e;
  Generate(e, "pw", "pw", 1);
  // A UE that unwraps to another key makes the user test fail on Perms.
  e.UE[0] ^= 1;
  Bytes key;
  EXPECT_EQ(kPdfV5Owner, Check(e, "pw", 0, 1, &key));
  EXPECT_EQ(ToHex(e.key, 32), ToHex(key));
}

// The password is the right one, so the null Perms alone causes the refusal. The record is then
// rebuilt to bring Perms back, leaving the null password, with a length of 3, as the only thing
// missing.
TEST(CheckV5, MissingEntriesNeverMatch) {
  Entries e;
  Generate(e, "o", "u", 0);
  PDF_CheckPasswordV5 rec = CheckRecord(e, "u", 0);
  rec.Perms = nullptr;
  EXPECT_EQ(0u, PDF_CheckPassword_V5(rec, 0));
  rec = CheckRecord(e, "u", 0);
  rec.Password = nullptr;
  rec.PasswordLen = 3;
  EXPECT_EQ(0u, PDF_CheckPassword_V5(rec, 0));
}

}  // namespace
