// `pdfcodecs digest` and `pdfcodecs cipher` against coreutils' *sum programs and the
// openssl command, through files and pipes; their usage errors and failures.
#include <gtest/gtest.h>

#include <string>

#include "tool/tool_runner.h"

namespace pdfcodecs_test {
namespace {

// Runs the tool's digest and cipher commands and holds their output against coreutils and openssl
// run on the same files. The fixture lays down one patterned input and one empty input. The
// comparison tests then run both programs, once on named files and once through standard streams,
// and compare text or bytes. The remaining tests need no peer: they check the exit status, the
// single stderr line and whether out.bin exists, and pass RC4 through two runs of the tool.
const char kKey16[] = "000102030405060708090a0b0c0d0e0f";
// Keys are hex text, two digits to a byte: these 48 digits are the 24 bytes that AES-192 takes.
const char kKey24[] = "000102030405060708090a0b0c0d0e0f1011121314151617";
const char kKey32[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// 32 digits, so 16 bytes: the IV is as long as an AES block whatever the key size, and serves all
// three CBC rows.
const char kIv[] = "f0e0d0c0b0a090807060504030201000";

class CryptoToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // 65584 bytes. Being a multiple of 16 is what lets the same file be encrypted and, taken as
    // ciphertext, decrypted with no padding.
    Write("data.bin", MixedBytes(16 * 4099, 5));  // whole blocks, odd count
    Write("empty.bin", Bytes());
  }
};

TEST_F(CryptoToolTest, DigestsMatchCoreutilsOnFilesAndStandardInput) {
  for (const char* alg : {"md5", "sha1", "sha256", "sha384", "sha512"}) {
    // The empty file covers the digest of no bytes, which is still a full line of output.
    for (const char* file : {"data.bin", "empty.bin"}) {
      const ToolRun ours = Tool(std::string("digest ") + alg + " " + file);
      const ToolRun peer = Shell(std::string(alg) + "sum " + file);
      EXPECT_EQ(0, ours.status) << alg << " " << file << ": " << ours.err;
      EXPECT_EQ(peer.out, ours.out) << alg << " " << file;
      EXPECT_EQ("", ours.err);
    }
    // No INPUT is named here, while the next run names it as "-". Both must print the line that
    // coreutils gives for "-", so one peer run serves the two checks.
    const ToolRun piped = Shell(std::string("cat data.bin | TOOL digest ") + alg);
    const ToolRun dash = Shell(std::string("TOOL digest ") + alg + " - < data.bin");
    const ToolRun peer = Shell(std::string(alg) + "sum - < data.bin");
    EXPECT_EQ(peer.out, piped.out) << alg;
    EXPECT_EQ(peer.out, dash.out) << alg;
  }
}

TEST_F(CryptoToolTest, Ripemd160MatchesOpenssl) {
  const ToolRun ours = Tool("digest ripemd160 data.bin");
  const ToolRun peer = Shell("openssl dgst -ripemd160 -r data.bin");
  ASSERT_EQ(0, ours.status) << ours.err;
  // A RIPEMD-160 digest is 20 bytes, hence 40 hex digits. If openssl cannot compute it, the test
  // stops here with openssl's own message instead of comparing a shortened string.
  ASSERT_GE(peer.out.size(), 40u) << peer.err;
  // Only the digits are taken from openssl, whose -r line separates the name differently; the rest
  // of the line is built in the coreutils layout.
  EXPECT_EQ(peer.out.substr(0, 40) + "  data.bin\n", ours.out);
}

// Each algorithm both ways, file to file and pipe to pipe, equal to `openssl enc -nopad`.
TEST_F(CryptoToolTest, CiphersMatchOpenssl) {
  const struct {
    const char* ours;
    // Spliced into the shell command after a dash, so it may carry further options. OpenSSL 3
    // keeps RC4 in its legacy provider, and naming one provider stops the default one from loading
    // by itself, so both are named.
    const char* peer;
    const char* key;
    // True for CBC alone. The flag adds the IV to both command lines, and the tool refuses --iv
    // for ECB.
    bool iv;
  } rows[] = {
      {"aes-128-ecb", "aes-128-ecb", kKey16, false},
      {"aes-192-ecb", "aes-192-ecb", kKey24, false},
      {"aes-256-ecb", "aes-256-ecb", kKey32, false},
      {"aes-128-cbc", "aes-128-cbc", kKey16, true},
      {"aes-192-cbc", "aes-192-cbc", kKey24, true},
      {"aes-256-cbc", "aes-256-cbc", kKey32, true},
      {"rc4", "rc4 -provider legacy -provider default", kKey16, false},
  };
  for (const auto& row : rows) {
    const std::string keys =
        std::string(" --key=") + row.key + (row.iv ? std::string(" --iv=") + kIv : "");
    const std::string peerKeys =
        std::string(" -K ") + row.key + (row.iv ? std::string(" -iv ") + kIv : "");
    for (const char* dir : {"encrypt", "decrypt"}) {
      const std::string peerDir = std::string(dir) == "encrypt" ? "-e" : "-d";
      const ToolRun peer = Shell(std::string("openssl enc ") + peerDir + " -" + row.peer +
                                 " -nopad" + peerKeys + " -in data.bin -out peer.bin");
      // Fatal because peer.bin is reused by each row and direction: after a failed openssl run,
      // the comparisons below could read the previous result.
      ASSERT_EQ(0, peer.status) << row.ours << ": " << peer.err;
      const ToolRun files =
          Tool(std::string("cipher ") + row.ours + keys + " --" + dir + " data.bin ours.bin");
      EXPECT_EQ(0, files.status) << row.ours << " " << dir << ": " << files.err;
      EXPECT_EQ(Read("peer.bin"), Read("ours.bin")) << row.ours << " " << dir;
      // With neither INPUT nor OUTPUT given, the cipher reads standard input and writes standard
      // output. The bytes go to a file so that they are compared the same way as above.
      const ToolRun piped = Shell(std::string("cat data.bin | TOOL cipher ") + row.ours + keys +
                                  " --" + dir + " > piped.bin");
      EXPECT_EQ(0, piped.status) << row.ours << " " << dir << ": " << piped.err;
      EXPECT_EQ(Read("peer.bin"), Read("piped.bin")) << row.ours << " " << dir;
    }
  }
}

TEST_F(CryptoToolTest, UsageErrorsNameTheProblemAndWriteNothing) {
  // Leaves out --iv so that the rows can omit it, give it too short or give it twice.
  const std::string cbc = std::string("cipher aes-128-cbc --key=") + kKey16;
  const struct {
    std::string args;
    // Text that the error line must contain, so that a row refused for some other reason does not
    // pass.
    const char* named;
  } rows[] = {
      {"digest", "ALG"},
      {"digest sha3 data.bin", "sha3"},
      {"digest md5 data.bin extra", "extra"},
      {"cipher des --key=00 --encrypt data.bin out.bin", "des"},
      {"cipher aes-128-ecb --key=0011 --encrypt data.bin out.bin", "--key"},
      {"cipher aes-128-ecb --key=xyz0 --encrypt data.bin out.bin", "--key"},
      {"cipher rc4 --encrypt data.bin out.bin", "--key"},
      {cbc + " --encrypt data.bin out.bin", "--iv"},
      {cbc + " --iv=0011 --encrypt data.bin out.bin", "--iv"},
      {std::string("cipher aes-128-ecb --key=") + kKey16 + " --iv=" + kIv +
           " --encrypt data.bin out.bin",
       "--iv"},
      {cbc + " --iv=" + kIv + " data.bin out.bin", "--encrypt"},
      {cbc + " --iv=" + kIv + " --encrypt --decrypt data.bin out.bin", "--decrypt"},
      {cbc + " --iv=" + kIv + " --encrypt --mode=x data.bin out.bin", "unknown option key 'mode'"},
      {cbc + " --iv=" + kIv + " --encrypt --Key=00 data.bin out.bin", "did you mean --key?"},
      {cbc + " --iv=" + kIv + " --encrypt=yes data.bin out.bin", "--encrypt takes no value"},
      {cbc + " --iv=" + kIv + " --iv=" + kIv + " --encrypt data.bin out.bin", "given twice"},
      {"digest --sha1 data.bin", "unknown option key 'sha1'"},
      {cbc + " --iv=" + kIv + " --encrypt data.bin out.bin more", "more"},
  };
  for (const auto& row : rows) {
    const ToolRun run = Tool(row.args);
    // Usage errors exit with 2, while the failures in the next test, whose arguments are well
    // formed, exit with 1.
    EXPECT_EQ(2, run.status) << row.args;
    EXPECT_EQ(1u, LineCount(run.err)) << row.args;
    EXPECT_NE(std::string::npos, run.err.find(row.named)) << row.args << ": " << run.err;
    EXPECT_EQ("", run.out) << row.args;
    // The rows share this name, so a row that wrote it would make later ones fail too; look at the
    // first failure.
    EXPECT_FALSE(Exists("out.bin")) << row.args;
  }
}

TEST_F(CryptoToolTest, FailuresPrintOneLineWithTheCodeAndLeaveNoOutput) {
  // 33 is two blocks of 16 and one byte over, which ECB cannot decrypt.
  Write("odd.bin", Bytes(33, 7));
  // A file that cannot be read is an I/O failure naming the path and the system's reason.
  const char kMissing[] = "cannot read INPUT 'missing.bin' (No such file or directory)";
  // The directory row differs from the missing file: on Linux a directory can be opened for
  // reading, and it is the read that fails.
  const struct {
    std::string args;
    const char* named;
    const char* code;
  } rows[] = {
      {std::string("cipher aes-128-ecb --key=") + kKey16 + " --decrypt odd.bin out.bin",
       "cipher: INPUT holds 33", "0x82050001"},
      {std::string("cipher rc4 --key=") + kKey16 + " --encrypt missing.bin out.bin", kMissing,
       "0x820203eb"},
      {"digest sha256 missing.bin", kMissing, "0x820203eb"},
      {"digest sha256 .", "cannot read INPUT '.' (Is a directory)", "0x820203eb"},
  };
  for (const auto& row : rows) {
    const ToolRun run = Tool(row.args);
    EXPECT_EQ(1, run.status) << row.args;
    EXPECT_EQ(1u, LineCount(run.err)) << row.args;
    EXPECT_NE(std::string::npos, run.err.find(row.named)) << row.args << ": " << run.err;
    // The code is checked apart from the message, since the length failure and the unreadable
    // files carry different ones.
    EXPECT_NE(std::string::npos, run.err.find(row.code)) << run.err;
    EXPECT_FALSE(Exists("out.bin")) << row.args;
  }
}

TEST_F(CryptoToolTest, EmptyInputIsEmptyOutputAndRc4RoundTrips) {
  const std::string key = std::string(" --key=") + kKey16;
  // Zero bytes are a whole number of blocks, so this succeeds, unlike the 33 bytes above.
  EXPECT_EQ(0, Tool("cipher aes-128-ecb" + key + " --encrypt empty.bin out.bin").status);
  // Success must create the file even with nothing to put in it, so its existence is asserted as
  // well as its emptiness.
  EXPECT_TRUE(Exists("out.bin"));
  EXPECT_TRUE(Read("out.bin").empty());
  // RC4 XORs the data with a keystream, so the second run restores the input only if both start
  // from the same key state and no byte is lost or added in the pipe.
  const ToolRun trip = Shell("TOOL cipher rc4" + key + " --encrypt data.bin | TOOL cipher rc4" +
                             key + " --decrypt > back.bin");
  EXPECT_EQ(0, trip.status) << trip.err;
  EXPECT_EQ(Read("data.bin"), Read("back.bin"));
}

}  // namespace
}  // namespace pdfcodecs_test
