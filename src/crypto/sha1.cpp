// SHA1: SHA-1 of FIPS 180. Finish() writes the digest and clears the object.
#include <cstring>

#include "crypto/block_functions.h"
#include "base/byte_order.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Hashes a message fed in pieces. Update() counts the bits, completes a block waiting in buffer_,
// and sends whole blocks through Compress(), which picks the SHA-instruction or the portable
// function; the tail stays in buffer_. Finish() pads by calling Update() itself, so the last block
// takes the same path before state_ is written out big-endian.
constexpr uint32_t kInitialState[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

void Compress(uint32_t state[5], const unsigned char* data, size_t blocks) {
  static const bool useNi = CpuHasShaNi();
  if (useNi)
    Sha1CompressNi(state, data, blocks);
  else
    Sha1CompressPortable(state, data, blocks);
}

}  // namespace

void Sha1CompressPortable(uint32_t state[5], const unsigned char* data, size_t blocks) {
  for (; blocks; --blocks, data += 64) {
    // The schedule lives here, never in the caller's block.
    uint32_t w[80];
    for (int32_t t = 0; t < 16; ++t) w[t] = LoadBE32(data + 4 * t);
    for (int32_t t = 16; t < 80; ++t) w[t] = Rotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int32_t t = 0; t < 80; ++t) {
      uint32_t f, k;
      if (t < 20) {
        // Takes the bit of c where b is 1 and the bit of d where b is 0.
        f = d ^ (b & (c ^ d));
        k = 0x5a827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1;
      } else if (t < 60) {
        f = (b & c) | (d & (b | c));
        k = 0x8f1bbcdc;
      } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6;
      }
      const uint32_t temp = Rotl32(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rotl32(b, 30);
      b = a;
      a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

SHA1::SHA1() {
  Init();
}

void SHA1::Init() {
  std::memcpy(state_, kInitialState, sizeof state_);
  bitCount_[0] = bitCount_[1] = 0;
  std::memset(buffer_, 0, sizeof buffer_);
}

// Finish() leaves all zeros, which no running message has; start afresh then.
void SHA1::RestartIfCleared() {
  for (uint32_t word : state_)
    if (word) return;
  if (bitCount_[0] == 0 && bitCount_[1] == 0) Init();
}

void SHA1::Update(const void* data, uint32_t len) {
  if (len == 0) return;
  RestartIfCleared();
  const auto* p = static_cast<const unsigned char*>(data);
  const uint32_t index = (bitCount_[0] >> 3) & 63;
  // The shift drops the top three bits of len, and len >> 29 below adds them to the high word. For
  // len = 0x20000000, addBits is 0 and the high word grows by 1.
  const uint32_t addBits = len << 3;
  bitCount_[0] += addBits;
  if (bitCount_[0] < addBits) ++bitCount_[1];
  bitCount_[1] += len >> 29;

  uint32_t done = 0;
  if (index + len >= 64) {
    if (index) {
      // With index 60 and len 100, 4 bytes complete the buffer, one block is compressed straight
      // from the input and the last 32 bytes are kept.
      done = 64 - index;
      std::memcpy(buffer_ + index, p, done);
      Compress(state_, buffer_, 1);
    }
    const uint32_t blocks = (len - done) / 64;
    if (blocks) Compress(state_, p + done, blocks);
    done += blocks * 64;
    std::memcpy(buffer_, p + done, len - done);
  } else {
    std::memcpy(buffer_ + index, p, len);
  }
}

void SHA1::Finish(unsigned char* const out) {
  // On a cleared object this loads the initial values, so the result is the digest of an empty
  // message.
  RestartIfCleared();
  unsigned char length[8];
  StoreBE32(length, bitCount_[1]);
  StoreBE32(length + 4, bitCount_[0]);
  // 0x80 and zeros up to 448 bits modulo 512, then the length saved before padding.
  const uint32_t index = (bitCount_[0] >> 3) & 63;
  // Index 3 takes 53 bytes and ends at 56; index 60 takes 60 and ends at 56 in the next block. The
  // 8 length bytes then complete that block, so it is compressed before state_ is read.
  Update(kDigestPadding, index < 56 ? 56 - index : 120 - index);
  Update(length, 8);
  for (int32_t n = 0; n < 5; ++n) StoreBE32(out + 4 * n, state_[n]);
  std::memset(state_, 0, sizeof state_);
  bitCount_[0] = bitCount_[1] = 0;
  std::memset(buffer_, 0, sizeof buffer_);
}

}  // namespace pdfcodecs
