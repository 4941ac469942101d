// AAE: AES of FIPS 197, table-driven, with every lookup table inside the object, built at
// its first SetKey(). Where the processor has AES instructions the blocks go through them
// with the same round keys; the tables and keys stay as they are.
#include <cstring>

#include "crypto/block_functions.h"
#include "base/byte_order.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs {
namespace {

// Encrypts and decrypts 16-byte blocks, singly or chained, with round keys that SetKey() expands
// in advance. SetKey() builds the lookup tables once, then the forward keys, then the reverse keys
// derived from them, so it has to succeed before a block call does anything. Encrypt(), Decrypt()
// and the CBC pair hand whole runs to the AES-NI functions when UseAesNi() agrees, and otherwise
// loop over CryptBlock() with a table round. The CBC pair also carries cbcVector_ from call to
// call.
inline uint32_t Byte(uint32_t word, int32_t index) {
  return (word >> (24 - 8 * index)) & 0xff;
}

bool UseAesNi() {
  static const bool useNi = CpuHasAesNi();
  return useNi;
}

// One block either way: whitening, the full rounds (rounds - 1, an odd count: pairs, then one
// more into y), and the last round through `sbox`, whose columns step by `step` (1 forward,
// 3 in reverse).
template <class Round>
void CryptBlock(const uint32_t* rk, int32_t rounds, const uint32_t* sbox, int32_t step,
                const unsigned char* in, unsigned char* out, Round round) {
  // All of `in` is read into x before `out` is written, so both may be the same buffer.
  uint32_t x[4], y[4];
  for (int32_t k = 0; k < 4; ++k) x[k] = LoadBE32(in + 4 * k) ^ rk[k];
  rk += 4;
  // With 10 rounds, r takes 1, 3, 5 and 7: eight full rounds here, the ninth below. Each call
  // moves rk on by four words, which leaves it at the last round key.
  for (int32_t r = 1; r < rounds - 1; r += 2) {
    round(rk, y, x);
    round(rk, x, y);
  }
  round(rk, y, x);
  for (int32_t k = 0; k < 4; ++k) {
    // The last round has no MixColumns, hence the plain S-box. For column 0, step 1 takes bytes
    // from columns 0, 1, 2, 3 and step 3 from 0, 3, 2, 1.
    const uint32_t w = (sbox[Byte(y[k], 0)] << 24) | (sbox[Byte(y[(k + step) & 3], 1)] << 16) |
                       (sbox[Byte(y[(k + 2 * step) & 3], 2)] << 8) |
                       sbox[Byte(y[(k + 3 * step) & 3], 3)];
    StoreBE32(out + 4 * k, w ^ rk[k]);
  }
}

}  // namespace

AAE::AAE() : tablesReady_(0), keyTablesReady_(0), rounds_(0) {}

// Multiplies by 2 in GF(2^8): the bit shifted out is folded back as 0x1b, so 0x80 gives 0x1b.
unsigned char AAE::XTIME(unsigned char value) {
  return static_cast<unsigned char>((value << 1) ^ ((value & 0x80) ? 0x1b : 0));
}

