// The digests and ciphers beside OpenSSL's EVP interface on 64 KiB messages: MD5, SHA-1,
// SHA-256, SHA-512, AES-128/256 CBC both ways and RC4. Prints our throughput over
// OpenSSL's per case.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/crypto.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

using Bytes = std::vector<uint8_t>;

// Times our digests and ciphers and OpenSSL's on one shared 64 KiB message, and registers them in
// pairs whose names differ only in the last part, "ours" or "openssl". Each benchmark function
// does its one-time work, such as fetching an algorithm or setting a key, before the timed loop,
// so the loop holds just the work per message. Both sides take the same constant message, key and
// IV, and both report their volume through CountBytes, which makes the throughputs comparable.
constexpr size_t kMessage = 64 * 1024;

// Built on the first call and kept. The fixed seed gives the same bytes on each run of the
// program, and callers fetch the reference before their timed loop, so generating the data is not
// measured.
const Bytes& Message() {
  static const Bytes message = [] {
    std::mt19937 gen(1);
    Bytes b(kMessage);
    for (auto& v : b) v = static_cast<uint8_t>(gen());
    return b;
  }();
  return message;
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}

// --- digests ---------------------------------------------------------------------------

template <class D>
void DigestOurs(benchmark::State& state) {
  const Bytes& m = Message();
  // 64 bytes hold the longest digest measured here, that of SHA-512.
  unsigned char out[64];
  for (auto _ : state) {
    // A fresh object per run, since a digest accumulates state; DigestPeer starts over at the same
    // point with EVP_DigestInit_ex.
    D d;
    d.Update(m.data(), kMessage);
    // AAD returns its digest from Get() while the SHA classes write theirs through Finish(). The
    // branch is chosen at compile time, so each class needs only the method it has.
    if constexpr (std::is_same_v<D, AAD>)
      benchmark::DoNotOptimize(d.Get());
    else
      d.Finish(out);
    benchmark::DoNotOptimize(out);
  }
  CountBytes(state);
}

void DigestPeer(benchmark::State& state, const char* name) {
  const Bytes& m = Message();
  // Fetched once up front, so the loop does not pay for looking the algorithm up by name.
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, m.data(), kMessage);
    EVP_DigestFinal_ex(ctx, out, &len);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  CountBytes(state);
}

// --- ciphers ---------------------------------------------------------------------------

const unsigned char kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const unsigned char kIv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

void AesCbcOurs(benchmark::State& state, uint32_t bits, bool encrypt) {
  const Bytes& m = Message();
  Bytes out(kMessage);
  AAE aes;
  // The key is set once outside the timing, as in CipherPeer; only the vector is set per run.
  aes.SetKey(kKey, bits);
  for (auto _ : state) {
    aes.Set_CBC_Vector(kIv);
    // The length is passed in 16-byte blocks: 65536 / 16 = 4096. Decryption takes the random
    // message as its ciphertext, which works because CBC without padding accepts whatever whole
    // blocks it is given.
    if (encrypt)
      aes.CBC_Encrypt(m.data(), out.data(), kMessage / 16);
    else
      aes.CBC_Decrypt(m.data(), out.data(), kMessage / 16);
    benchmark::DoNotOptimize(out.data());
  }
  CountBytes(state);
}

void CipherPeer(benchmark::State& state, const char* name, bool encrypt) {
  // RC4 is in OpenSSL's legacy provider. Loading a provider explicitly turns off the automatic
  // fallback to the default one, so that has to be loaded too or the AES fetches would fail.
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  const Bytes& m = Message();
  Bytes out(kMessage + 32);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // RC4 has no IV and AES-CBC has one of 16 bytes, so the IV length tells the two kinds apart.
  const bool stream = EVP_CIPHER_get_iv_length(cipher) == 0;
  // Initialised in two steps: the cipher and direction first, so that the key length can be
  // changed before the key is given. The -1 in the next call keeps the direction.
  EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr);
  if (stream) EVP_CIPHER_CTX_set_key_length(ctx, 16);
  EVP_CipherInit_ex2(ctx, nullptr, kKey, stream ? nullptr : kIv, -1, nullptr);
  // With padding on, decryption would hold back the last block until a final call. The message is
  // a whole number of blocks, so without padding one update yields all of it.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int len = 0;
  for (auto _ : state) {
    // Null cipher and key keep those already set and only the IV starts over. RC4 is left alone,
    // so its key stream runs on from run to run as in Rc4Ours.
    if (!stream) EVP_CipherInit_ex2(ctx, nullptr, nullptr, kIv, -1, nullptr);
    EVP_CipherUpdate(ctx, out.data(), &len, m.data(), static_cast<int>(kMessage));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  CountBytes(state);
}

// One key stream running on, as a PDF stream is processed.
void Rc4Ours(benchmark::State& state) {
  const Bytes& m = Message();
  Bytes out(kMessage);
  AAC rc4;
  rc4.Init(kKey, 16);
  for (auto _ : state) {
    rc4.Process(m.data(), out.data(), kMessage);
    benchmark::DoNotOptimize(out.data());
  }
  CountBytes(state);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("md5/ours", DigestOurs<AAD>);
  benchmark::RegisterBenchmark("md5/openssl", DigestPeer, "MD5");
  benchmark::RegisterBenchmark("sha1/ours", DigestOurs<SHA1>);
  benchmark::RegisterBenchmark("sha1/openssl", DigestPeer, "SHA1");
  benchmark::RegisterBenchmark("sha256/ours", DigestOurs<SHA256>);
  benchmark::RegisterBenchmark("sha256/openssl", DigestPeer, "SHA256");
  benchmark::RegisterBenchmark("sha512/ours", DigestOurs<SHA512>);
  benchmark::RegisterBenchmark("sha512/openssl", DigestPeer, "SHA512");
  const struct {
    const char* name;
    const char* peer;
    uint32_t bits;
    bool encrypt;
  } aes[] = {{"aes128-cbc-encrypt", "AES-128-CBC", 128, true},
             {"aes128-cbc-decrypt", "AES-128-CBC", 128, false},
             {"aes256-cbc-encrypt", "AES-256-CBC", 256, true},
             {"aes256-cbc-decrypt", "AES-256-CBC", 256, false}};
  for (const auto& c : aes) {
    benchmark::RegisterBenchmark((std::string(c.name) + "/ours").c_str(), AesCbcOurs, c.bits,
                                 c.encrypt);
    benchmark::RegisterBenchmark((std::string(c.name) + "/openssl").c_str(), CipherPeer, c.peer,
                                 c.encrypt);
  }
  benchmark::RegisterBenchmark("rc4/ours", Rc4Ours);
  benchmark::RegisterBenchmark("rc4/openssl", CipherPeer, "RC4", true);

  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"openssl"});
}
