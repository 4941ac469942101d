// SHA384 and SHA512: SHA-512 of FIPS 180 and its truncated SHA-384 form. Both classes
// share one layout and one Update; only the initial values and digest length differ.
#include <cstring>

#include "crypto/block_functions.h"
#include "base/byte_order.h"
#include "crypto/sha512_constants.h"
#include "crypto/sha512_rounds.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Hashes messages in 128-byte blocks for both classes through shared functions. The class methods,
// generated by one macro, wrap their arrays in a Sha512Fields and call Initialise(), Feed() or
// Conclude(). Feed() completes a waiting block, compresses whole blocks from the input and keeps
// the tail; Conclude() pads through Feed() and writes the digest. The portable compression at the
// end of this chain expands all 80 rounds over a 16-word ring, and the AVX2 one is used when the
// processor allows it.
constexpr uint64_t kInitial384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                     0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                     0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr uint64_t kInitial512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                     0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                     0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// The fields both classes hold, in their declared order, seen through one set of functions.
struct Sha512Fields {
  // Two words, low one first, forming a 128-bit count. The struct only points at the arrays of the
  // calling object and is built anew for each call.
  uint64_t* byteCount;
  uint64_t* state;
  // Holds message bytes while a block fills up, then word values once Feed() has converted it for
  // compression.
  uint64_t* buffer;
};

bool UseAvx2() {
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool useAvx2 = CpuHasAvx2Bmi2();
  return useAvx2;
}

void Initialise(const Sha512Fields& s, const uint64_t initial[8]) {
  s.byteCount[0] = s.byteCount[1] = 0;
  std::memcpy(s.state, initial, 64);
  std::memset(s.buffer, 0, 128);
}

// Zero length returns early. Otherwise, on return buffer holds the fewer than 128 bytes that do
// not yet make a block, starting at its first byte.
void Feed(const Sha512Fields& s, const void* data, uint32_t len) {
  if (len == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  const uint32_t index = static_cast<uint32_t>(s.byteCount[0] & 127);
  s.byteCount[0] += len;
  // A sum below len means the low word wrapped, so one is carried into the high word.
  if (s.byteCount[0] < len) ++s.byteCount[1];

  auto* partial = reinterpret_cast<unsigned char*>(s.buffer);
  if (index) {
    // With index 120 and len 300, room is 8; the 292 bytes left give two whole blocks and 36 bytes
    // to keep.
    const uint32_t room = 128 - index;
    if (len < room) {
      std::memcpy(partial + index, p, len);
      return;
    }
    std::memcpy(partial + index, p, room);
    // Converts the completed block in place. The bytes are no longer needed, since the tail is
    // later copied over them.
    for (int32_t t = 0; t < 16; ++t) s.buffer[t] = LoadBE64(&s.buffer[t]);
    if (UseAvx2())
      Sha512CompressWordsAvx2(s.state, s.buffer);
    else
      Sha512CompressWordsPortable(s.state, s.buffer);
    p += room;
    len -= room;
  }
  // Whole blocks go straight from the caller's bytes; the result is the same.
  if (const uint32_t blocks = len / 128) {
    if (UseAvx2())
      Sha512CompressAvx2(s.state, p, blocks);
    else
      Sha512CompressPortable(s.state, p, blocks);
    p += blocks * 128;
    len -= blocks * 128;
  }
  std::memcpy(partial, p, len);
}

// Writes the first `words` state words, 8 bytes each. The count and state are left as the padding
// made them, so Init() must come before another message.
void Conclude(const Sha512Fields& s, unsigned char* out, uint32_t words) {
  // The 128-bit length field is the byte count times 8.
  unsigned char length[16];
  // The top three bits of the low word move into the high word. Both halves are stored before
  // Feed() adds the padding to the count.
  StoreBE64(length, (s.byteCount[1] << 3) | (s.byteCount[0] >> 61));
  StoreBE64(length + 8, s.byteCount[0] << 3);
  const uint32_t index = static_cast<uint32_t>(s.byteCount[0] & 127);
  // Pads to 112 modulo 128, leaving 16 bytes for the length. Index 5 takes 107 bytes; index 120
  // takes 120 and ends at 112 in the next block.
  Feed(s, kDigestPadding, index < 112 ? 112 - index : 240 - index);
  Feed(s, length, 16);
  for (uint32_t n = 0; n < words; ++n) StoreBE64(out + 8 * n, s.state[n]);
}

// All 80 rounds unrolled, each schedule word computed as its round comes.
template <int... T>
PDFC_SHA512_INLINE void Rounds(uint64_t (&v)[8], uint64_t (&w)[16],
                               std::integer_sequence<int, T...>) {
  (sha512::Round<T>(v, kSha512RoundConstants[T] + sha512::ScheduleWord<T>(w)), ...);
}

// Destroys w: from round 16 on, each new schedule word replaces the one sixteen places back.
// Callers therefore pass a scratch copy.
PDFC_SHA512_INLINE void CompressRing(uint64_t state[8], uint64_t (&w)[16]) {
  uint64_t v[8];
  std::memcpy(v, state, sizeof v);
  Rounds(v, w, std::make_integer_sequence<int, 80>());
  // The rounds work on the copy v because the starting state is still needed for this addition.
  // After 80 rounds, a multiple of 8, the rotating roles are back at their own indices, so v[0] is
  // added to state[0].
  sha512::AddInto(state, v);
}

}  // namespace

void Sha512CompressWordsPortable(uint64_t state[8], const uint64_t words[16]) {
  uint64_t w[16];
  // The copy keeps the caller's const words intact while the ring is overwritten.
  std::memcpy(w, words, sizeof w);
  CompressRing(state, w);
}

void Sha512CompressPortable(uint64_t state[8], const unsigned char* data, size_t blocks) {
  for (; blocks; --blocks, data += 128) {
    uint64_t w[16];
    for (int32_t t = 0; t < 16; ++t) w[t] = LoadBE64(data + 8 * t);
    CompressRing(state, w);
  }
}

// The arrays are passed by name, so each class must have byteCount_, state_ and buffer_ with the
// sizes the shared functions assume: 2, 8 and 16 words of 64 bits.
#define PDFC_SHA512_CLASS(Name, initial, digestWords)             \
  Name::Name() {                                                  \
    Init();                                                       \
  }                                                               \
  Name::Name(const Name& other) : SHA2(other) {                   \
    *this = other;                                                \
  }                                                               \
  Name& Name::operator=(const Name& other) {                      \
    std::memcpy(byteCount_, other.byteCount_, sizeof byteCount_); \
    std::memcpy(state_, other.state_, sizeof state_);             \
    std::memcpy(buffer_, other.buffer_, sizeof buffer_);          \
    return *this;                                                 \
  }                                                               \
  void Name::Init() {                                             \
    Initialise({byteCount_, state_, buffer_}, initial);           \
  }                                                               \
  void Name::Update(const void* data, uint32_t len) {             \
    Feed({byteCount_, state_, buffer_}, data, len);               \
  }                                                               \
  void Name::Finish(unsigned char* const out) {                   \
    Conclude({byteCount_, state_, buffer_}, out, digestWords);    \
  }

// Six words give a 48-byte digest and eight give 64; the state has eight words in both cases.
PDFC_SHA512_CLASS(SHA384, kInitial384, 6)
PDFC_SHA512_CLASS(SHA512, kInitial512, 8)

#undef PDFC_SHA512_CLASS

}  // namespace pdfcodecs
