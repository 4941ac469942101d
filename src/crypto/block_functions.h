// Compression and block functions behind the digest and cipher classes: the portable
// ones, and the processor-instruction ones with the run-time checks that choose them.
// Both give identical results; the tests hold them against each other.
#ifndef PDFC_CRYPTO_BLOCK_FUNCTIONS_H
#define PDFC_CRYPTO_BLOCK_FUNCTIONS_H

#include <cstddef>
#include <cstdint>

#include "base/cpu_features.h"

namespace pdfcodecs {

// SHA-1 over `blocks` 64-byte blocks of message bytes.
void Sha1CompressPortable(uint32_t state[5], const unsigned char* data, size_t blocks);
void Sha1CompressNi(uint32_t state[5], const unsigned char* data, size_t blocks);

// SHA-256 over message bytes, and over one block already held as word values.
void Sha256CompressPortable(uint32_t state[8], const unsigned char* data, size_t blocks);
void Sha256CompressWordsPortable(uint32_t state[8], const uint32_t words[16]);
void Sha256CompressNi(uint32_t state[8], const unsigned char* data, size_t blocks);
void Sha256CompressWordsNi(uint32_t state[8], const uint32_t words[16]);

// SHA-512 over message bytes, and over one block already held as word values. The AVX2
// functions compute the message schedule in vector registers.
void Sha512CompressPortable(uint64_t state[8], const unsigned char* data, size_t blocks);
void Sha512CompressWordsPortable(uint64_t state[8], const uint64_t words[16]);
void Sha512CompressAvx2(uint64_t state[8], const unsigned char* data, size_t blocks);
void Sha512CompressWordsAvx2(uint64_t state[8], const uint64_t words[16]);

// AES with the round keys of AAE (big-endian word values; for decryption those of the
// equivalent inverse cipher). `iv` is read and updated by the CBC functions.
void AesNiEncryptBlocks(const uint32_t* rk, int32_t rounds, const unsigned char* in,
                        unsigned char* out, size_t blocks);
void AesNiDecryptBlocks(const uint32_t* rk, int32_t rounds, const unsigned char* in,
                        unsigned char* out, size_t blocks);
void AesNiCbcEncrypt(const uint32_t* rk, int32_t rounds, unsigned char iv[16],
                     const unsigned char* in, unsigned char* out, size_t blocks);
void AesNiCbcDecrypt(const uint32_t* rk, int32_t rounds, unsigned char iv[16],
                     const unsigned char* in, unsigned char* out, size_t blocks);

}  // namespace pdfcodecs

#endif
