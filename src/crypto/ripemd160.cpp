// RIPEMD160: RIPEMD-160 as published by Dobbertin, Bosselaers and Preneel. The first Get()
// finalises; the state then holds the digest.
#include <cstring>

#include "base/byte_order.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Hashes 64-byte blocks through two separate 80-step lines that start from the same state and are
// merged at the end of Transform(). Update() buffers incomplete blocks, with buffered_ as the fill
// from 0 to 63; Finalize() pads through Update(), turns state_ into digest bytes in place and sets
// buffered_ to -1. From then on Update() does nothing and Get() returns the same digest until
// Init() starts afresh.
constexpr uint32_t kInitialState[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

// Message word and rotation of each step, left and right lines.
constexpr uint8_t kWordLeft[80] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
                                   7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,
                                   3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,
                                   1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,
                                   4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
// As in the left table, each row is one round and holds every message word once.
constexpr uint8_t kWordRight[80] = {5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
                                    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
                                    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
                                    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,
                                    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
constexpr uint8_t kShiftLeft[80] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                                    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                                    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                                    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,
                                    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
// Laid out twenty to a row, so rounds do not start at row starts: round 1 begins with step 16, the
// seventeenth entry, 9.
constexpr uint8_t kShiftRight[80] = {
    8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
    12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
    12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
    12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// Both constant tables are indexed by step / 16 going forwards, unlike the boolean functions,
// which the right line takes as 4 - round.
constexpr uint32_t kConstLeft[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr uint32_t kConstRight[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

// The five boolean functions; the right line uses them in reverse order.
inline uint32_t RoundFunction(int32_t round, uint32_t x, uint32_t y, uint32_t z) {
  // `round` is 0 to 4 from either line, so the default case is 4.
  switch (round) {
    case 0:
      return x ^ y ^ z;
    case 1:
      return (x & y) | (~x & z);
    case 2:
      return (x | ~y) ^ z;
    case 3:
      return (x & z) | (y & ~z);
    default:
      return x ^ (y | ~z);
  }
}

}  // namespace

RIPEMD160::RIPEMD160() {
  Init();
}

void RIPEMD160::Init() {
  std::memcpy(state_, kInitialState, sizeof state_);
  std::memset(buffer_, 0, sizeof buffer_);
  buffered_ = 0;
  byteCount_[0] = byteCount_[1] = 0;
}

void RIPEMD160::Update(const void* data, uint32_t len) {
  // A finalised object holds the digest in its state; feeding it waits for Init().
  if (buffered_ < 0 || len == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  byteCount_[0] += len;
  // The sum has wrapped if it is below len: 0xffffffff + 2 leaves 1, and 1 < 2 carries into the
  // high word.
  if (byteCount_[0] < len) ++byteCount_[1];

  if (buffered_) {
    const uint32_t room = 64 - static_cast<uint32_t>(buffered_);
    if (len < room) {
      std::memcpy(buffer_ + buffered_, p, len);
      buffered_ += static_cast<int32_t>(len);
      return;
    }
    std::memcpy(buffer_ + buffered_, p, room);
    Transform(buffer_);
    p += room;
    len -= room;
  }
  for (; len >= 64; p += 64, len -= 64) Transform(p);
  std::memcpy(buffer_, p, len);
  buffered_ = static_cast<int32_t>(len);
}

// The pointer leads into state_ itself, so Init() overwrites the digest it shows.
const unsigned char* RIPEMD160::Get() {
  if (buffered_ >= 0) Finalize();
  return reinterpret_cast<const unsigned char*>(state_);
}

void RIPEMD160::Finalize() {
  unsigned char length[8];
  // Bytes become bits across two words: 0x20000000 bytes give low word 0 and high word 1. This
  // precedes the padding, which Update() counts as well.
  StoreLE32(length, byteCount_[0] << 3);
  StoreLE32(length + 4, (byteCount_[1] << 3) | (byteCount_[0] >> 29));
  const uint32_t index = static_cast<uint32_t>(buffered_);
  // With 55 bytes held one padding byte is enough; with 56 the length no longer fits, so 64 bytes
  // run into a second block.
  Update(kDigestPadding, index < 56 ? 56 - index : 120 - index);
  Update(length, 8);
  // Each word little-endian in memory, so the state's bytes are the digest.
  for (uint32_t& word : state_) StoreLE32(&word, word);
  buffered_ = -1;
}

void RIPEMD160::Transform(const unsigned char* const block) {
  uint32_t x[16];
  for (int32_t n = 0; n < 16; ++n) x[n] = LoadLE32(block + 4 * n);
  uint32_t al = state_[0], bl = state_[1], cl = state_[2], dl = state_[3], el = state_[4];
  uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
  for (int32_t step = 0; step < 80; ++step) {
    const int32_t round = step / 16;
    // t is worked out from the old values before the variables move along; the third one is also
    // rotated by 10 on its way.
    uint32_t t =
        Rotl32(al + RoundFunction(round, bl, cl, dl) + x[kWordLeft[step]] + kConstLeft[round],
               kShiftLeft[step]) +
        el;
    al = el;
    el = dl;
    dl = Rotl32(cl, 10);
    cl = bl;
    bl = t;
    t = Rotl32(ar + RoundFunction(4 - round, br, cr, dr) + x[kWordRight[step]] + kConstRight[round],
               kShiftRight[step]) +
        er;
    ar = er;
    er = dr;
    dr = Rotl32(cr, 10);
    cr = br;
    br = t;
  }
  // Each state word takes the next old word plus one variable from each line. t keeps the new
  // first word until the end, as state_[4] still needs the old state_[0].
  const uint32_t t = state_[1] + cl + dr;
  state_[1] = state_[2] + dl + er;
  state_[2] = state_[3] + el + ar;
  state_[3] = state_[4] + al + br;
  state_[4] = state_[0] + bl + cr;
  state_[0] = t;
}

}  // namespace pdfcodecs
