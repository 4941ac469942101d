// Loads and stores of words in a fixed byte order, at any alignment.
#ifndef PDFC_BASE_BYTE_ORDER_H
#define PDFC_BASE_BYTE_ORDER_H

#include <cstdint>
#include <cstring>

namespace pdfcodecs {

// A word whose bytes are in `Order` in memory, read or written in the machine's order.
enum class ByteOrder { kLittle, kBig };

inline uint32_t SwapBytes(uint32_t v) {
  return __builtin_bswap32(v);
}
inline uint64_t SwapBytes(uint64_t v) {
  return __builtin_bswap64(v);
}

template <ByteOrder Order, class Word>
inline Word FromOrder(Word v) {
  constexpr bool kMachineBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  return (Order == ByteOrder::kBig) == kMachineBig ? v : SwapBytes(v);
}

template <ByteOrder Order, class Word>
inline Word LoadWord(const void* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  return FromOrder<Order>(v);
}

template <ByteOrder Order, class Word>
inline void StoreWord(void* p, Word v) {
  v = FromOrder<Order>(v);
  std::memcpy(p, &v, sizeof v);
}

inline uint32_t LoadLE32(const void* p) {
  return LoadWord<ByteOrder::kLittle, uint32_t>(p);
}
inline void StoreLE32(void* p, uint32_t v) {
  StoreWord<ByteOrder::kLittle>(p, v);
}
inline uint32_t LoadBE32(const void* p) {
  return LoadWord<ByteOrder::kBig, uint32_t>(p);
}
inline void StoreBE32(void* p, uint32_t v) {
  StoreWord<ByteOrder::kBig>(p, v);
}
inline uint64_t LoadBE64(const void* p) {
  return LoadWord<ByteOrder::kBig, uint64_t>(p);
}
inline void StoreBE64(void* p, uint64_t v) {
  StoreWord<ByteOrder::kBig>(p, v);
}
inline uint64_t LoadLE64(const void* p) {
  return LoadWord<ByteOrder::kLittle, uint64_t>(p);
}
inline void StoreLE64(void* p, uint64_t v) {
  StoreWord<ByteOrder::kLittle>(p, v);
}

inline uint32_t Rotl32(uint32_t v, uint32_t n) {
  return (v << (n & 31)) | (v >> ((32 - n) & 31));
}
inline uint32_t Rotr32(uint32_t v, uint32_t n) {
  return (v >> (n & 31)) | (v << ((32 - n) & 31));
}
inline uint64_t Rotr64(uint64_t v, uint32_t n) {
  return (v >> (n & 63)) | (v << ((64 - n) & 63));
}

// The padding every Merkle-Damgard digest here appends: 0x80, then zeros.
constexpr unsigned char kDigestPadding[128] = {0x80};

}  // namespace pdfcodecs

#endif
