// Loads and stores of words in a fixed byte order, at any alignment.
#ifndef PDFC_CRYPTO_BYTE_ORDER_H
#define PDFC_CRYPTO_BYTE_ORDER_H

#include <cstdint>
#include <cstring>

namespace pdfcodecs {

// Copies words between memory and registers through memcpy, which works at any alignment, and
// swaps the bytes only where the host order differs from the one named. The bytes 12 34 56 78 load
// as 0x78563412 with LoadLE32() and as 0x12345678 with LoadBE32(), on either kind of host. The
// rotations further down work on values and ignore byte order.
inline uint32_t LoadLE32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline void StoreLE32(void* p, uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}

inline uint32_t LoadBE32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline void StoreBE32(void* p, uint32_t v) {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}

inline uint64_t LoadBE64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline void StoreBE64(void* p, uint64_t v) {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

inline uint64_t LoadLE64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline void StoreLE64(void* p, uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

// Both counts are masked, as shifting a 32-bit value by 32 is undefined: n = 0 gives v | v, which
// is v, and n = 33 acts as 1.
inline uint32_t Rotl32(uint32_t v, uint32_t n) {
  return (v << (n & 31)) | (v >> ((32 - n) & 31));
}
inline uint32_t Rotr32(uint32_t v, uint32_t n) {
  return (v >> (n & 31)) | (v << ((32 - n) & 31));
}
// The same masking with 63, for 64-bit words.
inline uint64_t Rotr64(uint64_t v, uint32_t n) {
  return (v >> (n & 63)) | (v << ((64 - n) & 63));
}

// The padding every Merkle-Damgard digest here appends: 0x80, then zeros.
constexpr unsigned char kDigestPadding[128] = {0x80};

}  // namespace pdfcodecs

#endif
