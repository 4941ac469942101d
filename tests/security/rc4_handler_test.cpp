// Revisions 2 to 4: padding, object keys, generation and checks of O and U.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pdfcodecs/security.h"
#include "security/rc4_handler.h"
#include "security_support.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Tests password handling for revisions 2 to 4 through small wrappers: Generate produces O, U and
// the file key for a set of Params, and Check feeds them back with a password and a mode and
// returns the result, the key and the recovered user password. Several tests alter one input
// between the two calls, such as a byte of U or the metadata flag, and expect the password to be
// accepted or refused accordingly. The last tests compare object keys with MD5 digests from
// OpenSSL and run PDF_Crypt both ways. The constant is the 32-byte padding string in hexadecimal.
const std::string kPaddingHex = "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a";

Bytes Pad(const char* password, uint32_t len) {
  Bytes out(32);
  __PDF_Pad(password, len, out.data());
  return out;
}

TEST(PdfPad, FillsWithThePaddingString) {
  const std::string forty(40, 'x');
  const std::string thirtyOne(31, 'y');
  EXPECT_EQ(kPaddingHex, ToHex(Pad(nullptr, 5)));
  EXPECT_EQ(kPaddingHex, ToHex(Pad("", 0)));
  // One byte is missing here, so only the first padding byte, 0x28 or an opening parenthesis, is
  // added; 40 bytes are cut to 32 below.
  EXPECT_EQ(thirtyOne + "(", ToString(Pad(thirtyOne.c_str(), 31)));
  EXPECT_EQ(std::string(32, 'x'), ToString(Pad(forty.c_str(), 40)));
  const Bytes ab = Pad("ab", 2);
  EXPECT_EQ("6162" + kPaddingHex.substr(0, 60), ToHex(ab));
}

// The encryption values one test uses: passwords, P, identifier, revision and key length.
struct Params {
  uint32_t R;
  uint32_t keyLen;
  int32_t encryptMetadata = 1;
  uint32_t P = 0xFFFFFFFCu;
  // The fixed seed gives each Params the same identifier, so two of them differ only in the fields
  // a test sets.
  Bytes id = NoiseBytes(16, 7);
};

struct Generated {
  // The key starts at 16 bytes, the longest accepted length, and Generate cuts it to keyLen after
  // the call.
  Bytes O = Bytes(32), U = Bytes(32), key = Bytes(16);
};

// A null owner is allowed and passed on with length 0, while user must not be null because its
// length is measured unconditionally.
Generated Generate(const Params& p, const char* owner, const char* user) {
  Generated g;
  PDF_GenerateEncryptParams(owner, owner ? static_cast<uint32_t>(std::strlen(owner)) : 0, user,
                            static_cast<uint32_t>(std::strlen(user)), g.O.data(), g.U.data(), p.P,
                            p.id.data(), static_cast<uint32_t>(p.id.size()), p.R, g.key.data(),
                            p.keyLen, p.encryptMetadata);
  g.key.resize(p.keyLen);
  return g;
}

struct Checked {
  uint32_t result;
  Bytes key;
  std::string recovered;
};

// The capacity may be at most 64, the size of the local buffer. The variable that carries it in is
// read back as the length, and the tests look at recovered only after an owner match.
Checked Check(const Params& p, const Generated& g, const std::string& password, uint32_t mode,
              uint32_t capacity = 64) {
  Checked c;
  c.key.assign(16, 0xAA);
  char recovered[64] = {};
  uint32_t recoveredLen = capacity;
  c.result =
      PDF_CheckPassword(password.data(), static_cast<uint32_t>(password.size()), g.O.data(), 32,
                        g.U.data(), 32, p.P, p.id.data(), static_cast<uint32_t>(p.id.size()), p.R,
                        c.key.data(), p.keyLen, mode, p.encryptMetadata, recovered, &recoveredLen);
  c.key.resize(p.keyLen);
  c.recovered.assign(recovered, recoveredLen);
  return c;
}

class RoundTrip : public ::testing::TestWithParam<Params> {};

