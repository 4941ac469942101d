// AAD: MD5 of RFC 1321. Get() finalises a copy of the running state, so the message can
// go on after it.
#include <cstring>

#include "base/byte_order.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Feeds a message through Transform() in 64-byte blocks, each of which updates four state words.
// Update() counts the bits and keeps an incomplete block in buffer_; how many bytes it holds is
// not stored but follows from bitCount_. Finalize() pads by calling Update() and writes digest_,
// which leaves the running state spent, so Get() saves and restores that state around it.
constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

}  // namespace

AAD::AAD() {
  Init();
}

void AAD::Init() {
  std::memset(buffer_, 0, sizeof buffer_);
  bitCount_[0] = bitCount_[1] = 0;
  std::memcpy(state_, kInitialState, sizeof state_);
  std::memset(digest_, 0, sizeof digest_);
}

void AAD::Update(const void* data, uint32_t len) {
  if (len == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t index = (bitCount_[0] >> 3) & 63;
  // The count is the whole length in bits modulo 2^64, even for calls of 2^29 bytes.
  uint64_t bits = (static_cast<uint64_t>(bitCount_[1]) << 32) | bitCount_[0];
  bits += static_cast<uint64_t>(len) << 3;
  bitCount_[0] = static_cast<uint32_t>(bits);
  bitCount_[1] = static_cast<uint32_t>(bits >> 32);

  // A started block is topped up first. With 60 bytes held, room is 4: three more bytes are just
  // stored, while four complete the block, so buffer_ never stays full.
  if (index) {
    const uint32_t room = 64 - index;
    if (len < room) {
      std::memcpy(buffer_ + index, p, len);
      return;
    }
    std::memcpy(buffer_ + index, p, room);
    Transform(buffer_);
    p += room;
    len -= room;
  }
  for (; len >= 64; p += 64, len -= 64) Transform(p);
  // Fewer than 64 bytes remain; the next call finds them at the start of buffer_.
  std::memcpy(buffer_, p, len);
}

// The result points into digest_, which the next Get() or Init() overwrites. digest_ is not among
// the saved fields because it carries the result.
const unsigned char* AAD::Get() {
  unsigned char savedBuffer[64];
  uint32_t savedCount[2];
  uint32_t savedState[4];
  std::memcpy(savedBuffer, buffer_, sizeof buffer_);
  std::memcpy(savedCount, bitCount_, sizeof bitCount_);
  std::memcpy(savedState, state_, sizeof state_);
  Finalize();
  std::memcpy(buffer_, savedBuffer, sizeof buffer_);
  std::memcpy(bitCount_, savedCount, sizeof bitCount_);
  std::memcpy(state_, savedState, sizeof state_);
  return digest_;
}

void AAD::Finalize() {
  // Taken before the padding, because Update() adds the padding to bitCount_ too.
  unsigned char length[8];
  StoreLE32(length, bitCount_[0]);
  StoreLE32(length + 4, bitCount_[1]);
  const uint32_t index = (bitCount_[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving room for the length: 3 bytes held get 53, and 3 + 53 + 8 =
  // 64; 60 held get 60, filling two blocks. At least one byte goes in, the 0x80.
  Update(kDigestPadding, index < 56 ? 56 - index : 120 - index);
  Update(length, 8);
  for (int32_t n = 0; n < 4; ++n) StoreLE32(digest_ + 4 * n, state_[n]);
}

uint32_t AAD::RotateLeft(uint32_t value, int32_t bits) {
  return Rotl32(value, static_cast<uint32_t>(bits));
}

// d ^ (b & (c ^ d)) takes the bits of c where b is 1 and of d where b is 0, with one operation
// fewer than the plain form.
void AAD::_FF_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
               uint32_t ac) {
  a += (d ^ (b & (c ^ d))) + x + ac;
  a = Rotl32(a, s) + b;
}

void AAD::_GG_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
               uint32_t ac) {
  // The two halves of G never share a bit, so they may be added apart; the half without
  // b can start before b is ready.
  a += x + ac + (c & ~d);
  a += b & d;
  a = Rotl32(a, s) + b;
}

void AAD::_HH_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
               uint32_t ac) {
  a += (b ^ c ^ d) + x + ac;
  a = Rotl32(a, s) + b;
}

void AAD::_II_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
               uint32_t ac) {
  a += (c ^ (b | ~d)) + x + ac;
  a = Rotl32(a, s) + b;
}

