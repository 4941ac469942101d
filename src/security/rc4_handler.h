// Internal steps of revisions 2 to 4, shared by the exported functions.
#ifndef PDFC_SECURITY_RC4_HANDLER_H
#define PDFC_SECURITY_RC4_HANDLER_H

#include <cstdint>

namespace pdfcodecs {

// Every password is filled up to 32 bytes from the front of this string.
constexpr uint32_t kPaddedLen = 32;
constexpr unsigned char kPasswordPadding[kPaddedLen] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Keys come from one MD5 digest.
constexpr uint32_t kMaxFileKeyLen = 16;
constexpr uint32_t kMd5Len = 16;
// From revision 3 on: MD5 re-hashes of a key, and RC4 passes with XOR-ed keys.
constexpr uint32_t kRevision3 = 3;
constexpr uint32_t kRevision4 = 4;
constexpr int32_t kRehashCount = 50;
constexpr uint32_t kRc4PassesR3 = 20;

// R and keyLen inside what the functions handle.
inline bool KeyParamsValid(uint32_t R, uint32_t keyLen) {
  return R >= 2 && keyLen >= 1 && keyLen <= kMaxFileKeyLen;
}

// The file key of `password` (keyLen bytes into fileKey).
void PDF_ComputeFileKey(const char* password, uint32_t passwordLen, const unsigned char* O,
                        uint32_t OLen, uint32_t P, const unsigned char* id, uint32_t idLen,
                        uint32_t R, unsigned char* fileKey, uint32_t keyLen,
                        int32_t encryptMetadata);

// The file key of `password` into fileKey, then the U entry it gives (32 bytes into U).
void PDF_ComputeU(const char* password, uint32_t passwordLen, const unsigned char* O, uint32_t OLen,
                  unsigned char* U, uint32_t P, const unsigned char* id, uint32_t idLen, uint32_t R,
                  unsigned char* fileKey, uint32_t keyLen, int32_t encryptMetadata);

// The RC4 key that O is made and opened with: keyLen bytes of the owner password's digest.
void OwnerPasswordKey(const char* ownerPassword, uint32_t ownerLen, uint32_t R, uint32_t keyLen,
                      unsigned char* key);

// RC4 over `data` in place, once for R = 2 and 20 times for R >= 3, each pass with the key
// XOR-ed bytewise with the pass number: 0 up to 19 when encrypting, 19 down to 0 when
// decrypting.
enum class PassOrder { kUp, kDown };
void Rc4Passes(const unsigned char* key, uint32_t keyLen, uint32_t R, PassOrder order,
               unsigned char* data, uint32_t len);

}  // namespace pdfcodecs

#endif