TEST_P(RoundTrip, EachPasswordOpensWithTheGeneratedKey) {
  const Params p = GetParam();
  const Generated g = Generate(p, "owner pw", "user");
  const Checked user = Check(p, g, "user", kPdfModeUser);
  EXPECT_EQ(kPdfPasswordUser, user.result);
  EXPECT_EQ(g.key, user.key);
  const Checked owner = Check(p, g, "owner pw", kPdfModeOwner);
  EXPECT_EQ(kPdfPasswordOwner, owner.result);
  EXPECT_EQ(g.key, owner.key);
  EXPECT_EQ("user", owner.recovered);
  EXPECT_EQ(kPdfPasswordOwner, Check(p, g, "owner pw", kPdfModeBoth).result);
  EXPECT_EQ(kPdfPasswordUser, Check(p, g, "user", kPdfModeBoth).result);
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "user", kPdfModeOwner).result);
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "owner pw", kPdfModeUser).result);
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "other", kPdfModeBoth).result);
  if (p.R >= 3) {
    // From R 3 only the first half of U is compared; the second half is filler, here the first 16
    // bytes of the padding string.
    EXPECT_EQ(ToHex(Pad(nullptr, 0)).substr(0, 32), ToHex(g.U.data() + 16, 16));
  }
}

// The rows cover key lengths from 1 to 16 bytes, R 2 with both a 5-byte and a 16-byte key, and R 4
// with the metadata flag off.
INSTANTIATE_TEST_SUITE_P(Revisions, RoundTrip,
                         ::testing::Values(Params{2, 5}, Params{3, 5}, Params{3, 7}, Params{3, 16},
                                           Params{4, 16}, Params{4, 16, 0}, Params{2, 16},
                                           Params{4, 1}));

TEST(CheckPassword, EqualPasswordsAnswerOwnerInModeZero) {
  const Params p{3, 16};
  const Generated g = Generate(p, "same", "same");
  // When one password is both, the owner answer takes precedence; user mode still reports the
  // user.
  EXPECT_EQ(kPdfPasswordOwner, Check(p, g, "same", kPdfModeBoth).result);
  EXPECT_EQ(kPdfPasswordUser, Check(p, g, "same", kPdfModeUser).result);
}

TEST(CheckPassword, ModesAboveTwoActAsModeZero) {
  const Params p{3, 16};
  const Generated g = Generate(p, "owner", "user");
  for (const char* pw : {"owner", "user", "neither"}) {
    const Checked zero = Check(p, g, pw, kPdfModeBoth);
    const Checked five = Check(p, g, pw, 5);
    EXPECT_EQ(zero.result, five.result) << pw;
    EXPECT_EQ(zero.key, five.key) << pw;
  }
}

// Without an owner password, O is keyed with the user password: the empty password must
// not open the document as its owner.
TEST(GenerateEncryptParams, NullOrEmptyOwnerPasswordTakesTheUserPassword) {
  for (uint32_t R : {2u, 3u, 4u}) {
    const Params p{R, R == 2 ? 5u : 16u};
    const Generated none = Generate(p, nullptr, "user");
    const Generated empty = Generate(p, "", "user");
    const Generated same = Generate(p, "user", "user");
    // O depends on the owner password in use, so equal O values show that the user password took
    // its place.
    EXPECT_EQ(same.O, none.O) << R;
    EXPECT_EQ(same.O, empty.O) << R;
    EXPECT_EQ(kPdfPasswordNone, Check(p, none, "", kPdfModeBoth).result) << R;
    EXPECT_EQ(kPdfPasswordOwner, Check(p, none, "user", kPdfModeBoth).result) << R;
  }
  // With both empty the empty password is the owner password too, as it must be.
  const Params p{3, 16};
  EXPECT_EQ(kPdfPasswordOwner, Check(p, Generate(p, nullptr, ""), "", kPdfModeBoth).result);
}

