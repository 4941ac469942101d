// SHA256: SHA-256 of FIPS 180. The partial block waits in word storage; a complete block
// is turned into big-endian word values and compressed (Compile).
#include <cstring>

#include "crypto/block_functions.h"
#include "base/byte_order.h"
#include "crypto/sha256_constants.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Hashes a message fed in pieces, with a 64-bit byte count held in two words. Update() fills
// buffer_ and runs Compile() when a waiting block is complete, compresses further whole blocks
// directly from the input, and keeps the rest. Finish() pads through Update() and writes the eight
// state words big-endian. Both routes choose between the SHA instructions and the portable code
// through UseShaNi().
constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

bool UseShaNi() {
  static const bool useNi = CpuHasShaNi();
  return useNi;
}

inline uint32_t BigSigma0(uint32_t x) {
  return Rotr32(x, 2) ^ Rotr32(x, 13) ^ Rotr32(x, 22);
}
inline uint32_t BigSigma1(uint32_t x) {
  return Rotr32(x, 6) ^ Rotr32(x, 11) ^ Rotr32(x, 25);
}
// The last term is a plain shift, not a rotation, so its low bits are lost.
inline uint32_t SmallSigma0(uint32_t x) {
  return Rotr32(x, 7) ^ Rotr32(x, 18) ^ (x >> 3);
}
inline uint32_t SmallSigma1(uint32_t x) {
  return Rotr32(x, 17) ^ Rotr32(x, 19) ^ (x >> 10);
}

}  // namespace

// Takes words already in host order; the schedule is built in a local copy, so the caller's block
// stays unchanged.
void Sha256CompressWordsPortable(uint32_t state[8], const uint32_t words[16]) {
  uint32_t w[64];
  std::memcpy(w, words, 64);
  for (int32_t t = 16; t < 64; ++t)
    w[t] = SmallSigma1(w[t - 2]) + w[t - 7] + SmallSigma0(w[t - 15]) + w[t - 16];
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int32_t t = 0; t < 64; ++t) {
    // The g ^ (e & (f ^ g)) part picks f where e has a 1 bit and g where it has a 0.
    const uint32_t t1 = h + BigSigma1(e) + (g ^ (e & (f ^ g))) + kSha256RoundConstants[t] + w[t];
    const uint32_t t2 = BigSigma0(a) + ((a & b) | (c & (a | b)));
    h = g;
    g = f;
    f = e;
    // Needs the old d, so it must run before d takes the value of c.
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

void Sha256CompressPortable(uint32_t state[8], const unsigned char* data, size_t blocks) {
  for (; blocks; --blocks, data += 64) {
    uint32_t words[16];
    for (int32_t t = 0; t < 16; ++t) words[t] = LoadBE32(data + 4 * t);
    Sha256CompressWordsPortable(state, words);
  }
}

SHA256::SHA256() {
  Init();
}

SHA256::SHA256(const SHA256& other) : SHA2(other) {
  *this = other;
}

// Copies the count, state and waiting bytes, so a copy taken in mid-message can go on separately
// from the original.
SHA256& SHA256::operator=(const SHA256& other) {
  std::memcpy(byteCount_, other.byteCount_, sizeof byteCount_);
  std::memcpy(state_, other.state_, sizeof state_);
  std::memcpy(buffer_, other.buffer_, sizeof buffer_);
  return *this;
}

void SHA256::Init() {
  byteCount_[0] = byteCount_[1] = 0;
  std::memcpy(state_, kInitialState, sizeof state_);
  std::memset(buffer_, 0, sizeof buffer_);
}

void SHA256::Compile() {
  // Converts in place: afterwards buffer_ holds word values instead of message bytes, and Update()
  // refills it from the start.
  for (uint32_t& word : buffer_) word = LoadBE32(&word);
  if (UseShaNi())
    Sha256CompressWordsNi(state_, buffer_);
  else
    Sha256CompressWordsPortable(state_, buffer_);
}

void SHA256::Update(const void* data, uint32_t len) {
  if (len == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  const uint32_t index = byteCount_[0] & 63;
  byteCount_[0] += len;
  // The sum is smaller than len only if the low word wrapped, which carries one into the high
  // word.
  if (byteCount_[0] < len) ++byteCount_[1];

  auto* partial = reinterpret_cast<unsigned char*>(buffer_);
  if (index) {
    // With index 60 and len 100, room is 4; the remaining 96 bytes give one whole block and 32
    // bytes to keep.
    const uint32_t room = 64 - index;
    if (len < room) {
      std::memcpy(partial + index, p, len);
      return;
    }
    std::memcpy(partial + index, p, room);
    Compile();
    p += room;
    len -= room;
  }
  // Whole blocks go straight from the caller's bytes; the result is the same.
  if (const uint32_t blocks = len / 64) {
    if (UseShaNi())
      Sha256CompressNi(state_, p, blocks);
    else
      Sha256CompressPortable(state_, p, blocks);
    p += blocks * 64;
    len -= blocks * 64;
  }
  std::memcpy(partial, p, len);
}

// Leaves the padded count and final state in place, so Init() must be called before another
// message.
void SHA256::Finish(unsigned char* const out) {
  unsigned char length[8];
  // Multiplies the byte count by 8 across both words, before the padding changes it. A count of
  // 0x20000000 bytes gives high word 1 and low word 0.
  StoreBE32(length, (byteCount_[1] << 3) | (byteCount_[0] >> 29));
  StoreBE32(length + 4, byteCount_[0] << 3);
  const uint32_t index = byteCount_[0] & 63;
  // Pads to 56 modulo 64: index 10 takes 46 bytes, index 56 takes a full 64. At least one byte is
  // added, and the length then completes the block.
  Update(kDigestPadding, index < 56 ? 56 - index : 120 - index);
  Update(length, 8);
  for (int32_t n = 0; n < 8; ++n) StoreBE32(out + 4 * n, state_[n]);
}

}  // namespace pdfcodecs