void AAE::InitTables() {
  // Powers of the generator 3 and their logarithms in GF(2^8) modulo 0x11B.
  uint32_t power[256];
  uint32_t logarithm[256] = {};
  uint32_t x = 1;
  // The powers repeat after 255 steps, so n = 255 stores 1 again and logarithm[1] ends as 255; the
  // inverse lookup below then reads power[0], which is 1.
  for (uint32_t n = 0; n < 256; ++n) {
    power[n] = x;
    logarithm[x] = n;
    x ^= XTIME(static_cast<unsigned char>(x));
  }
  auto multiply = [&](uint32_t a, uint32_t b) -> uint32_t {
    return (a && b) ? power[(logarithm[a] + logarithm[b]) % 255] : 0;
  };

  x = 1;
  for (uint32_t& rcon : RCON_) {
    rcon = x << 24;
    x = XTIME(static_cast<unsigned char>(x));
  }

  // The S-box: multiplicative inverse, then the affine map with constant 0x63.
  FSb_[0] = 0x63;
  RSb_[0x63] = 0;
  for (uint32_t n = 1; n < 256; ++n) {
    // For n = 1 the inverse is 1; XORed with its rotations 2, 4, 8 and 0x10 it gives 0x1f, and
    // 0x1f ^ 0x63 = 0x7c.
    uint32_t s = power[255 - logarithm[n]];
    uint32_t rotated = s;
    for (int32_t k = 0; k < 4; ++k) {
      rotated = ((rotated << 1) | (rotated >> 7)) & 0xff;
      s ^= rotated;
    }
    s ^= 0x63;
    FSb_[n] = s;
    RSb_[s] = n;
  }

  // RSb_ has to be complete before this loop. Each entry joins an S-box with a MixColumns column:
  // entry 0 has s = 0x63, 2s = 0xc6 and 3s = 0xa5, so FT0_[0] is 0xc66363a5.
  for (uint32_t n = 0; n < 256; ++n) {
    const uint32_t s = FSb_[n];
    const uint32_t forward = (multiply(2, s) << 24) | (s << 16) | (s << 8) | multiply(3, s);
    FT0_[n] = forward;
    FT1_[n] = Rotr32(forward, 8);
    FT2_[n] = Rotr32(forward, 16);
    FT3_[n] = Rotr32(forward, 24);
    const uint32_t r = RSb_[n];
    const uint32_t reverse = (multiply(0x0e, r) << 24) | (multiply(0x09, r) << 16) |
                             (multiply(0x0d, r) << 8) | multiply(0x0b, r);
    RT0_[n] = reverse;
    RT1_[n] = Rotr32(reverse, 8);
    RT2_[n] = Rotr32(reverse, 16);
    RT3_[n] = Rotr32(reverse, 24);
  }
  tablesReady_ = 1;
}

// Returns 0 for 128, 192 or 256 bits; another size returns -1 and leaves the previous key in
// force.
int32_t AAE::SetKey(const void* key, uint32_t bits) {
  if (!tablesReady_) InitTables();
  int32_t rounds;
  switch (bits) {
    case 128:
      rounds = 10;
      break;
    case 192:
      rounds = 12;
      break;
    case 256:
      rounds = 14;
      break;
    default:
      return -1;
  }
  // Both key builders read rounds_, and the reverse keys are made from erk_, so this order is
  // fixed.
  rounds_ = rounds;
  LoadEncryptionKey(static_cast<const unsigned char*>(key), bits / 32);
  if (!keyTablesReady_) BuildKeyInversionTables();
  BuildDecryptionKeys();
  return 0;
}

// FIPS 197 key expansion over big-endian key words.
void AAE::LoadEncryptionKey(const unsigned char* key, uint32_t words) {
  for (uint32_t n = 0; n < words; ++n) erk_[n] = LoadBE32(key + 4 * n);
  auto subWord = [this](uint32_t w) {
    return (FSb_[Byte(w, 0)] << 24) | (FSb_[Byte(w, 1)] << 16) | (FSb_[Byte(w, 2)] << 8) |
           FSb_[Byte(w, 3)];
  };
  const uint32_t total = 4 * (static_cast<uint32_t>(rounds_) + 1);
  for (uint32_t n = words; n < total; ++n) {
    uint32_t t = erk_[n - 1];
    // A 128-bit key reaches furthest into RCON_: n = 40 uses entry 9. Only 256-bit keys, with 8
    // words, take the extra substitution, first at n = 12.
    if (n % words == 0)
      t = subWord(Rotl32(t, 8)) ^ RCON_[n / words - 1];
    else if (words > 6 && n % words == 4)
      t = subWord(t);
    erk_[n] = erk_[n - words] ^ t;
  }
}

// The RT tables undo the S-box before InvMixColumns, so indexing them with FSb_[n] cancels that
// and leaves InvMixColumns alone. No key is involved, hence one build serves all keys.
void AAE::BuildKeyInversionTables() {
  for (uint32_t n = 0; n < 256; ++n) {
    KT0_[n] = RT0_[FSb_[n]];
    KT1_[n] = RT1_[FSb_[n]];
    KT2_[n] = RT2_[FSb_[n]];
    KT3_[n] = RT3_[FSb_[n]];
  }
  keyTablesReady_ = 1;
}