// Reads exactly 64 bytes. Each step changes one variable, and the calls rotate the argument order
// instead of moving values, so after four steps every name is back in its place.
void AAD::Transform(const unsigned char* const block) {
  uint32_t x[16];
  for (int32_t n = 0; n < 16; ++n) x[n] = LoadLE32(block + 4 * n);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  _FF_(a, b, c, d, x[0], 7, 0xd76aa478);
  _FF_(d, a, b, c, x[1], 12, 0xe8c7b756);
  _FF_(c, d, a, b, x[2], 17, 0x242070db);
  _FF_(b, c, d, a, x[3], 22, 0xc1bdceee);
  _FF_(a, b, c, d, x[4], 7, 0xf57c0faf);
  _FF_(d, a, b, c, x[5], 12, 0x4787c62a);
  _FF_(c, d, a, b, x[6], 17, 0xa8304613);
  _FF_(b, c, d, a, x[7], 22, 0xfd469501);
  _FF_(a, b, c, d, x[8], 7, 0x698098d8);
  _FF_(d, a, b, c, x[9], 12, 0x8b44f7af);
  _FF_(c, d, a, b, x[10], 17, 0xffff5bb1);
  _FF_(b, c, d, a, x[11], 22, 0x895cd7be);
  _FF_(a, b, c, d, x[12], 7, 0x6b901122);
  _FF_(d, a, b, c, x[13], 12, 0xfd987193);
  _FF_(c, d, a, b, x[14], 17, 0xa679438e);
  _FF_(b, c, d, a, x[15], 22, 0x49b40821);

  // The word index starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0. The next group goes from 5
  // by 3 and the last from 0 by 7, so each group uses every word once.
  _GG_(a, b, c, d, x[1], 5, 0xf61e2562);
  _GG_(d, a, b, c, x[6], 9, 0xc040b340);
  _GG_(c, d, a, b, x[11], 14, 0x265e5a51);
  _GG_(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  _GG_(a, b, c, d, x[5], 5, 0xd62f105d);
  _GG_(d, a, b, c, x[10], 9, 0x02441453);
  _GG_(c, d, a, b, x[15], 14, 0xd8a1e681);
  _GG_(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  _GG_(a, b, c, d, x[9], 5, 0x21e1cde6);
  _GG_(d, a, b, c, x[14], 9, 0xc33707d6);
  _GG_(c, d, a, b, x[3], 14, 0xf4d50d87);
  _GG_(b, c, d, a, x[8], 20, 0x455a14ed);
  _GG_(a, b, c, d, x[13], 5, 0xa9e3e905);
  _GG_(d, a, b, c, x[2], 9, 0xfcefa3f8);
  _GG_(c, d, a, b, x[7], 14, 0x676f02d9);
  _GG_(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  _HH_(a, b, c, d, x[5], 4, 0xfffa3942);
  _HH_(d, a, b, c, x[8], 11, 0x8771f681);
  _HH_(c, d, a, b, x[11], 16, 0x6d9d6122);
  _HH_(b, c, d, a, x[14], 23, 0xfde5380c);
  _HH_(a, b, c, d, x[1], 4, 0xa4beea44);
  _HH_(d, a, b, c, x[4], 11, 0x4bdecfa9);
  _HH_(c, d, a, b, x[7], 16, 0xf6bb4b60);
  _HH_(b, c, d, a, x[10], 23, 0xbebfbc70);
  _HH_(a, b, c, d, x[13], 4, 0x289b7ec6);
  _HH_(d, a, b, c, x[0], 11, 0xeaa127fa);
  _HH_(c, d, a, b, x[3], 16, 0xd4ef3085);
  _HH_(b, c, d, a, x[6], 23, 0x04881d05);
  _HH_(a, b, c, d, x[9], 4, 0xd9d4d039);
  _HH_(d, a, b, c, x[12], 11, 0xe6db99e5);
  _HH_(c, d, a, b, x[15], 16, 0x1fa27cf8);
  _HH_(b, c, d, a, x[2], 23, 0xc4ac5665);

  _II_(a, b, c, d, x[0], 6, 0xf4292244);
  _II_(d, a, b, c, x[7], 10, 0x432aff97);
  _II_(c, d, a, b, x[14], 15, 0xab9423a7);
  _II_(b, c, d, a, x[5], 21, 0xfc93a039);
  _II_(a, b, c, d, x[12], 6, 0x655b59c3);
  _II_(d, a, b, c, x[3], 10, 0x8f0ccc92);
  _II_(c, d, a, b, x[10], 15, 0xffeff47d);
  _II_(b, c, d, a, x[1], 21, 0x85845dd1);
  _II_(a, b, c, d, x[8], 6, 0x6fa87e4f);
  _II_(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  _II_(c, d, a, b, x[6], 15, 0xa3014314);
  _II_(b, c, d, a, x[13], 21, 0x4e0811a1);
  _II_(a, b, c, d, x[4], 6, 0xf7537e82);
  _II_(d, a, b, c, x[11], 10, 0xbd3af235);
  _II_(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  _II_(b, c, d, a, x[9], 21, 0xeb86d391);

  // The result is added to the state the block started from, not stored over it; without this the
  // 64 steps could be run backwards.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

}  // namespace pdfcodecs
