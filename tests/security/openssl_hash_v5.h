// The revision 5 and 6 password hash computed with OpenSSL's libcrypto: the peer for
// differential tests and the benchmark.
#ifndef PDFC_TESTS_SECURITY_OPENSSL_HASH_V5_H
#define PDFC_TESTS_SECURITY_OPENSSL_HASH_V5_H

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pdfcodecs_peer {

// 32 bytes into `out`; `udata` is the 48-byte U entry or null.
inline void OpenSslHashV5(unsigned char* out, const unsigned char* password, size_t passwordLen,
                          const unsigned char* salt, const unsigned char* udata, bool revision6) {
  std::vector<unsigned char> first(password, password + passwordLen);
  first.insert(first.end(), salt, salt + 8);
  if (udata) first.insert(first.end(), udata, udata + 48);
  unsigned char K[64];
  size_t kLen = 32;
  SHA256(first.data(), first.size(), K);
  if (!revision6) {
    std::memcpy(out, K, 32);
    return;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<unsigned char> k1, e;
  for (int round = 0;; ++round) {
    k1.clear();
    for (int r = 0; r < 64; ++r) {
      k1.insert(k1.end(), password, password + passwordLen);
      k1.insert(k1.end(), K, K + kLen);
      if (udata) k1.insert(k1.end(), udata, udata + 48);
    }
    e.resize(k1.size());
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, K, K + 16);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, e.data(), &n, k1.data(), static_cast<int>(k1.size()));
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[i];
    switch (sum % 3) {
      case 0:
        SHA256(e.data(), e.size(), K);
        kLen = 32;
        break;
      case 1:
        SHA384(e.data(), e.size(), K);
        kLen = 48;
        break;
      default:
        SHA512(e.data(), e.size(), K);
        kLen = 64;
    }
    if (round + 1 >= 64 && e.back() <= round + 1 - 32) break;
  }
  EVP_CIPHER_CTX_free(ctx);
  std::memcpy(out, K, 32);
}

}  // namespace pdfcodecs_peer

#endif
