// The PDF standard security handler: password padding, file keys, the O, U, OE, UE and
// Perms entries of the encryption dictionary, password checks and per-object keys.
// Revisions 2 to 4 (RC4 and AES-128 object keys) and the AES-256 revisions 5 and 6.
// Passwords are byte strings; no character conversion happens here.
#ifndef PDFCODECS_SECURITY_H
#define PDFCODECS_SECURITY_H

#include <cstdint>

#include "pdfcodecs/export.h"

namespace pdfcodecs {

// --- revisions 2 to 4 ------------------------------------------------------------------
//
// R = 2 selects the revision-2 rules; R >= 3 the revision-3 rules; R >= 4 also lets
// encryptMetadata = 0 change the file key. keyLen is the file key's length in bytes,
// 1 to 16. Calls with R < 2 or keyLen outside 1..16 write nothing (and a check answers 0).

// Results of PDF_CheckPassword.
constexpr uint32_t kPdfPasswordNone = 0;
constexpr uint32_t kPdfPasswordUser = 1;
constexpr uint32_t kPdfPasswordOwner = 2;

// What PDF_CheckPassword tries: the owner password and then the user password (any value
// above 2 does the same), the user password only, the owner password only.
constexpr uint32_t kPdfModeBoth = 0;
constexpr uint32_t kPdfModeUser = 1;
constexpr uint32_t kPdfModeOwner = 2;

// Writes 32 bytes: the first min(len, 32) bytes of `password`, then the leading bytes of
// the standard padding string. A null password counts as empty.
PDFC_API void __PDF_Pad(const char* password, uint32_t len, unsigned char* out);

// The object key for RC4: min(fileKeyLen + 5, 16) bytes into `objKey` (16 bytes room).
PDFC_API void PDF_GenerateRC4Key(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                                 uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen);
// The object key for AES-128 (the "sAlT" form); lengths as for RC4.
PDFC_API void PDF_GenerateAESKey(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                                 uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen);
// RC4 of one object's `len` bytes under its object key; encrypts and decrypts, in place
// when `in` == `out`.
PDFC_API void PDF_Crypt(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                        uint32_t genNum, const unsigned char* in, unsigned char* out, uint32_t len);

// O and U (32 bytes each) and the file key (keyLen bytes) of a new document. A null or
// empty owner password takes the user password's place, so that the empty password does
// not open the document as its owner.
PDFC_API void PDF_GenerateEncryptParams(const char* ownerPassword, uint32_t ownerLen,
                                        const char* userPassword, uint32_t userLen,
                                        unsigned char* O, unsigned char* U, uint32_t P,
                                        const unsigned char* id, uint32_t idLen, uint32_t R,
                                        unsigned char* fileKey, uint32_t keyLen,
                                        int32_t encryptMetadata);

// 0 when `password` matches neither password, 1 for the user password, 2 for the owner
// password. `fileKey` receives keyLen bytes: the key derived from the password as a user
// password, or from the user password that an owner password reveals. With an owner
// match, `userPassword` (capacity *userPasswordLen, both optional) receives that user
// password and *userPasswordLen its length; a capacity too small is filled and the
// length left as it was. O must hold 32 bytes for the owner test (OLen bytes are hashed)
// and U must hold 32 bytes (R = 2) or 16 (R >= 3); a shorter ULen never matches.
PDFC_API uint32_t PDF_CheckPassword(const char* password, uint32_t passwordLen,
                                    const unsigned char* O, uint32_t OLen, const unsigned char* U,
                                    uint32_t ULen, uint32_t P, const unsigned char* id,
                                    uint32_t idLen, uint32_t R, unsigned char* fileKey,
                                    uint32_t keyLen, uint32_t mode, int32_t encryptMetadata,
                                    void* userPassword, uint32_t* userPasswordLen);

// --- revisions 5 and 6 (AES-256) ---------------------------------------------------------
//
// `revision6` is 0 for revision 5 (one SHA-256 per password hash) and any other value for
// revision 6 (the hash of ISO 32000-2). Password lengths above 127 are cut to 127 in the
// record.

constexpr uint32_t kPdfV5MaxPasswordLen = 127;
constexpr uint32_t kPdfV5FileKeyLen = 32;
constexpr uint32_t kPdfV5EntryLen = 48;       // O and U: hash, validation salt, key salt
constexpr uint32_t kPdfV5WrappedKeyLen = 32;  // OE and UE
constexpr uint32_t kPdfV5PermsLen = 16;

// Bits of PDF_CheckPassword_V5's result.
constexpr uint32_t kPdfV5User = 1;
constexpr uint32_t kPdfV5Owner = 2;

// Values of PDF_CheckPasswordV5::Mode; any other value tests both.
constexpr uint32_t kPdfV5ModeUser = 1;
constexpr uint32_t kPdfV5ModeOwner = 2;

struct PDF_CheckPasswordV5 {
  const char* Password;
  uint32_t PasswordLen;
  const unsigned char* O;      // 48 bytes
  const unsigned char* U;      // 48 bytes
  const unsigned char* OE;     // 32 bytes
  const unsigned char* UE;     // 32 bytes
  const unsigned char* Perms;  // 16 bytes
  uint32_t P;
  int32_t EncryptMetadata;  // 0: metadata is not encrypted
  uint32_t Mode;
  unsigned char FileKey[32];  // output
};

struct PDF_GenerateEncryptParamsV5 {
  const char* OwnerPassword;
  uint32_t OwnerPasswordLen;
  const char* UserPassword;
  uint32_t UserPasswordLen;
  uint32_t P;
  int32_t EncryptMetadata;  // 0: metadata is not encrypted
  unsigned char* O;         // 48 bytes out
  unsigned char* U;         // 48 bytes out
  unsigned char* OE;        // 32 bytes out
  unsigned char* UE;        // 32 bytes out
  unsigned char* Perms;     // 16 bytes out
  // Output of PDF_GenerateEncryptParams_V5, input of PDF_UpdatePerms_V5.
  unsigned char FileKey[32];
};

// 2 for the owner password, 1 for the user password, 3 when they are the same, 0 for
// neither (or when Perms does not agree with P and EncryptMetadata). On success FileKey
// holds the file key.
PDFC_API uint32_t PDF_CheckPassword_V5(PDF_CheckPasswordV5& rec, int32_t revision6);
// A fresh random file key and the O, U, OE, UE and Perms entries for it.
PDFC_API void PDF_GenerateEncryptParams_V5(PDF_GenerateEncryptParamsV5& rec, int32_t revision6);
// Perms again from P, EncryptMetadata and FileKey, for new permissions under the same key.
PDFC_API void PDF_UpdatePerms_V5(PDF_GenerateEncryptParamsV5& rec);

}  // namespace pdfcodecs

#endif