// Files whose O was keyed with the padding alone still open as owner with "".
TEST(CheckPassword, OldStyleEmptyOwnerPasswordStillOpens) {
  const Params p{3, 16};
  Generated g = Generate(p, "user", "user");
  unsigned char ownerKey[16];
  OwnerPasswordKey(nullptr, 0, p.R, p.keyLen, ownerKey);
  const Bytes user = Pad("user", 4);
  // O is rebuilt by hand: the padded user password is copied in and then encrypted in place under
  // the owner key made from the padding.
  std::memcpy(g.O.data(), user.data(), 32);
  Rc4Passes(ownerKey, p.keyLen, p.R, PassOrder::kUp, g.O.data(), 32);
  // U and the file key have to be computed again after O has changed, because O is an input to the
  // file key.
  PDF_ComputeU("user", 4, g.O.data(), 32, g.U.data(), p.P, p.id.data(), 16, p.R, g.key.data(),
               p.keyLen, 1);
  const Checked c = Check(p, g, "", kPdfModeBoth);
  EXPECT_EQ(kPdfPasswordOwner, c.result);
  EXPECT_EQ("user", c.recovered);
  EXPECT_EQ(Bytes(g.key.begin(), g.key.begin() + p.keyLen), c.key);
}

TEST(CheckPassword, OnlyTheFirstSixteenBytesOfUCountFromRevisionThree) {
  Params p{3, 16};
  Generated g = Generate(p, "o", "u");
  // Flips bits in every byte of the second half, which the check must ignore; one changed bit in
  // byte 15 is then enough to refuse the password.
  for (size_t i = 16; i < 32; ++i) g.U[i] ^= 0x5A;
  EXPECT_EQ(kPdfPasswordUser, Check(p, g, "u", kPdfModeUser).result);
  g.U[15] ^= 1;
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "u", kPdfModeUser).result);

  p.R = 2;
  p.keyLen = 5;
  g = Generate(p, "o", "u");
  // R 2 compares all 32 bytes, so the last one counts. The owner check fails as well, since the
  // user password it recovers must still match U.
  g.U[31] ^= 1;
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "u", kPdfModeUser).result);
  EXPECT_EQ(kPdfPasswordNone, Check(p, g, "o", kPdfModeOwner).result);
}

TEST(CheckPassword, ShortEntriesNeverMatch) {
  const Params p{3, 16};
  const Generated g = Generate(p, "o", "u");
  unsigned char key[16];
  auto check = [&](const char* pw, uint32_t OLen, uint32_t ULen, uint32_t mode) {
    return PDF_CheckPassword(pw, 1, g.O.data(), OLen, g.U.data(), ULen, p.P, p.id.data(), 16, p.R,
                             key, p.keyLen, mode, 1, nullptr, nullptr);
  };
  EXPECT_EQ(kPdfPasswordUser, check("u", 32, 16, kPdfModeUser));
  EXPECT_EQ(kPdfPasswordNone, check("u", 32, 15, kPdfModeUser));
  EXPECT_EQ(kPdfPasswordNone, check("o", 31, 32, kPdfModeOwner));
}

TEST(CheckPassword, KeyLengthsOutsideOneToSixteenWriteNothing) {
  const Params p{3, 16};
  const Generated g = Generate(p, "o", "u");
  for (uint32_t keyLen : {0u, 17u, 1000u}) {
    // The buffer covers the largest length tried, 1000, so that a write of any of these lengths
    // would disturb the filler.
    Bytes key(1000, 0xEE);
    EXPECT_EQ(kPdfPasswordNone,
              PDF_CheckPassword("u", 1, g.O.data(), 32, g.U.data(), 32, p.P, p.id.data(), 16, p.R,
                                key.data(), keyLen, kPdfModeBoth, 1, nullptr, nullptr));
    EXPECT_EQ(Bytes(1000, 0xEE), key);
    Bytes O(32, 1), U(32, 2);
    PDF_GenerateEncryptParams("o", 1, "u", 1, O.data(), U.data(), p.P, nullptr, 0, 3, key.data(),
                              keyLen, 1);
    EXPECT_EQ(Bytes(32, 1), O);
    EXPECT_EQ(Bytes(32, 2), U);
  }
  Bytes key(16, 0xEE), O(32, 1), U(32, 2);
  PDF_GenerateEncryptParams("o", 1, "u", 1, O.data(), U.data(), p.P, nullptr, 0, 1, key.data(), 16,
                            1);
  EXPECT_EQ(Bytes(32, 1), O);
}

