// Hex helpers and the password cases shared by the security tests.
#ifndef PDFC_TESTS_SECURITY_SECURITY_SUPPORT_H
#define PDFC_TESTS_SECURITY_SECURITY_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace pdfcodecs_test

#endif
