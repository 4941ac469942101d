// AAC: the RC4 vectors of RFC 6229, pieces, long and empty keys, OpenSSL as peer.
#include <gtest/gtest.h>

#include "crypto_support.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs_test {
namespace {

using namespace pdfcodecs;

Bytes KeyStream(const Bytes& key, size_t len) {
  AAC rc4;
  rc4.Init(key.data(), static_cast<uint32_t>(key.size()));
  Bytes out(len, 0);
  rc4.Process(out.data(), out.data(), static_cast<uint32_t>(len));
  return out;
}

TEST(Rc4Vectors, Rfc6229KeyStreams) {
  const struct {
    const char* key;
    size_t offset;
    const char* stream;  // 16 bytes from `offset`
  } rows[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto& row : rows) {
    const Bytes stream = KeyStream(FromHex(row.key), row.offset + 16);
    EXPECT_EQ(row.stream, ToHex(stream.data() + row.offset, 16)) << row.key << " @" << row.offset;
  }
}

TEST(Rc4Stream, PiecesTwiceAndPeer) {
  const Bytes key = RandomBytes(16, 1);
  const Bytes plain = RandomBytes(1000, 2);
  AAC whole;
  whole.Init(key.data(), 16);
  Bytes once(plain.size());
  whole.Process(plain.data(), once.data(), static_cast<uint32_t>(plain.size()));
  EXPECT_EQ(PeerCipher("RC4", key, Bytes(), plain, true), once);

  AAC pieces;
  pieces.Init(key.data(), 16);
  Bytes inPlace = plain;
  for (size_t at = 0, step = 1; at < inPlace.size(); at += step, ++step)
    pieces.Process(inPlace.data() + at, inPlace.data() + at,
                   static_cast<uint32_t>(std::min(step, inPlace.size() - at)));
  EXPECT_EQ(once, inPlace);

  AAC back;
  back.Init(key.data(), 16);
  back.Process(once.data(), once.data(), static_cast<uint32_t>(once.size()));
  EXPECT_EQ(plain, once);
}

// Long calls run in groups of eight steps that read ahead and fall back to single steps
// when a swap lands on the slot read ahead (about once in 256 steps) or the slots wrap.
// Pieces of every size from 1 to 300 bytes switch between the short and long ways at
// every position of i; the whole stream must still be OpenSSL's.
TEST(Rc4Stream, LongAndShortCallsAtEveryPositionMatchOpenSsl) {
  for (uint32_t seed = 10; seed < 14; ++seed) {
    const Bytes key = RandomBytes(5 + seed, seed);
    const Bytes plain = RandomBytes(40000, seed + 100);
    const Bytes expected = PeerCipher("RC4", key, Bytes(), plain, true);

    AAC whole;
    whole.Init(key.data(), static_cast<uint32_t>(key.size()));
    Bytes once(plain.size());
    whole.Process(plain.data(), once.data(), static_cast<uint32_t>(plain.size()));
    ASSERT_EQ(expected, once) << "seed " << seed;

    AAC pieces;
    pieces.Init(key.data(), static_cast<uint32_t>(key.size()));
    Bytes out(plain.size());
    std::mt19937 sizes(seed);
    for (size_t at = 0; at < plain.size();) {
      const size_t step = std::min<size_t>(1 + sizes() % 300, plain.size() - at);
      pieces.Process(plain.data() + at, out.data() + at, static_cast<uint32_t>(step));
      at += step;
    }
    ASSERT_EQ(expected, out) << "seed " << seed;
  }
}

TEST(Rc4Keys, LongKeysUseTheirFirst256BytesAndAnyLengthMatchesOpenSsl) {
  const Bytes key = RandomBytes(300, 3);
  EXPECT_EQ(KeyStream(Bytes(key.begin(), key.begin() + 256), 64), KeyStream(key, 64));
  for (size_t len : {1, 5, 7, 13, 16, 32, 255, 256}) {
    const Bytes k = RandomBytes(len, static_cast<uint32_t>(len));
    EXPECT_EQ(PeerCipher("RC4", k, Bytes(), Bytes(64, 0), true), KeyStream(k, 64)) << len;
  }
}

// No key bytes: the identity permutation stays, whatever the pointer.
TEST(Rc4Keys, EmptyKeyLeavesTheIdentity) {
  AAC empty, null;
  empty.Init("x", 0);
  null.Init(nullptr, 0);
  Bytes a(16, 0), b(16, 0);
  empty.Process(a.data(), a.data(), 16);
  null.Process(b.data(), b.data(), 16);
  EXPECT_EQ(a, b);
  // i=1: j=1, swap(1,1), out=s[2]=2; i=2: j=3, swap -> s[2]=3,s[3]=2, out=s[5]=5.
  EXPECT_EQ(2, a[0]);
  EXPECT_EQ(5, a[1]);
}

}  // namespace
}  // namespace pdfcodecs_test
