// AAE: the FIPS 197 and SP 800-38A vectors, key sizes refused, CBC chaining across calls
// and in place, the instruction path against the table path, OpenSSL as peer.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/block_functions.h"
#include "crypto_support.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs_test {
namespace {

using namespace pdfcodecs;

// Opens the protected parts: the table-driven block functions, the vector and round keys.
struct AaeInside : AAE {
  using AAE::DecryptBlock;
  using AAE::EncryptBlock;
  Bytes Vector() const { return Bytes(cbcVector_, cbcVector_ + 16); }
  uint32_t EncryptionKeyWord(int32_t n) const { return erk_[n]; }
  uint32_t SBox(int32_t n) const { return FSb_[n]; }
  uint32_t InverseSBox(int32_t n) const { return RSb_[n]; }
  int32_t Rounds() const { return rounds_; }
};

// Runs a fresh object over the whole input, so nothing carries over between calls. Only whole
// blocks are processed: bytes past the last multiple of 16 would stay zero in the result. A
// refused key is reported with EXPECT, since ASSERT can't be used in a function that returns a
// value.
Bytes Ecb(const Bytes& key, const Bytes& in, bool encrypt) {
  AAE aes;
  EXPECT_EQ(0, aes.SetKey(key.data(), static_cast<uint32_t>(key.size() * 8)));
  Bytes out(in.size());
  const auto blocks = static_cast<uint32_t>(in.size() / 16);
  encrypt ? aes.Encrypt(in.data(), out.data(), blocks) : aes.Decrypt(in.data(), out.data(), blocks);
  return out;
}

// The new object starts its chain from `iv` and takes all blocks in one call, which makes the
// result the reference for tests that split the same message into several calls.
Bytes Cbc(const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt) {
  AAE aes;
  EXPECT_EQ(0, aes.SetKey(key.data(), static_cast<uint32_t>(key.size() * 8)));
  aes.Set_CBC_Vector(iv.data());
  Bytes out(in.size());
  const auto blocks = static_cast<uint32_t>(in.size() / 16);
  encrypt ? aes.CBC_Encrypt(in.data(), out.data(), blocks)
          : aes.CBC_Decrypt(in.data(), out.data(), blocks);
  return out;
}

// One plaintext block under a 16, 24 and 32 byte key, in both directions. Decryption starts from
// the published cipher text and not from the output of the encryption, so two errors that cancel
// out can't pass.
TEST(AesVectors, Fips197ExampleVectors) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  const struct {
    const char* key;
    const char* cipher;
  } rows[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& row : rows) {
    const Bytes key = FromHex(row.key);
    EXPECT_EQ(row.cipher, ToHex(Ecb(key, plain, true))) << row.key;
    EXPECT_EQ(ToHex(plain), ToHex(Ecb(key, FromHex(row.cipher), false))) << row.key;
  }
}

TEST(AesVectors, Fips197KeyExpansionAndTables) {
  AaeInside aes;
  const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  ASSERT_EQ(0, aes.SetKey(key.data(), 128));
  EXPECT_EQ(10, aes.Rounds());
  // Ten rounds need eleven round keys of four words, 0 to 43, so words 40 and 43 are the first and
  // last of the final round key. Later words derive from earlier ones, so a slip in the expansion
  // tends to show up here.
  EXPECT_EQ(0xd014f9a8u, aes.EncryptionKeyWord(40));
  EXPECT_EQ(0xb6630ca6u, aes.EncryptionKeyWord(43));
  EXPECT_EQ(0x63u, aes.SBox(0));
  EXPECT_EQ(0xedu, aes.SBox(0x53));
  EXPECT_EQ(0x53u, aes.InverseSBox(0xed));
}

TEST(AesVectors, Sp800_38aEcbAndCbc) {
  // Four blocks of 16 bytes. In ECB each is enciphered alone, while CBC mixes in the previous
  // cipher block, so the later blocks of a row check the chaining and the first one checks the
  // start vector.
  const Bytes plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a"
      "52eff69f2445df4f9b17ad2b417be66c3710");
  const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const struct {
    const char* key;
    const char* ecb;
    const char* cbc;
  } rows[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0"
       "3"
       "06887b0c785e27e8ad3f8223207104725dd4",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222"
       "2"
       "95163ff1caa1681fac09120eca307586e1a7"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eefef7afd2270e2e60adce0ba2face"
       "6"
       "444e9a4b41ba738d6c72fb16691603c18e0e",
       "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df"
       "1"
       "02e008b0e27988598881d920a9e64f5615cd"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1bea"
       "f"
       "ed1d23304b7a39f9f3ff067d8d8f9e24ecc7",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e263042"
       "3"
       "1461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const auto& row : rows) {
    const Bytes key = FromHex(row.key);
    EXPECT_EQ(row.ecb, ToHex(Ecb(key, plain, true))) << row.key;
    EXPECT_EQ(ToHex(plain), ToHex(Ecb(key, FromHex(row.ecb), false))) << row.key;
    EXPECT_EQ(row.cbc, ToHex(Cbc(key, iv, plain, true))) << row.key;
    EXPECT_EQ(ToHex(plain), ToHex(Cbc(key, iv, FromHex(row.cbc), false))) << row.key;
  }
}

