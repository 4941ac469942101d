// Revision 6 password checks per second, ours beside the same work done with OpenSSL's
// libcrypto: a wrong user password (the hash alone, then its comparison with U), and a
// whole user-password check (two hashes, unwrapping UE, decrypting Perms).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "../tests/security/openssl_hash_v5.h"
#include "../tests/security/security_support.h"
#include "pdfcodecs/security.h"
#include "ratio_reporter.h"

using namespace pdfcodecs;

namespace {

struct Dictionary {
  unsigned char O[48], U[48], OE[32], UE[32], Perms[16];
  uint32_t P = 0xFFFFFFFCu;
  std::string user = "correct horse battery staple";
};

const Dictionary& Made() {
  static const Dictionary d = [] {
    Dictionary x;
    PDF_GenerateEncryptParamsV5 rec{};
    rec.OwnerPassword = "owner";
    rec.OwnerPasswordLen = 5;
    rec.UserPassword = x.user.data();
    rec.UserPasswordLen = static_cast<uint32_t>(x.user.size());
    rec.P = x.P;
    rec.EncryptMetadata = 1;
    rec.O = x.O;
    rec.U = x.U;
    rec.OE = x.OE;
    rec.UE = x.UE;
    rec.Perms = x.Perms;
    PDF_GenerateEncryptParams_V5(rec, 1);
    return x;
  }();
  return d;
}

// The hash's round count depends on the password, so both sides hash the same wrong one.
const std::string kWrongPassword = "incorrect horse battery staple";

uint32_t CheckUser(const Dictionary& d, const std::string& password) {
  PDF_CheckPasswordV5 rec = pdfcodecs_test::CheckRecordOf(d, password, kPdfV5ModeUser, 1);
  return PDF_CheckPassword_V5(rec, 1);
}

// A wrong user password costs one hash and its comparison with U.
void WrongPasswordOurs(benchmark::State& state) {
  const Dictionary& d = Made();
  for (auto _ : state)
    if (CheckUser(d, kWrongPassword) != 0) state.SkipWithError("wrong password accepted");
  state.SetItemsProcessed(state.iterations());
}

void WrongPasswordOpenSsl(benchmark::State& state) {
  const Dictionary& d = Made();
  unsigned char out[32];
  const auto* pw = reinterpret_cast<const unsigned char*>(kWrongPassword.data());
  for (auto _ : state) {
    pdfcodecs_peer::OpenSslHashV5(out, pw, kWrongPassword.size(), d.U + 32, nullptr, true);
    if (std::memcmp(out, d.U, 32) == 0) state.SkipWithError("wrong password accepted");
  }
  state.SetItemsProcessed(state.iterations());
}

void CheckOurs(benchmark::State& state) {
  const Dictionary& d = Made();
  for (auto _ : state)
    if (CheckUser(d, d.user) != kPdfV5User) state.SkipWithError("check failed");
  state.SetItemsProcessed(state.iterations());
}

// The same user check: hash against U, key hash, UE unwrapped, Perms decrypted and read.
bool OpenSslCheck(const Dictionary& d) {
  const auto* pw = reinterpret_cast<const unsigned char*>(d.user.data());
  unsigned char hash[32];
  pdfcodecs_peer::OpenSslHashV5(hash, pw, d.user.size(), d.U + 32, nullptr, true);
  if (std::memcmp(hash, d.U, 32) != 0) return false;
  pdfcodecs_peer::OpenSslHashV5(hash, pw, d.user.size(), d.U + 40, nullptr, true);
  static const unsigned char kZero[16] = {};
  unsigned char key[32], perms[16];
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, hash, kZero);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, key, &n, d.UE, 32);
  EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, perms, &n, d.Perms, 16);
  EVP_CIPHER_CTX_free(ctx);
  return std::memcmp(perms + 9, "adb", 3) == 0;
}

void CheckOpenSsl(benchmark::State& state) {
  const Dictionary& d = Made();
  for (auto _ : state)
    if (!OpenSslCheck(d)) state.SkipWithError("check failed");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("r6_wrong_password/ours", WrongPasswordOurs);
  benchmark::RegisterBenchmark("r6_wrong_password/openssl", WrongPasswordOpenSsl);
  benchmark::RegisterBenchmark("r6_user_check/ours", CheckOurs);
  benchmark::RegisterBenchmark("r6_user_check/openssl", CheckOpenSsl);
  return pdfcodecs_bench::RunWithRatios(argc, argv, "ours", {"openssl"});
}
