// The digest classes: published vectors, feeding split at every point, the way each class
// hands out its result, copies, and OpenSSL as peer on random data.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "digest_kinds.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs_test {
namespace {

using namespace pdfcodecs;

// Six digest classes run through the same typed tests, then plain tests pin down what differs
// between them after a result is taken. The typed tests feed an object with Update and collect the
// bytes through DigestKind's Take, which hides whether the class returns a pointer or fills an
// area. Expected values come from the table below or from PeerDigest, so a class is not judged
// only by its own output. Whether an object can go on, must be given Init or starts afresh by
// itself depends on the class, and the hand-out tests at the end rely on exactly that.
struct Vector {
  const char* algorithm;
  const char* message;
  uint32_t repeat;  // the message this many times
  const char* digest;
};

const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz";
const char kMixed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 56 bytes, or 448 bits. With the 0x80 byte and the 8-byte length that makes 65, one more than a
// 64-byte block, so the padding needs a second block.
const char k448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, or 896 bits, the same case for 128-byte blocks: 112 + 1 + 16 = 129.
const char k896[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
    "opqrsmnopqrstnopqrstu";

// RFC 1321, FIPS 180 examples, and the RIPEMD-160 designers' list.
const Vector kVectors[] = {
    {"md5", "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {"md5", "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {"md5", "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {"md5", "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {"md5", kAlphabet, 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {"md5", kMixed, 1, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"md5", "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    {"sha1", "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"sha1", "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha1", k448, 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha1", "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"sha256", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"sha256", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256", k448, 1, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha256", "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"sha384", "", 1,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "9"
     "5b"},
    {"sha384", "abc", 1,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5"
     "a7"},
    {"sha384", k896, 1,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746"
     "0"
     "39"},
    {"sha384", "a", 1000000,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8"
     "9"
     "85"},
    {"sha512", "", 1,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877ee"
     "c"
     "2f63b931bd47417a81a538327af927da3e"},
    {"sha512", "abc", 1,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "b"
     "bd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha512", k896, 1,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b54"
     "3"
     "3ac7d329eeb6dd26545e96e55b874be909"},
    {"sha512", "a", 1000000,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c"
     "3"
     "1beb009c5c2c49aa2e4eadb217ad8cc09b"},
    {"ripemd160", "", 1, "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"ripemd160", "a", 1, "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"ripemd160", "abc", 1, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"ripemd160", "message digest", 1, "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"ripemd160", kAlphabet, 1, "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"ripemd160", k448, 1, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {"ripemd160", kMixed, 1, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"ripemd160", "1234567890", 8, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {"ripemd160", "a", 1000000, "52783243c1697bdbe16d37f97f68f08325dc1528"},
};

template <class D>
class DigestTest : public ::testing::Test {
 protected:
  using Kind = DigestKind<D>;
  // The peer goes by kPeer, while the rows of kVectors are matched by kName; the two strings
  // differ in case.
  static Bytes Peer(const Bytes& m) { return PeerDigest(Kind::kPeer, m.data(), m.size()); }
};

using DigestClasses = ::testing::Types<AAD, RIPEMD160, SHA1, SHA256, SHA384, SHA512>;
TYPED_TEST_SUITE(DigestTest, DigestClasses);

TYPED_TEST(DigestTest, PublishedVectors) {
  // Counts the rows that matched kName. Without the check after the loop, a name that matches no
  // row would let the test pass with nothing compared.
  int found = 0;
  for (const Vector& v : kVectors) {
    if (std::strcmp(v.algorithm, TestFixture::Kind::kName) != 0) continue;
    ++found;
    TypeParam d;
    // The repeats are separate Update calls, not one long message. "1234567890" x 8 fills 60 bytes
    // in six calls, so the seventh runs across the end of the first 64-byte block.
    for (uint32_t n = 0; n < v.repeat; ++n)
      d.Update(v.message, static_cast<uint32_t>(std::strlen(v.message)));
    EXPECT_EQ(v.digest, ToHex(TestFixture::Kind::Take(d)))
        << v.algorithm << " of \"" << v.message << "\" x " << v.repeat;
  }
  EXPECT_GE(found, 3);
}

// Lengths around the block's padding limits (55/56/63/64 and their 128-byte forms), split
// at every point, and fed in chunks of every size.
TYPED_TEST(DigestTest, SplitFeedingMatchesOneCall) {
  // 55 + 1 + 8 = 64 still fits one block and 56 does not; for 128-byte blocks 111 + 1 + 16 = 128
  // fits and 112 does not.
  const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 127, 128, 129, 200, 256};
  for (size_t len : lengths) {
    const Bytes m = RandomBytes(len, static_cast<uint32_t>(len) + 7);
    // The one-call digest is checked against OpenSSL first and then serves as the reference, so
    // the many splits below need no further peer calls.
    const Bytes whole = DigestOf<TypeParam>(m.data(), m.size());
    ASSERT_EQ(TestFixture::Peer(m), whole) << "length " << len;
    // Both ends are included: split 0 and split len make one of the two Update calls empty, which
    // must leave the digest unchanged.
    for (size_t split = 0; split <= len; ++split) {
      TypeParam d;
      d.Update(m.data(), static_cast<uint32_t>(split));
      d.Update(m.data() + split, static_cast<uint32_t>(len - split));
      ASSERT_EQ(whole, TestFixture::Kind::Take(d)) << "length " << len << " split " << split;
    }
    for (size_t chunk = 1; chunk <= len; ++chunk) {
      TypeParam d;
      // The last chunk may be short: length 200 in chunks of 64 goes in as 64, 64, 64 and 8.
      for (size_t at = 0; at < len; at += chunk)
        d.Update(m.data() + at, static_cast<uint32_t>(std::min(chunk, len - at)));
      ASSERT_EQ(whole, TestFixture::Kind::Take(d)) << "length " << len << " chunk " << chunk;
    }
  }
}

TYPED_TEST(DigestTest, RandomDataAgainstOpenSsl) {
  std::mt19937 gen(42);
  for (int round = 0; round < 40; ++round) {
    const Bytes m = RandomBytes(gen() % 5000, gen());
    TypeParam d;
    for (size_t at = 0; at < m.size();) {
      // A piece can be 0 bytes long. The position then stays put, an empty Update is made, and the
      // next draw moves on.
      const size_t piece = std::min<size_t>(gen() % 300, m.size() - at);
      d.Update(m.data() + at, static_cast<uint32_t>(piece));
      at += piece;
    }
    ASSERT_EQ(ToHex(TestFixture::Peer(m)), ToHex(TestFixture::Kind::Take(d)))
        << "round " << round << " length " << m.size();
  }
}

TYPED_TEST(DigestTest, CopyInTheMiddleContinuesIndependently) {
  const Bytes m = RandomBytes(300, 3);
  TypeParam original;
  // 150 bytes leave 22 in an unfinished block for both block sizes (2 x 64 + 22 and 128 + 22), so
  // a copy has to carry the buffered bytes and the count as well as the chaining state.
  original.Update(m.data(), 150);
  TypeParam copy(original);
  TypeParam assigned;
  // The target already holds 9 bytes of another message; assignment must replace them, not add to
  // them.
  assigned.Update("unrelated", 9);
  assigned = original;
  // The original moves on before the copies do, so a buffer or state shared between the objects
  // would spoil their digests.
  original.Update(m.data() + 150, 150);
  copy.Update(m.data() + 150, 150);
  assigned.Update(m.data() + 150, 150);
  const Bytes expected = TestFixture::Peer(m);
  EXPECT_EQ(expected, TestFixture::Kind::Take(original));
  EXPECT_EQ(expected, TestFixture::Kind::Take(copy));
  EXPECT_EQ(expected, TestFixture::Kind::Take(assigned));
}

TYPED_TEST(DigestTest, NullDataWithZeroLengthAndInitRestart) {
  TypeParam d;
  d.Update(nullptr, 0);
  EXPECT_EQ(TestFixture::Peer(Bytes()), TestFixture::Kind::Take(d));
  // Needed after a result has been taken: RIPEMD160, for one, ignores Update until Init is called.
  d.Init();
  d.Update("abc", 3);
  EXPECT_EQ(TestFixture::Peer(Bytes({0x61, 0x62, 0x63})), TestFixture::Kind::Take(d));
}

TYPED_TEST(DigestTest, OperatorNewGivesNullWhenMemoryRunsOut) {
  // A limit of 0 refuses the next allocation. It is lifted right after the new expression, so only
  // that one request is affected. The expression yields null and skips the constructor only
  // because the class's operator new is declared not to throw.
  MKSetAllocLimit(0);
  TypeParam* d = new TypeParam;
  MKSetAllocLimit(-1);
  EXPECT_EQ(nullptr, d);
  // Other objects may be alive, so the counts are compared with this starting value. An object
  // accounts for exactly one allocation, which delete gives back.
  const int64_t live = MKLiveAllocations();
  d = new TypeParam;
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(live + 1, MKLiveAllocations());
  delete d;
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(DigestSizes, GetHashSize) {
  EXPECT_EQ(16u, AAD::GetHashSize());
  EXPECT_EQ(20u, SHA1::GetHashSize());
  EXPECT_EQ(20u, RIPEMD160::GetHashSize());
  EXPECT_EQ(32u, SHA256::GetHashSize());
  EXPECT_EQ(48u, SHA384::GetHashSize());
  EXPECT_EQ(64u, SHA512::GetHashSize());
}

TEST(Md5HandOut, GetLetsTheMessageGoOn) {
  AAD d;
  d.Update("ab", 2);
  const unsigned char* first = d.Get();
  // The digest is turned into text before the second Get, which writes over the field that `first`
  // points to.
  EXPECT_EQ(ToHex(PeerDigest("MD5", reinterpret_cast<const uint8_t*>("ab"), 2)), ToHex(first, 16));
  d.Update("c", 1);
  const unsigned char* second = d.Get();
  EXPECT_EQ(first, second);  // the same field, showing the latest Get
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", ToHex(second, 16));
  // Asking again with no Update in between must not count the padding as part of the message.
  const std::string again = ToHex(d.Get(), 16);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", again);
}

TEST(Ripemd160HandOut, SecondGetReturnsTheSameDigestAndUpdateWaitsForInit) {
  RIPEMD160 d;
  d.Update("abc", 3);
  const unsigned char* first = d.Get();
  // Kept as a string, because `first` points into the object and would show any later change
  // there.
  const std::string digest = ToHex(first, 20);
  EXPECT_EQ("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", digest);
  d.Update("more", 4);  // finalised: ignored
  const unsigned char* second = d.Get();
  EXPECT_EQ(first, second);
  EXPECT_EQ(digest, ToHex(second, 20));
  d.Init();
  d.Update("a", 1);
  EXPECT_EQ("0bdc9d2d256b3ee9daae347be6f4dc835a467ffe", ToHex(d.Get(), 20));
}

// Reads the fields of a SHA1 object.
struct Sha1Fields : SHA1 {
  // Deriving from SHA1 gives access to its state, block buffer and bit count, so the test can see
  // that nothing of the message remains.
  bool AllZero() const {
    for (uint32_t w : state_)
      if (w) return false;
    for (unsigned char b : buffer_)
      if (b) return false;
    return bitCount_[0] == 0 && bitCount_[1] == 0;
  }
};

TEST(Sha1HandOut, FinishClearsAndAClearedObjectStartsAfresh) {
  Sha1Fields d;
  d.Update("abc", 3);
  unsigned char out[20];
  d.Finish(out);
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", ToHex(out, 20));
  // An all-zero state is not SHA-1's starting state, so the class has to load the initial values
  // itself on the next use; no Init is called anywhere in this test.
  EXPECT_TRUE(d.AllZero());
  d.Finish(out);  // cleared: the empty message
  EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", ToHex(out, 20));
  d.Update("abc", 3);
  d.Finish(out);
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", ToHex(out, 20));
}

TEST(Sha1HandOut, BlockInputIsUnchanged) {
  // Three whole 64-byte blocks. A transform working directly in the caller's memory, say by
  // swapping bytes there, would make `input` differ from `block`.
  const Bytes block = RandomBytes(64 * 3, 9);
  Bytes input = block;
  SHA1 d;
  d.Update(input.data(), static_cast<uint32_t>(input.size()));
  unsigned char out[20];
  d.Finish(out);
  EXPECT_EQ(block, input);
}

TEST(Sha2HandOut, FinishedObjectRestartsWithInitAndWorksThroughTheBase) {
  SHA512 concrete;
  // All calls go through the base reference, yet Init must restore the SHA-512 start values and
  // Finish writes 64 bytes, so the areas are sized for the concrete class.
  SHA2& d = concrete;
  d.Update("abc", 3);
  Bytes out(64);
  d.Finish(out.data());
  d.Init();
  d.Update("abc", 3);
  Bytes again(64);
  d.Finish(again.data());
  EXPECT_EQ(out, again);
}

// SHA-384 is the SHA-512 computation with other initial values, cut to 48 bytes. With the wrong
// initial values the two would agree over those 48 bytes.
TEST(Sha2HandOut, Sha384IsNotAPrefixOfSha512) {
  const Bytes m = RandomBytes(100, 5);
  const Bytes d384 = DigestOf<SHA384>(m.data(), m.size());
  const Bytes d512 = DigestOf<SHA512>(m.data(), m.size());
  ASSERT_EQ(48u, d384.size());
  EXPECT_NE(d384, Bytes(d512.begin(), d512.begin() + 48));
}

// One call of 2^29 bytes or more: the bit counts of MD5 and SHA-1 (8 x len overflows 32
// bits) take the high part in full. The bytes are zero pages, so nothing large is really allocated.
TEST(DigestCounting, OneCallOfAHalfGigabyteAndMore) {
  // 8 x (2^29 + 77) = 2^32 + 616, so the high count word must become 1 and the low word 616. The
  // length still fits the uint32_t that DigestOf passes on, and the 77 extra bytes end in a
  // partial block of 13.
  const size_t size = (size_t{1} << 29) + 77;
  void* zeros = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, zeros);
  const auto* p = static_cast<const uint8_t*>(zeros);
  EXPECT_EQ(PeerDigest("MD5", p, size), DigestOf<AAD>(p, size));
  EXPECT_EQ(PeerDigest("SHA1", p, size), DigestOf<SHA1>(p, size));
  ::munmap(zeros, size);
}

}  // namespace
}  // namespace pdfcodecs_test