TEST(AesKeys, UnsupportedSizesAreRefusedAndTheOldKeyStays) {
  AaeInside aes;
  const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  EXPECT_EQ(-1, aes.SetKey(key.data(), 64));  // before any key: only the tables appear
  EXPECT_EQ(0, aes.Rounds());
  ASSERT_EQ(0, aes.SetKey(key.data(), 128));
  const Bytes iv = RandomBytes(16, 1);
  aes.Set_CBC_Vector(iv.data());
  // 64 bytes of key material cover the largest size tried, 512 bits, so no call is handed a buffer
  // shorter than its bit count claims. The bytes differ from the good key, so a partly copied key
  // would change the cipher text below.
  const Bytes wide(64, 0xee);
  for (uint32_t bits : {0u, 64u, 129u, 160u, 512u}) {
    EXPECT_EQ(-1, aes.SetKey(wide.data(), bits)) << bits;
    Bytes out(16);
    // Encrypting after the refusal shows that the round keys still belong to the first key. The
    // vector is compared too, because it was set before the refused call.
    aes.Encrypt(plain.data(), out.data(), 1);
    EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", ToHex(out)) << bits;
    EXPECT_EQ(iv, aes.Vector()) << bits;
  }
}

TEST(AesKeys, AnObjectWithoutAKeyWritesNothing) {
  AAE aes;
  Bytes data(32, 0x5a);
  aes.Encrypt(data.data(), data.data(), 2);
  aes.Decrypt(data.data(), data.data(), 2);
  aes.CBC_Encrypt(data.data(), data.data(), 2);
  aes.CBC_Decrypt(data.data(), data.data(), 2);
  EXPECT_EQ(Bytes(32, 0x5a), data);
}

TEST(AesKeys, CopyCarriesTablesAndKey) {
  AAE original;
  const Bytes key = RandomBytes(32, 4);
  ASSERT_EQ(0, original.SetKey(key.data(), 256));
  AAE copy;
  copy = original;
  const Bytes plain = RandomBytes(64, 5);
  Bytes a(64), b(64);
  original.Encrypt(plain.data(), a.data(), 4);
  copy.Encrypt(plain.data(), b.data(), 4);
  EXPECT_EQ(a, b);
  // Equal results alone would also come from two objects that are wrong in the same way, so the
  // copy is checked against OpenSSL as well.
  EXPECT_EQ(PeerCipher("AES-256-ECB", key, Bytes(), plain, true), b);
}

// One call of n blocks equals n calls of one block; the vector ends on the last cipher
// block both ways; in place gives the same as out of place.
TEST(AesCbc, ChainsAcrossCallsAndInPlace) {
  for (uint32_t bits : {128u, 192u, 256u}) {
    const Bytes key = RandomBytes(bits / 8, bits);
    const Bytes iv = RandomBytes(16, bits + 1);
    // 21 blocks are two groups of eight and five left over, so the whole-message call meets both
    // full and partial groups, while the calls in the loop below take one block each.
    const Bytes plain = RandomBytes(16 * 21, bits + 2);
    const Bytes whole = Cbc(key, iv, plain, true);
    const Bytes last(whole.end() - 16, whole.end());

    AaeInside enc, dec;
    enc.SetKey(key.data(), bits);
    dec.SetKey(key.data(), bits);
    enc.Set_CBC_Vector(iv.data());
    dec.Set_CBC_Vector(iv.data());
    Bytes pieces(plain.size()), back(plain.size());
    for (size_t at = 0; at < plain.size(); at += 16) {
      enc.CBC_Encrypt(plain.data() + at, pieces.data() + at, 1);
      dec.CBC_Decrypt(whole.data() + at, back.data() + at, 1);
    }
    EXPECT_EQ(whole, pieces) << bits;
    EXPECT_EQ(plain, back) << bits;
    EXPECT_EQ(last, enc.Vector()) << bits;
    EXPECT_EQ(last, dec.Vector()) << bits;

    Bytes inPlace = whole;
    AaeInside again;
    again.SetKey(key.data(), bits);
    again.Set_CBC_Vector(iv.data());
    // Decrypting in place overwrites the cipher block that the next block still has to be mixed
    // with, so the implementation must keep it before writing.
    again.CBC_Decrypt(inPlace.data(), inPlace.data(), static_cast<uint32_t>(inPlace.size() / 16));
    EXPECT_EQ(plain, inPlace) << bits;
    EXPECT_EQ(last, again.Vector()) << bits;

    Bytes encInPlace = plain;
    // The decryption left the vector on the last cipher block, so it has to be set again before a
    // new message starts.
    again.Set_CBC_Vector(iv.data());
    again.CBC_Encrypt(encInPlace.data(), encInPlace.data(),
                      static_cast<uint32_t>(encInPlace.size() / 16));
    EXPECT_EQ(whole, encInPlace) << bits;
  }
}