TEST(CheckPassword, EncryptMetadataChangesTheKeyOnlyFromRevisionFour) {
  for (uint32_t R : {2u, 3u, 4u}) {
    Params on{R, 16, 1}, off{R, 16, 0};
    const Generated a = Generate(on, "o", "u"), b = Generate(off, "o", "u");
    EXPECT_EQ(a.O, b.O) << R;
    // Compares two truth values: the keys must differ at R 4 and be equal at R 2 and R 3. O is the
    // same throughout, as the flag does not enter it.
    EXPECT_EQ(R >= 4, a.key != b.key) << R;
    EXPECT_EQ(R >= 4 ? kPdfPasswordNone : kPdfPasswordUser, Check(off, a, "u", 1).result) << R;
  }
}

TEST(CheckPassword, RecoveryBufferCapacity) {
  const Params p{3, 16};
  const Generated g = Generate(p, "owner", "abcde");
  struct Row {
    uint32_t capacity;
    std::string recovered;
  } rows[] = {{3, "abc"}, {5, "abcde"}, {32, "abcde"}};
  for (const Row& row : rows) {
    // A buffer shorter than the password gets its first bytes, abc of abcde at capacity 3, and the
    // match is reported all the same.
    const Checked c = Check(p, g, "owner", kPdfModeOwner, row.capacity);
    EXPECT_EQ(kPdfPasswordOwner, c.result);
    EXPECT_EQ(row.recovered, c.recovered) << row.capacity;
  }
  // An empty user password is handed out as length 0; capacity 0 asks for nothing.
  const Generated empty = Generate(p, "owner", "");
  EXPECT_EQ("", Check(p, empty, "owner", kPdfModeOwner, 10).recovered);
  EXPECT_EQ(kPdfPasswordOwner, Check(p, empty, "owner", kPdfModeOwner, 0).result);
  // A 32-byte user password has no padding left.
  const std::string full(32, 'z');
  const Generated longer = Generate(p, "owner", full.c_str());
  EXPECT_EQ(full, Check(p, longer, "owner", kPdfModeOwner, 40).recovered);
}

TEST(CheckPassword, MismatchStillWritesTheUserDerivedKey) {
  const Params p{3, 16};
  const Generated g = Generate(p, "o", "u");
  Bytes expected(16), U(32);
  // The expected key is derived with x as the user password, so the check has to leave that key
  // and not one from its owner attempt.
  PDF_ComputeU("x", 1, g.O.data(), 32, U.data(), p.P, p.id.data(), 16, p.R, expected.data(), 16, 1);
  const Checked c = Check(p, g, "x", kPdfModeBoth);
  EXPECT_EQ(kPdfPasswordNone, c.result);
  EXPECT_EQ(expected, c.key);
}

