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
  std::vector<unsigned char> k1((passwordLen + 64 + 48) * 64), e(k1.size());
  for (int round = 0;; ++round) {
    // One (password, K, udata) unit, then 63 copies of it.
    const size_t unit = passwordLen + kLen + (udata ? 48 : 0);
    if (passwordLen) std::memcpy(k1.data(), password, passwordLen);
    std::memcpy(k1.data() + passwordLen, K, kLen);
    if (udata) std::memcpy(k1.data() + passwordLen + kLen, udata, 48);
    for (int r = 1; r < 64; ++r) std::memcpy(k1.data() + r * unit, k1.data(), unit);
    const size_t len = unit * 64;
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, K, K + 16);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, e.data(), &n, k1.data(), static_cast<int>(len));
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[i];
    switch (sum % 3) {
      case 0:
        SHA256(e.data(), len, K);
        kLen = 32;
        break;
      case 1:
        SHA384(e.data(), len, K);
        kLen = 48;
        break;
      default:
        SHA512(e.data(), len, K);
        kLen = 64;
    }
    if (round + 1 >= 64 && e[len - 1] <= round + 1 - 32) break;
  }
  EVP_CIPHER_CTX_free(ctx);
  std::memcpy(out, K, 32);
}

}  // namespace pdfcodecs_peer

#endif