TEST(AesCbc, ZeroBlocksDoNothing) {
  AaeInside aes;
  const Bytes key = RandomBytes(16, 8), iv = RandomBytes(16, 9);
  aes.SetKey(key.data(), 128);
  aes.Set_CBC_Vector(iv.data());
  Bytes data(16, 1);
  aes.CBC_Encrypt(data.data(), data.data(), 0);
  aes.CBC_Decrypt(data.data(), data.data(), 0);
  aes.Encrypt(data.data(), data.data(), 0);
  EXPECT_EQ(Bytes(16, 1), data);
  // With no block processed there is no last cipher block to store, so the vector must still be
  // the one that was set.
  EXPECT_EQ(iv, aes.Vector());
}

// The instruction path of Encrypt/Decrypt/CBC against the table path of EncryptBlock and
// DecryptBlock, for block counts around the eight kept in flight.
TEST(AesInstructions, MatchTheTablePath) {
  if (!CpuHasAesNi()) GTEST_SKIP() << "no AES instructions on this processor";
  for (uint32_t bits : {128u, 192u, 256u}) {
    AaeInside aes;
    const Bytes key = RandomBytes(bits / 8, bits + 10);
    ASSERT_EQ(0, aes.SetKey(key.data(), bits));
    // Counts 1 to 19 cover a lone remainder, one and two full groups of eight, and a group
    // followed by up to seven more blocks.
    for (uint32_t blocks = 1; blocks <= 19; ++blocks) {
      const Bytes in = RandomBytes(16 * blocks, blocks);
      const Bytes iv = RandomBytes(16, blocks + 50);
      Bytes fast(in.size()), table(in.size());
      aes.Encrypt(in.data(), fast.data(), blocks);
      for (uint32_t b = 0; b < blocks; ++b) aes.EncryptBlock(&in[16 * b], &table[16 * b]);
      ASSERT_EQ(table, fast) << bits << " ECB encrypt " << blocks;
      aes.Decrypt(in.data(), fast.data(), blocks);
      for (uint32_t b = 0; b < blocks; ++b) aes.DecryptBlock(&in[16 * b], &table[16 * b]);
      ASSERT_EQ(table, fast) << bits << " ECB decrypt " << blocks;

      aes.Set_CBC_Vector(iv.data());
      aes.CBC_Encrypt(in.data(), fast.data(), blocks);
      // CBC built by hand from single blocks: each plain block is XORed with the previous cipher
      // block, the first with `iv`, and then enciphered.
      Bytes chain = iv;
      for (uint32_t b = 0; b < blocks; ++b) {
        unsigned char mixed[16];
        for (int k = 0; k < 16; ++k) mixed[k] = in[16 * b + k] ^ chain[k];
        aes.EncryptBlock(mixed, &table[16 * b]);
        chain.assign(&table[16 * b], &table[16 * b] + 16);
      }
      ASSERT_EQ(table, fast) << bits << " CBC encrypt " << blocks;

      aes.Set_CBC_Vector(iv.data());
      aes.CBC_Decrypt(in.data(), fast.data(), blocks);
      chain = iv;
      for (uint32_t b = 0; b < blocks; ++b) {
        // Decryption runs the other way round: the block is deciphered first and then XORed. The
        // chain takes the cipher block from `in`, because `table` already holds plain text.
        aes.DecryptBlock(&in[16 * b], &table[16 * b]);
        for (int k = 0; k < 16; ++k) table[16 * b + k] ^= chain[k];
        chain.assign(&in[16 * b], &in[16 * b] + 16);
      }
      ASSERT_EQ(table, fast) << bits << " CBC decrypt " << blocks;
    }
  }
}

TEST(AesPeer, RandomMessagesAgainstOpenSsl) {
  const char* names[3][2] = {{"AES-128-ECB", "AES-128-CBC"},
                             {"AES-192-ECB", "AES-192-CBC"},
                             {"AES-256-ECB", "AES-256-CBC"}};
  std::mt19937 gen(7);
  for (int round = 0; round < 30; ++round) {
    // Key sizes take turns, giving each of 128, 192 and 256 bits ten of the 30 rounds; round 5 has
    // size 2, a 32-byte key.
    const int size = round % 3;
    const Bytes key = RandomBytes(16 + 8 * size, gen());
    const Bytes iv = RandomBytes(16, gen());
    // Between 0 and 69 blocks, so an empty message can occur. The two gen() calls are arguments of
    // one call and C++ leaves their order open, so compilers may test different messages.
    const Bytes in = RandomBytes(16 * (gen() % 70), gen());
    EXPECT_EQ(PeerCipher(names[size][0], key, Bytes(), in, true), Ecb(key, in, true)) << round;
    EXPECT_EQ(PeerCipher(names[size][0], key, Bytes(), in, false), Ecb(key, in, false)) << round;
    EXPECT_EQ(PeerCipher(names[size][1], key, iv, in, true), Cbc(key, iv, in, true)) << round;
    EXPECT_EQ(PeerCipher(names[size][1], key, iv, in, false), Cbc(key, iv, in, false)) << round;
  }
}

}  // namespace
}  // namespace pdfcodecs_test
