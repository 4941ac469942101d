// Hex helpers and the password cases shared by the security tests.
#ifndef PDFC_TESTS_SECURITY_SECURITY_SUPPORT_H
#define PDFC_TESTS_SECURITY_SECURITY_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/security.h"

namespace pdfcodecs_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < len; ++i) {
    s += kDigits[data[i] >> 4];
    s += kDigits[data[i] & 15];
  }
  return s;
}
inline std::string ToHex(const Bytes& b) {
  return ToHex(b.data(), b.size());
}

inline std::string ToString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Deterministic bytes for keys, salts and passwords.
inline Bytes NoiseBytes(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t s = seed * 2654435761u + 1;
  for (uint8_t& x : b) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    x = static_cast<uint8_t>(s >> 7);
  }
  return b;
}

// A revision 5/6 check record over entries that hold O, U, OE, UE, Perms and P; the
// password must outlive it.
template <class Entries>
pdfcodecs::PDF_CheckPasswordV5 CheckRecordOf(const Entries& e, const std::string& password,
                                             uint32_t mode, int32_t encryptMetadata) {
  pdfcodecs::PDF_CheckPasswordV5 rec{};
  rec.Password = password.data();
  rec.PasswordLen = static_cast<uint32_t>(password.size());
  rec.O = e.O;
  rec.U = e.U;
  rec.OE = e.OE;
  rec.UE = e.UE;
  rec.Perms = e.Perms;
  rec.P = e.P;
  rec.EncryptMetadata = encryptMetadata;
  rec.Mode = mode;
  return rec;
}

}  // namespace pdfcodecs_test

#endif