// Round keys of the equivalent inverse cipher: last first, middle ones through
// InvMixColumns, first last.
void AAE::BuildDecryptionKeys() {
  const int32_t last = 4 * rounds_;
  for (int32_t k = 0; k < 4; ++k) {
    drk_[k] = erk_[last + k];
    drk_[last + k] = erk_[k];
  }
  for (int32_t round = 1; round < rounds_; ++round) {
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t w = erk_[last - 4 * round + k];
      drk_[4 * round + k] =
          KT0_[Byte(w, 0)] ^ KT1_[Byte(w, 1)] ^ KT2_[Byte(w, 2)] ^ KT3_[Byte(w, 3)];
    }
  }
}

// Starts a new chain; SetKey() leaves the vector alone.
void AAE::Set_CBC_Vector(const unsigned char* iv) {
  std::memcpy(cbcVector_, iv, 16);
}

// `out` and `in` must be different arrays: column 1 still reads in[0] after out[0] is written.
void AAE::ForwardROUND(const uint32_t*& rk, uint32_t out[4], const uint32_t in[4]) const {
  for (int32_t k = 0; k < 4; ++k)
    out[k] = rk[k] ^ FT0_[Byte(in[k], 0)] ^ FT1_[Byte(in[(k + 1) & 3], 1)] ^
             FT2_[Byte(in[(k + 2) & 3], 2)] ^ FT3_[Byte(in[(k + 3) & 3], 3)];
  rk += 4;
}

void AAE::ReverseROUND(const uint32_t*& rk, uint32_t out[4], const uint32_t in[4]) const {
  for (int32_t k = 0; k < 4; ++k)
    out[k] = rk[k] ^ RT0_[Byte(in[k], 0)] ^ RT1_[Byte(in[(k + 3) & 3], 1)] ^
             RT2_[Byte(in[(k + 2) & 3], 2)] ^ RT3_[Byte(in[(k + 1) & 3], 3)];
  rk += 4;
}

void AAE::EncryptBlock(const unsigned char* in, unsigned char* out) const {
  CryptBlock(
      erk_, rounds_, FSb_, 1, in, out,
      [this](const uint32_t*& rk, uint32_t* o, const uint32_t* i) { ForwardROUND(rk, o, i); });
}

void AAE::DecryptBlock(const unsigned char* in, unsigned char* out) const {
  CryptBlock(
      drk_, rounds_, RSb_, 3, in, out,
      [this](const uint32_t*& rk, uint32_t* o, const uint32_t* i) { ReverseROUND(rk, o, i); });
}

void AAE::Encrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) const {
  if (rounds_ == 0 || blocks == 0) return;
  if (UseAesNi()) return AesNiEncryptBlocks(erk_, rounds_, in, out, blocks);
  for (; blocks; --blocks, in += 16, out += 16) EncryptBlock(in, out);
}

void AAE::Decrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) const {
  if (rounds_ == 0 || blocks == 0) return;
  if (UseAesNi()) return AesNiDecryptBlocks(drk_, rounds_, in, out, blocks);
  for (; blocks; --blocks, in += 16, out += 16) DecryptBlock(in, out);
}

// Each ciphertext block becomes the next vector, so a message may be split over several calls at
// block boundaries.
void AAE::CBC_Encrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) {
  if (rounds_ == 0 || blocks == 0) return;
  if (UseAesNi()) return AesNiCbcEncrypt(erk_, rounds_, cbcVector_, in, out, blocks);
  for (; blocks; --blocks, in += 16, out += 16) {
    unsigned char mixed[16];
    for (int32_t k = 0; k < 16; ++k) mixed[k] = in[k] ^ cbcVector_[k];
    EncryptBlock(mixed, out);
    std::memcpy(cbcVector_, out, 16);
  }
}

void AAE::CBC_Decrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) {
  if (rounds_ == 0 || blocks == 0) return;
  if (UseAesNi()) return AesNiCbcDecrypt(drk_, rounds_, cbcVector_, in, out, blocks);
  for (; blocks; --blocks, in += 16, out += 16) {
    unsigned char previous[16], plain[16];
    std::memcpy(previous, cbcVector_, 16);
    std::memcpy(cbcVector_, in, 16);  // before `out` is written, for in-place use
    DecryptBlock(in, plain);
    for (int32_t k = 0; k < 16; ++k) out[k] = plain[k] ^ previous[k];
  }
}

}  // namespace pdfcodecs
