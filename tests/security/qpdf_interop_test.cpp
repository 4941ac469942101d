// qpdf as the peer, both ways: our checks accept the passwords of files qpdf encrypts and
// give its file key; qpdf opens and decrypts files whose entries we generate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdfcodecs/crypto.h"
#include "pdfcodecs/security.h"
#include "qpdf_peer.h"
#include "security_support.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Tests the password checks, the entry generation and the object ciphers against qpdf, once for
// each row of the case table. In one direction qpdf encrypts a plain PDF, its JSON view supplies
// the dictionary entries, and the checks must name the right password and arrive at the file key
// qpdf prints. In the other, Generate makes the dictionary and key, EncryptObject encrypts a
// content stream and a title, and qpdf must open the assembled file. Both directions split after
// revision 4, because revisions 5 and 6 use longer entries and record-based calls.
struct Case {
  const char* name;
  const char* qpdfArgs;  // key length and options of qpdf --encrypt
  uint32_t V, R, lengthBits;
  bool encryptMetadata;
};

const Case kCases[] = {
    {"R2", "40", 1, 2, 40, true},
    {"R3", "128 --use-aes=n", 2, 3, 128, true},
    {"R4", "128 --use-aes=y", 4, 4, 128, true},
    {"R4_cleartext_metadata", "128 --use-aes=y --cleartext-metadata", 4, 4, 128, false},
    {"R5", "256 --force-R5", 5, 5, 256, true},
    {"R6", "256", 5, 6, 256, true},
    {"R6_cleartext_metadata", "256 --cleartext-metadata", 5, 6, 256, false},
};

const char kContent[] = "0 0 m 150 150 l S";
const char kTitle[] = "Hello from pdfcodecs";

std::string PlainPdf() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                   StreamObject(kContent)},
                  "/Root 1 0 R");
}

class QpdfInterop : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  }
  // Reports an unexpected exit status without stopping the test, since the fatal gtest assertions
  // cannot be used in a function that returns a value. The output holds stderr as well.
  std::string Qpdf(const std::string& args, int expectStatus = 0) {
    const CommandRun run = RunCommand("qpdf " + args);
    EXPECT_EQ(expectStatus, run.status) << "qpdf " << args << "\n" << run.out;
    return run.out;
  }
  ScratchDir dir_;
};

// --- qpdf encrypts, we check --------------------------------------------------------------

TEST_P(QpdfInterop, OurChecksAcceptQpdfPasswords) {
  const Case& c = GetParam();
  dir_.Write("plain.pdf", PlainPdf());
  const std::string enc = dir_.Path("enc.pdf");
  // qpdf refuses to write RC4 files unless weak crypto is allowed, and R 2 and R 3 are the RC4
  // rows.
  Qpdf(std::string(c.R < 4 ? "--allow-weak-crypto " : "") + "--encrypt user owner " + c.qpdfArgs +
       " -- " + dir_.Path("plain.pdf") + " " + enc);
  const std::string json = Qpdf("--json=2 --json-key=qpdf --password=user " + enc);
  const std::string qpdfKey =
      QpdfKey(Qpdf("--show-encryption --show-encryption-key --password=user " + enc));
  ASSERT_FALSE(qpdfKey.empty());
  // Confirms that the options produced the revision of this row; otherwise the calls below would
  // be tested with the wrong algorithm.
  ASSERT_EQ(std::to_string(c.R), JsonInteger(json, "/R"));
  // The entry is looked for only in its false form, so a file without it counts as encrypting its
  // metadata.
  ASSERT_EQ(c.encryptMetadata, json.find("\"/EncryptMetadata\": false") == std::string::npos);
  const Bytes O = FromHex(JsonBinary(json, "/O")), U = FromHex(JsonBinary(json, "/U"));
  // /P is printed as a signed number, and the cast wraps it to the 32 bits the checks take: -3904
  // would become 0xFFFFF0C0.
  const uint32_t P = static_cast<uint32_t>(std::stol(JsonInteger(json, "/P")));
  const int32_t em = c.encryptMetadata ? 1 : 0;

  if (c.R <= 4) {
    const Bytes id = FromHex(JsonFirstId(json));
    const uint32_t keyLen = c.lengthBits / 8;
    // The calls below pass 32 as a literal length, so a shorter entry must end the test before it
    // is read past its end.
    ASSERT_EQ(32u, O.size());
    ASSERT_EQ(32u, U.size());
    for (const char* pw : {"user", "owner"}) {
      Bytes key(keyLen);
      char recovered[32];
      uint32_t recoveredLen = sizeof recovered;
      const uint32_t r =
          PDF_CheckPassword(pw, static_cast<uint32_t>(std::strlen(pw)), O.data(), 32, U.data(), 32,
                            P, id.data(), static_cast<uint32_t>(id.size()), c.R, key.data(), keyLen,
                            kPdfModeBoth, em, recovered, &recoveredLen);
      const bool owner = std::string(pw) == "owner";
      EXPECT_EQ(owner ? kPdfPasswordOwner : kPdfPasswordUser, r) << pw;
      EXPECT_EQ(qpdfKey, ToHex(key)) << pw;
      if (owner) {
        // With the owner password the check also decrypts O, which yields the user password.
        EXPECT_EQ("user", std::string(recovered, recoveredLen));
      }
    }
    return;
  }
  const Bytes OE = FromHex(JsonBinary(json, "/OE")), UE = FromHex(JsonBinary(json, "/UE")),
              perms = FromHex(JsonBinary(json, "/Perms"));
  // No lengths are set in the record below, so the sizes have to be right before the check reads
  // through its pointers.
  ASSERT_EQ(48u, O.size());
  ASSERT_EQ(48u, U.size());
  ASSERT_EQ(32u, OE.size());
  ASSERT_EQ(32u, UE.size());
  ASSERT_EQ(16u, perms.size());
  for (const char* pw : {"user", "owner"}) {
    PDF_CheckPasswordV5 rec{};
    rec.Password = pw;
    rec.PasswordLen = static_cast<uint32_t>(std::strlen(pw));
    rec.O = O.data();
    rec.U = U.data();
    rec.OE = OE.data();
    rec.UE = UE.data();
    rec.Perms = perms.data();
    rec.P = P;
    rec.EncryptMetadata = em;
    // The flag selects between the two revisions that share V 5: false for R 5, true for R 6.
    const uint32_t r = PDF_CheckPassword_V5(rec, c.R >= 6);
    EXPECT_EQ(std::string(pw) == "owner" ? kPdfV5Owner : kPdfV5User, r) << pw;
    EXPECT_EQ(qpdfKey, ToHex(rec.FileKey, 32)) << pw;
  }
}

