// Shared pieces of the digest and cipher tests: hex, random bytes, and OpenSSL as peer.
#ifndef PDFC_TESTS_CRYPTO_CRYPTO_SUPPORT_H
#define PDFC_TESTS_CRYPTO_CRYPTO_SUPPORT_H

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pdfcodecs_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Stops before an odd last digit, which is dropped: "abc" gives the one byte 0xab. A pair
  // without a leading hex digit makes std::stoi throw.
  for (size_t n = 0; n + 1 < hex.size(); n += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(n, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t* p, size_t len) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t n = 0; n < len; ++n) {
    s += digits[p[n] >> 4];
    s += digits[p[n] & 15];
  }
  return s;
}
inline std::string ToHex(const Bytes& b) {
  return ToHex(b.data(), b.size());
}

inline Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(size);
  // Takes the low byte of each generator output. The same seed gives the same bytes, so a failing
  // test can be repeated.
  for (auto& v : b) v = static_cast<uint8_t>(gen());
  return b;
}

// RC4 lives in OpenSSL's legacy provider; load it once beside the default one.
inline void LoadLegacyProvider() {
  // Static locals load each provider once per process. Loading one explicitly stops OpenSSL from
  // bringing in the default by itself, so the default is loaded by hand too.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
  (void)legacy;
  (void)standard;
}

inline Bytes PeerDigest(const char* name, const uint8_t* data, size_t len) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  // An unknown name or a failed digest gives an empty result, which can't equal a real digest.
  if (!md || !EVP_Digest(data, len, out.data(), &size, md, nullptr)) size = 0;
  EVP_MD_free(md);
  out.resize(size);
  return out;
}

// OpenSSL's cipher `name` ("AES-128-CBC", "RC4", ...) without padding.
inline Bytes PeerCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in,
                        bool encrypt) {
  LoadLegacyProvider();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size() + 32);
  int len = 0, tail = 0;
  // The cipher is set first and the key last, because the key length has to be changed between
  // them for a cipher such as RC4. The chain stops at the first failure, and the result is then
  // empty.
  bool ok =
      cipher && ctx &&
      EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) &&
      EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) &&
      EVP_CipherInit_ex2(ctx, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), -1, nullptr) &&
      EVP_CIPHER_CTX_set_padding(ctx, 0) &&
      EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())) &&
      EVP_CipherFinal_ex(ctx, out.data() + len, &tail);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  out.resize(ok ? static_cast<size_t>(len + tail) : 0);
  return out;
}

}  // namespace pdfcodecs_test

#endif