// The values of a real file (pdf.js issue 3371), its key as qpdf gives it.
TEST(CheckPassword, RealFileVector) {
  const std::string path =
      std::string(PDFC_TESTDATA_DIR) + "/jbig2/pdf/pdfjs-issue3371.encrypt.txt";
  std::ifstream f(path);
  if (!f) GTEST_SKIP() << "test data absent: " << path;
  std::map<std::string, std::string> v;
  for (std::string line; std::getline(f, line);) {
    std::istringstream words(line);
    std::string key, value;
    if (words >> key >> value) v[key] = value;
    // A line that starts with file carries the file key as its third word, kept here under a name
    // of its own.
    if (key == "file" && words >> value) v["filekey"] = value;
  }
  const Bytes O = FromHex(v["O"]), U = FromHex(v["U"]), id = FromHex(v["ID[0]"]);
  const std::string pw = v["password"];
  const uint32_t P = static_cast<uint32_t>(std::stol(v["P"]));
  ASSERT_EQ(32u, O.size());
  ASSERT_EQ(16u, id.size());
  // The password of this file is both its user and its owner password, so only user mode answers
  // user.
  for (uint32_t mode : {kPdfModeUser, kPdfModeOwner, kPdfModeBoth}) {
    Bytes key(16);
    const uint32_t r =
        PDF_CheckPassword(pw.data(), static_cast<uint32_t>(pw.size()), O.data(), 32, U.data(), 32,
                          P, id.data(), 16, 4, key.data(), 16, mode, 1, nullptr, nullptr);
    EXPECT_EQ(mode == kPdfModeUser ? kPdfPasswordUser : kPdfPasswordOwner, r) << mode;
    EXPECT_EQ(v["filekey"], ToHex(key)) << mode;
  }
}

TEST(ObjectKeys, LengthsAndDigestsAgainstOpenSsl) {
  const Bytes fileKey = NoiseBytes(16, 3);
  struct Row {
    // The expected length is the file key length plus 5, at most 16: 5 gives 10, 1 gives 6, and 11
    // just reaches 16.
    uint32_t fileKeyLen, objNum, genNum, expectedLen;
  } rows[] = {{5, 12, 0, 10}, {11, 1, 1, 16}, {16, 0x01234567u, 0x10002u, 16}, {1, 7, 65535, 6}};
  for (const Row& row : rows) {
    for (bool aes : {false, true}) {
      unsigned char key[16];
      uint32_t keyLen = 0;
      (aes ? PDF_GenerateAESKey : PDF_GenerateRC4Key)(fileKey.data(), row.fileKeyLen, row.objNum,
                                                      row.genNum, key, &keyLen);
      EXPECT_EQ(row.expectedLen, keyLen);
      Bytes input(fileKey.begin(), fileKey.begin() + row.fileKeyLen);
      // Only the low three bytes of the object number and the low two of the generation enter the
      // digest, low byte first: 0x01234567 adds 67 45 23 and 0x10002 adds 02 00.
      for (int i = 0; i < 3; ++i) input.push_back(static_cast<uint8_t>(row.objNum >> (8 * i)));
      for (int i = 0; i < 2; ++i) input.push_back(static_cast<uint8_t>(row.genNum >> (8 * i)));
      if (aes) input.insert(input.end(), {0x73, 0x41, 0x6C, 0x54});
      unsigned char md[16];
      EVP_Digest(input.data(), input.size(), md, nullptr, EVP_md5(), nullptr);
      EXPECT_EQ(ToHex(md, keyLen), ToHex(key, keyLen)) << row.objNum << " aes " << aes;
    }
  }
  unsigned char rc4[16], aes[16];
  uint32_t n = 0;
  PDF_GenerateRC4Key(fileKey.data(), 16, 4, 0, rc4, &n);
  PDF_GenerateAESKey(fileKey.data(), 16, 4, 0, aes, &n);
  EXPECT_NE(ToHex(rc4, 16), ToHex(aes, 16));
}

TEST(Crypt, RoundTripsInPlaceAndUsesTheObjectKey) {
  const Bytes fileKey = NoiseBytes(5, 9);
  const Bytes plain = NoiseBytes(1000, 4);
  Bytes once(plain.size());
  PDF_Crypt(fileKey.data(), 5, 10, 0, plain.data(), once.data(), 1000);
  EXPECT_NE(plain, once);
  Bytes other(plain.size());
  PDF_Crypt(fileKey.data(), 5, 11, 0, plain.data(), other.data(), 1000);
  EXPECT_NE(once, other);
  // RC4 is its own inverse, so the same call decrypts, here with input and output in one buffer.
  PDF_Crypt(fileKey.data(), 5, 10, 0, once.data(), once.data(), 1000);
  EXPECT_EQ(plain, once);
}

}  // namespace