// --- we generate, qpdf opens --------------------------------------------------------------

// The entries of a generated dictionary, its file key and how objects are encrypted.
struct OurEncryption {
  std::string dictionary;
  Bytes key;
  // Written twice as /ID in the trailer; up to R 4 the same bytes also went into the key, so qpdf
  // needs exactly these.
  std::string idHex;
};

std::string Hex(const unsigned char* data, size_t len) {
  return "<" + ToHex(data, len) + ">";
}

OurEncryption Generate(const Case& c) {
  OurEncryption e;
  const std::string common = "/Filter /Standard /V " + std::to_string(c.V) + " /R " +
                             std::to_string(c.R) + " /Length " + std::to_string(c.lengthBits) +
                             " /P -3904";
  // Must stay the same value as the /P text above, because P is bound into what is generated and
  // qpdf works from the text.
  const uint32_t P = static_cast<uint32_t>(-3904);
  const int32_t em = c.encryptMetadata ? 1 : 0;
  const std::string metadata = c.encryptMetadata ? "" : " /EncryptMetadata false";
  if (c.R <= 4) {
    const Bytes id = NoiseBytes(16, c.R);
    e.idHex = ToHex(id);
    unsigned char O[32], U[32];
    e.key.resize(c.lengthBits / 8);
    PDF_GenerateEncryptParams("owner", 5, "user", 4, O, U, P, id.data(), 16, c.R, e.key.data(),
                              static_cast<uint32_t>(e.key.size()), em);
    e.dictionary = "<< " + common + " /O " + Hex(O, 32) + " /U " + Hex(U, 32);
    // V 4 names its cipher through a crypt filter, here AES for streams and strings alike; V 1 and
    // V 2 mean RC4 and need no such entry. The dictionary is still open at this point and is
    // closed below.
    if (c.V == 4)
      e.dictionary +=
          " /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >>"
          " /StmF /StdCF /StrF /StdCF" +
          metadata;
    e.dictionary += " >>";
    return e;
  }
  e.idHex = ToHex(NoiseBytes(16, c.R));
  unsigned char O[48], U[48], OE[32], UE[32], perms[16];
  PDF_GenerateEncryptParamsV5 rec{};
  rec.OwnerPassword = "owner";
  rec.OwnerPasswordLen = 5;
  rec.UserPassword = "user";
  rec.UserPasswordLen = 4;
  rec.P = P;
  rec.EncryptMetadata = em;
  rec.O = O;
  rec.U = U;
  rec.OE = OE;
  rec.UE = UE;
  rec.Perms = perms;
  PDF_GenerateEncryptParams_V5(rec, c.R >= 6);
  e.key.assign(rec.FileKey, rec.FileKey + 32);
  e.dictionary = "<< " + common + " /O " + Hex(O, 48) + " /U " + Hex(U, 48) + " /OE " +
                 Hex(OE, 32) + " /UE " + Hex(UE, 32) + " /Perms " + Hex(perms, 16) +
                 " /CF << /StdCF << /CFM /AESV3 /AuthEvent /DocOpen /Length 32 >> >>"
                 " /StmF /StdCF /StrF /StdCF" +
                 metadata + " >>";
  return e;
}

