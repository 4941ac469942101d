// Internal steps of revisions 5 and 6 (AES-256).
#ifndef PDFC_SECURITY_AES256_HANDLER_H
#define PDFC_SECURITY_AES256_HANDLER_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/security.h"

namespace pdfcodecs {

constexpr uint32_t kV5HashLen = 32;
constexpr uint32_t kV5SaltLen = 8;
constexpr uint32_t kV5ValidationSalt = 32;  // offsets in O and U
constexpr uint32_t kV5KeySalt = 40;

// The 32-byte hash of `password` (at most 127 bytes are used) with an 8-byte salt and,
// for the owner, the 48-byte U entry (`udata`, else null).
void PDF_ComputeHash_V5(unsigned char* out, const char* password, uint32_t passwordLen,
                        const unsigned char* salt, const unsigned char* udata, int32_t revision6);

// Tests rec.Password as the owner (owner != 0) or the user password: 1 or 0.
uint32_t PDF_CheckOnePassword_V5(PDF_CheckPasswordV5& rec, int32_t owner, int32_t revision6);

// The Perms plaintext of P and EncryptMetadata with four bytes of `random`; and whether a
// decrypted Perms agrees with P and EncryptMetadata.
void BuildPermsBlock(uint32_t P, int32_t encryptMetadata, const unsigned char random[4],
                     unsigned char block[16]);
bool PermsBlockAgrees(const unsigned char block[16], uint32_t P, int32_t encryptMetadata);

// The record's fields as bytes, for the generator's digests: pointer values, lengths, P,
// the flag and FileKey, each in its memory form, without the padding between them.
constexpr size_t kRecordImageLen =
    7 * sizeof(void*) + 4 * sizeof(uint32_t) + sizeof(PDF_GenerateEncryptParamsV5::FileKey);
void RecordImage(const PDF_GenerateEncryptParamsV5& rec, unsigned char out[kRecordImageLen]);

template <class Digest>
void FeedRecord(Digest& digest, const PDF_GenerateEncryptParamsV5& rec) {
  unsigned char image[kRecordImageLen];
  RecordImage(rec, image);
  digest.Update(image, sizeof image);
}

}  // namespace pdfcodecs

#endif
