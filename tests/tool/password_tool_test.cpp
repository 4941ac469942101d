// pdfcodecs password check|make: made values check back, keys only when asked, errors.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tool_runner.h"

namespace pdfcodecs_test {
namespace {

using Values = std::map<std::string, std::string>;

// "KEY value" lines of `password make`; "file key:" lines become "key".
Values ParseMade(const std::string& out) {
  Values v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Splitting at the last space keeps a name that has spaces whole: "file key: 12ab" gives "file
    // key:" and "12ab". A line without a space is skipped, and a repeated name keeps its last
    // value.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;
    const std::string name = line.substr(0, space);
    v[name == "file key:" ? "key" : name] = line.substr(space + 1);
  }
  return v;
}

// The check options that describe the made dictionary.
std::string CheckArgs(const Values& v, const std::string& id) {
  // at() throws when one of these four is absent, so incomplete output stops the test instead of
  // becoming an empty option.
  std::string args = "password check --R=" + v.at("R") + " --P=" + v.at("P") +
                     " --Length=" + v.at("Length") +
                     " --EncryptMetadata=" + v.at("EncryptMetadata");
  // Which of these exist depends on the revision, so each is passed on only if the tool printed
  // it.
  for (const char* key : {"O", "U", "OE", "UE", "Perms"})
    if (v.count(key)) args += std::string(" --") + key + "=" + v.at(key);
  if (!id.empty()) args += " --ID=" + id;
  return args;
}

class PasswordTool : public ToolTest {};

TEST_F(PasswordTool, MadeValuesCheckBackForEveryRevision) {
  const std::string id = "bf9944276db5e7a61ab46e474849232c";
  for (const char* R : {"2", "3", "4", "5", "6"}) {
    // No --Length is given; the Length that the tool prints goes back through CheckArgs, so making
    // and checking agree for each revision.
    const ToolRun made = Tool(std::string("password make --R=") + R +
                              " --P=-3904 --owner=boss --user=reader "
                              "--ID=" +
                              id + " --show-key");
    ASSERT_EQ(0, made.status) << made.err;
    const Values v = ParseMade(made.out);
    // Checked first because the at("key") calls below would throw on a missing entry.
    ASSERT_TRUE(v.count("O") && v.count("U") && v.count("key")) << made.out;
    EXPECT_EQ("-3904", v.at("P"));
    const std::string check = CheckArgs(v, id);
    const ToolRun owner = Tool(check + " --password=boss --show-key");
    EXPECT_EQ(0, owner.status) << R << owner.err;
    EXPECT_EQ("matched: owner\nfile key: " + v.at("key") + "\n", owner.out) << R;
    const ToolRun user = Tool(check + " --password=reader --mode=user");
    EXPECT_EQ("matched: user\n", user.out) << R;
    EXPECT_EQ(std::string::npos, user.out.find(v.at("key"))) << "key shown unasked";
    // The user password is valid for the document but not as owner, so --mode=owner makes the
    // check fail with status 1 and a single line on standard error.
    const ToolRun wrong = Tool(check + " --password=reader --mode=owner");
    EXPECT_EQ(1, wrong.status) << R;
    EXPECT_EQ("matched: none\n", wrong.out);
    EXPECT_EQ(1u, LineCount(wrong.err));
  }
}

TEST_F(PasswordTool, PasswordsFromStandardInput) {
  // The first piped line must become the user password and the second the owner password; the
  // checks below would report swapped roles otherwise.
  const ToolRun made =
      Shell("printf 'reader\\nboss\\n' | TOOL password make --R=6 --user=- --owner=-");
  ASSERT_EQ(0, made.status) << made.err;
  const std::string check = CheckArgs(ParseMade(made.out), "");
  // With no --password option at all, the password is read from standard input.
  EXPECT_EQ("matched: user\n", Shell("printf 'reader\\n' | TOOL " + check).out);
  // The carriage return before the newline must not become part of the password; "-" asks for
  // standard input explicitly.
  EXPECT_EQ("matched: owner\n", Shell("printf 'boss\\r\\n' | TOOL " + check + " --password=-").out);
}

// A line of standard input is read up to the 127 bytes a PDF password uses, and no further.
TEST_F(PasswordTool, PasswordLinesEndAt127Bytes) {
  // Exactly 127 bytes are still accepted, and the carriage return and newline after them do not
  // count towards the limit.
  const std::string longest(127, 'p');
  const ToolRun made = Shell("printf '" + longest + "\\r\\n' | TOOL password make --R=6 --user=-");
  ASSERT_EQ(0, made.status) << made.err;
  const std::string check = CheckArgs(ParseMade(made.out), "");
  // Without an owner password revision 6 reports a user match here, unlike revision 4 in
  // MissingOwnerPasswordTakesTheUserPassword.
  EXPECT_EQ("matched: user\n", Tool(check + " --password=" + longest).out);
  // The first input is a line of 128 bytes, one too many; the second never ends its line, so the
  // tool has to stop reading by itself.
  for (const std::string& input : {"printf '" + longest + "p\\n'", std::string("cat /dev/zero")}) {
    // The timeout applies to the producer: if the tool kept reading zeros, its input would end
    // after 60 seconds and the test could still finish.
    const ToolRun run = Shell("timeout 60 " + input + " | TOOL " + check);
    EXPECT_EQ(2, run.status) << input << run.err;
    EXPECT_EQ(1u, LineCount(run.err)) << input;
    EXPECT_NE(std::string::npos, run.err.find("more than 127 bytes")) << input << run.err;
    EXPECT_EQ("", run.out) << input;
  }
}

TEST_F(PasswordTool, OwnerRevealsTheUserPasswordOnlyWhenAsked) {
  const ToolRun made = Tool("password make --R=3 --Length=40 --owner=boss --user=reader");
  const std::string check = CheckArgs(ParseMade(made.out), "");
  EXPECT_EQ("matched: owner\n", Tool(check + " --password=boss").out);
  // In revision 3 the O value holds the user password encrypted under a key made from the owner
  // password, so whoever has the owner password can recover it.
  EXPECT_EQ("matched: owner\nuser password: reader\n",
            Tool(check + " --password=boss --show-password").out);
}

// Without an owner password the user password opens the document as its owner, and the
// empty password opens nothing.
TEST_F(PasswordTool, MissingOwnerPasswordTakesTheUserPassword) {
  // O is then derived from the user password, so "reader" passes as owner too, and that is the
  // role reported.
  const std::string check = CheckArgs(ParseMade(Tool("password make --R=4 --user=reader").out), "");
  EXPECT_EQ("matched: owner\n", Tool(check + " --password=reader").out);
  EXPECT_EQ(1, Tool(check + " --password=").status);
}

TEST_F(PasswordTool, RealFileValues) {
  const std::string path =
      std::string(PDFC_TESTDATA_DIR) + "/jbig2/pdf/pdfjs-issue3371.encrypt.txt";
  std::ifstream f(path);
  // Absent test data skips the test rather than failing it.
  if (!f) GTEST_SKIP() << "test data absent: " << path;
  Values v;
  for (std::string line; std::getline(f, line);) {
    std::istringstream words(line);
    std::string key, value;
    // A value ends at the first blank, and a line with fewer than two words is ignored.
    if (words >> key >> value) v[key] = value;
  }
  // The single quotes keep < and > around the ID from being read as shell redirections. A key
  // missing from the file becomes an empty value here.
  const ToolRun run =
      Tool("password check --R=4 --Length=128 --P=" + v["P"] + " --O=" + v["O"] + " --U=" + v["U"] +
           " '--ID=<" + v["ID[0]"] + ">' --password=" + v["password"] + " --show-key");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("matched: owner\nfile key: e5be78afae97dcf29289514559d9be8e\n", run.out);
}

TEST_F(PasswordTool, UsageErrorsNameWhatIsWrong) {
  // 64 hex digits stand for 32 bytes, the size of O and U in revision 3.
  const std::string O(64, 'a'), U(64, 'b');
  // A check whose one value `key` is `value` (absent when empty); the others are sound.
  const auto with = [&](const std::string& key, const std::string& value) {
    // The map sorts its keys, so with("O", "") gives "password check --P=-4 --R=3 --U=bb...
    // --password=x".
    std::string args = "password check";
    for (const auto& kv : std::map<std::string, std::string>{
             {"password", "x"}, {"R", "3"}, {"P", "-4"}, {"O", O}, {"U", U}}) {
      const std::string& v = kv.first == key ? value : kv.second;
      if (!v.empty()) args += " --" + kv.first + "=" + v;
    }
    // A key outside the five basic ones is appended last. The comparison respects case, so "r" is
    // added beside the sound "R".
    if (key != "R" && key != "P" && key != "O" && key != "U" && key != "password")
      args += " --" + key + "=" + value;
    return args;
  };
  // `named` is a fragment the error line must contain. Among the bad values, 4294967296 is 2^32,
  // one more than 32 bits can hold, 41 is not a multiple of 8, and "zz" is not hexadecimal.
  struct Row {
    std::string args, named;
  } rows[] = {
      {"password", "check or make"},
      {"password frob", "frob"},
      {with("R", "7"), "--R"},
      {with("O", ""), "--O"},
      {"password check --password=x --R=6 --P=0 --O=" + O + O + " --U=" + U + U, "--OE"},
      {with("O", "abc"), "--O"},
      {with("U", "zz"), "--U"},
      {with("Length", "41"), "--Length"},
      {with("P", "4294967296"), "--P"},
      {with("mode", "admin"), "--mode"},
      {with("EncryptMetadata", "maybe"), "--EncryptMetadata"},
      {with("Colors", "3"), "unknown option key 'Colors'"},
      {with("r", "3"), "did you mean --R?"},
      {with("U", U) + " --U=" + U, "'U' is given twice"},
      {with("show-key", "1"), "--show-key takes no value"},
      {with("U", U) + " stray", "unexpected argument 'stray'"},
      {"password make --R=5 --Length=128", "--Length"},
      {"password make --R=4 --password=x", "unknown option key 'password'"},
  };
  for (const Row& row : rows) {
    const ToolRun run = Tool(row.args);
    EXPECT_EQ(2, run.status) << row.args;
    EXPECT_EQ("", run.out) << row.args;
    EXPECT_EQ(1u, LineCount(run.err)) << row.args;
    EXPECT_NE(std::string::npos, run.err.find(row.named)) << row.args << ": " << run.err;
    // The fragment has no closing quote, so it matches whether or not a subcommand follows
    // "password" in the hint.
    EXPECT_NE(std::string::npos, run.err.find("see 'pdfcodecs password")) << run.err;
  }
}

}  // namespace
}  // namespace pdfcodecs_test