// RC4 under the object key, or AES-CBC (16-byte vector first, PKCS#7 padding) under the
// object key (R 4) or the file key (R 5 and 6).
std::string EncryptObject(const Case& c, const Bytes& fileKey, uint32_t objNum,
                          const std::string& plain) {
  const auto keyLen = static_cast<uint32_t>(fileKey.size());
  if (c.V < 4) {
    std::string out(plain.size(), '\0');
    PDF_Crypt(fileKey.data(), keyLen, objNum, 0,
              reinterpret_cast<const unsigned char*>(plain.data()),
              reinterpret_cast<unsigned char*>(&out[0]), static_cast<uint32_t>(plain.size()));
    return out;
  }
  unsigned char objKey[32];
  // Stays 32 for the file key of V 5; for V 4 the key function replaces it with the object key's
  // length, 16 for a 16-byte file key.
  uint32_t objKeyLen = 32;
  if (c.V == 4) {
    PDF_GenerateAESKey(fileKey.data(), keyLen, objNum, 0, objKey, &objKeyLen);
  } else {
    std::memcpy(objKey, fileKey.data(), 32);
  }
  Bytes data(plain.begin(), plain.end());
  // Between 1 and 16 bytes are added, a whole block when the text already fills its last one. The
  // 17 bytes of kContent get 15 and become two blocks.
  const size_t pad = 16 - data.size() % 16;
  data.insert(data.end(), pad, static_cast<uint8_t>(pad));
  // Seeding with the object number gives the two encrypted objects different vectors while keeping
  // every run the same.
  const Bytes iv = NoiseBytes(16, objNum);
  AAE aes;
  aes.SetKey(objKey, objKeyLen * 8);
  aes.Set_CBC_Vector(iv.data());
  aes.CBC_Encrypt(data.data(), data.data(), static_cast<uint32_t>(data.size() / 16));
  return std::string(iv.begin(), iv.end()) + std::string(data.begin(), data.end());
}

TEST_P(QpdfInterop, QpdfOpensWhatWeGenerate) {
  const Case& c = GetParam();
  const OurEncryption e = Generate(c);
  // The numbers 5 here and 4 below must be the positions of the objects in the BuildPdf list,
  // since the object number enters the key up to R 4.
  const std::string title = EncryptObject(c, e.key, 5, kTitle);
  // The encryption dictionary goes in as object 6 with its own strings unencrypted, because a
  // reader needs them to derive the key.
  const std::string pdf =
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                StreamObject(EncryptObject(c, e.key, 4, kContent)),
                "<< /Title " +
                    Hex(reinterpret_cast<const unsigned char*>(title.data()), title.size()) + " >>",
                e.dictionary},
               "/Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [<" + e.idHex + "> <" + e.idHex + ">]");
  dir_.Write("ours.pdf", pdf);
  const std::string file = dir_.Path("ours.pdf");

  const std::string asUser =
      Qpdf("--show-encryption --show-encryption-key --password=user " + file);
  EXPECT_NE(std::string::npos, asUser.find("Supplied password is user password")) << asUser;
  EXPECT_EQ(ToHex(e.key), QpdfKey(asUser));
  const std::string asOwner =
      Qpdf("--show-encryption --show-encryption-key --password=owner " + file);
  EXPECT_NE(std::string::npos, asOwner.find("Supplied password is owner password")) << asOwner;
  EXPECT_EQ(ToHex(e.key), QpdfKey(asOwner));
  Qpdf("--check --password=user " + file);

  EXPECT_EQ(kContent, Qpdf("--show-object=4 --filtered-stream-data --password=user " + file));
  EXPECT_NE(std::string::npos,
            Qpdf("--show-object=5 --password=owner " + file).find(std::string("(") + kTitle + ")"));
  // A wrong password must make qpdf exit with status 2, not merely print the message.
  EXPECT_NE(std::string::npos,
            Qpdf("--check --password=wrong " + file, 2).find("invalid password"));
}

INSTANTIATE_TEST_SUITE_P(Revisions, QpdfInterop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
