#include "password_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "hex_text.h"
#include "pdfcodecs/security.h"
#include "result_text.h"

namespace pdfcodecs_tool {

const char kPasswordUsage[] =
    "pdfcodecs password check --R=N --O=HEX --U=HEX --P=N [--Key=value ...]\n"
    "       pdfcodecs password make --R=N [--Key=value ...]";

namespace {

using Bytes = std::vector<unsigned char>;
using Options = OptionValues;

constexpr uint32_t kFirstRevision = 2;
constexpr uint32_t kFirstAesRevision = 5;
constexpr uint32_t kLastRevision = 6;
constexpr uint32_t kV5LengthBits = 256;
constexpr int32_t kDefaultP = -4;  // every permission

constexpr OptionRule kCheckKeys[] = {{"R", true},         {"O", true},
                                     {"U", true},         {"OE", true},
                                     {"UE", true},        {"Perms", true},
                                     {"P", true},         {"ID", true},
                                     {"Length", true},    {"EncryptMetadata", true},
                                     {"mode", true},      {"password", true},
                                     {"show-key", false}, {"show-password", false}};
constexpr OptionRule kMakeKeys[] = {{"R", true},
                                    {"P", true},
                                    {"ID", true},
                                    {"Length", true},
                                    {"EncryptMetadata", true},
                                    {"owner", true},
                                    {"user", true},
                                    {"show-key", false}};

// What one run was asked: the dictionary's values, parsed and checked.
struct Request {
  uint32_t R = 0;
  uint32_t P = static_cast<uint32_t>(kDefaultP);
  uint32_t keyLen = 0;
  int32_t encryptMetadata = 1;
  uint32_t mode = pdfcodecs::kPdfModeBoth;
  Bytes O, U, OE, UE, Perms, ID;
  bool showKey = false;
  bool showPassword = false;
};

// A decimal integer in [min, max]; P may be given signed, as PDF writes it, or unsigned.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  errno = 0;
  char* end = nullptr;
  const int64_t v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseBool(const std::string& text, bool* value) {
  if (text == "true" || text == "1") return *value = true, true;
  if (text == "false" || text == "0") return *value = false, true;
  return false;
}

// The options after `check` or `make`; false with the message of a usage error.
bool ParseOptions(int argc, const char* const* argv, const OptionRule* keys, size_t count,
                  Options* options, std::string* error) {
  Arguments args;
  if (!SplitArguments(argc, argv, 2, &args, error)) return false;
  if (!args.operands.empty())
    return *error = "unexpected argument '" + args.operands[0] + "'", false;
  return ReadOptions(args, keys, count, options, error);
}

std::string InvalidValue(const std::string& key, const std::string& allowed) {
  return "--" + key + " allows " + allowed;
}

// The hex value of `key` into *out, at least `minLen` bytes when given; `required` keys
// must be given.
bool HexOption(const Options& o, const std::string& key, size_t minLen, bool required, Bytes* out,
               std::string* error) {
  const auto it = o.find(key);
  if (it == o.end()) {
    if (required) *error = "--" + key + " is required for this revision";
    return !required;
  }
  if (!ParseHexBytes(it->second, out) || out->size() < minLen)
    return *error =
               InvalidValue(key, "hex digits for at least " + std::to_string(minLen) + " bytes"),
           false;
  return true;
}

// The key length in bytes: Length/8, 40 bits when absent (128 for R 4, whose crypt filters
// carry it).
bool KeyLength(const Options& o, uint32_t R, uint32_t* keyLen, std::string* error) {
  const auto it = o.find("Length");
  int64_t bits = R == 4 ? 128 : 40;
  if (R >= kFirstAesRevision) bits = kV5LengthBits;
  if (it != o.end()) {
    const bool ok = R >= kFirstAesRevision
                        ? ParseInteger(it->second, kV5LengthBits, kV5LengthBits, &bits)
                        : ParseInteger(it->second, 8, 128, &bits) && bits % 8 == 0;
    if (!ok)
      return *error =
                 InvalidValue("Length", R >= kFirstAesRevision ? "256" : "8..128, a multiple of 8"),
             false;
  }
  *keyLen = static_cast<uint32_t>(bits / 8);
  return true;
}

bool CommonValues(const Options& o, bool pRequired, Request* r, std::string* error) {
  int64_t v = 0;
  const auto R = o.find("R");
  if (R == o.end() || !ParseInteger(R->second, kFirstRevision, kLastRevision, &v))
    return *error = InvalidValue("R", "2..6 (and is required)"), false;
  r->R = static_cast<uint32_t>(v);
  const auto P = o.find("P");
  if (P == o.end() && pRequired) return *error = "--P is required", false;
  if (P != o.end()) {
    if (!ParseInteger(P->second, INT32_MIN, UINT32_MAX, &v))
      return *error = InvalidValue("P", "a 32-bit integer"), false;
    r->P = static_cast<uint32_t>(v);
  }
  const auto em = o.find("EncryptMetadata");
  bool flag = true;
  if (em != o.end() && !ParseBool(em->second, &flag))
    return *error = InvalidValue("EncryptMetadata", "true|false"), false;
  r->encryptMetadata = flag ? 1 : 0;
  r->showKey = o.count("show-key") != 0;
  r->showPassword = o.count("show-password") != 0;
  return KeyLength(o, r->R, &r->keyLen, error) && HexOption(o, "ID", 0, false, &r->ID, error);
}

bool CheckValues(const Options& o, Request* r, std::string* error) {
  if (!CommonValues(o, true, r, error)) return false;
  const auto mode = o.find("mode");
  if (mode != o.end()) {
    const std::string& m = mode->second;
    if (m == "both" || m == "0") {
      r->mode = pdfcodecs::kPdfModeBoth;
    } else if (m == "user" || m == "1") {
      r->mode = pdfcodecs::kPdfModeUser;
    } else if (m == "owner" || m == "2") {
      r->mode = pdfcodecs::kPdfModeOwner;
    } else {
      return *error = InvalidValue("mode", "both|user|owner"), false;
    }
  }
  if (r->R < kFirstAesRevision)
    return HexOption(o, "O", 32, true, &r->O, error) &&
           HexOption(o, "U", r->R == 2 ? 32 : 16, true, &r->U, error);
  return HexOption(o, "O", 48, true, &r->O, error) && HexOption(o, "U", 48, true, &r->U, error) &&
         HexOption(o, "OE", 32, true, &r->OE, error) &&
         HexOption(o, "UE", 32, true, &r->UE, error) &&
         HexOption(o, "Perms", 16, true, &r->Perms, error);
}

// The most a line of standard input may hold as a password: the AES revisions use at most
// 127 bytes of one (the RC4 revisions 32).
constexpr size_t kMaxPasswordLine = pdfcodecs::kPdfV5MaxPasswordLen;

// One line of standard input, without its line end; false with why when it cannot be read
// or runs past kMaxPasswordLine (the rest of it is not read).
bool StdinLine(const std::string& key, std::string* line, std::string* error) {
  line->clear();
  for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) {
    if (line->size() > kMaxPasswordLine) break;  // one byte over leaves room for a '\r'
    line->push_back(static_cast<char>(c));
  }
  if (std::ferror(stdin)) return *error = "--" + key + ": cannot read standard input", false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->size() > kMaxPasswordLine)
    return *error = "--" + key + ": the line of standard input holds more than " +
                    std::to_string(kMaxPasswordLine) + " bytes, the most a PDF password uses",
           false;
  return true;
}

// The option's text; "-" (or, where `stdinIfAbsent`, no option) reads a line of input.
// False with why when that line cannot be taken.
bool PasswordOption(const Options& o, const std::string& key, bool stdinIfAbsent,
                    std::string* value, std::string* error) {
  const auto it = o.find(key);
  const bool fromStdin = it == o.end() ? stdinIfAbsent : it->second == "-";
  if (fromStdin) return StdinLine(key, value, error);
  *value = it == o.end() ? std::string() : it->second;
  return true;
}

const char* MatchName(bool owner, bool user) {
  if (owner && user) return "owner and user";
  if (owner) return "owner";
  return user ? "user" : "none";
}

// Prints the answer; a password that matches neither is told apart from a failure.
int ReportMatch(bool owner, bool user, const unsigned char* key, uint32_t keyLen,
                const Request& r) {
  std::printf("matched: %s\n", MatchName(owner, user));
  if (!owner && !user) {
    std::fprintf(stderr,
                 "pdfcodecs: password check: the password matches neither the owner nor the "
                 "user password\n");
    return kExitNoPasswordMatched;
  }
  if (r.showKey) std::printf("file key: %s\n", HexOf(key, keyLen).c_str());
  return kExitOk;
}

int CheckRc4(const Request& r, const std::string& password) {
  unsigned char key[16] = {};
  char user[32];
  uint32_t userLen = sizeof user;
  const uint32_t result = pdfcodecs::PDF_CheckPassword(
      password.data(), static_cast<uint32_t>(password.size()), r.O.data(),
      static_cast<uint32_t>(r.O.size()), r.U.data(), static_cast<uint32_t>(r.U.size()), r.P,
      r.ID.data(), static_cast<uint32_t>(r.ID.size()), r.R, key, r.keyLen, r.mode,
      r.encryptMetadata, user, &userLen);
  const bool owner = result == pdfcodecs::kPdfPasswordOwner;
  const int status = ReportMatch(owner, result == pdfcodecs::kPdfPasswordUser, key, r.keyLen, r);
  if (owner && r.showPassword)
    std::printf("user password: %s\n", std::string(user, userLen).c_str());
  return status;
}

int CheckAes256(const Request& r, const std::string& password) {
  pdfcodecs::PDF_CheckPasswordV5 rec{};
  rec.Password = password.data();
  rec.PasswordLen = static_cast<uint32_t>(password.size());
  rec.O = r.O.data();
  rec.U = r.U.data();
  rec.OE = r.OE.data();
  rec.UE = r.UE.data();
  rec.Perms = r.Perms.data();
  rec.P = r.P;
  rec.EncryptMetadata = r.encryptMetadata;
  rec.Mode = r.mode;
  const uint32_t result = pdfcodecs::PDF_CheckPassword_V5(rec, r.R >= 6);
  return ReportMatch((result & pdfcodecs::kPdfV5Owner) != 0, (result & pdfcodecs::kPdfV5User) != 0,
                     rec.FileKey, sizeof rec.FileKey, r);
}

int RunCheck(const Options& o) {
  Request r;
  std::string error;
  std::string password;
  if (!CheckValues(o, &r, &error) || !PasswordOption(o, "password", true, &password, &error))
    return UsageError("password check", error);
  return r.R < kFirstAesRevision ? CheckRc4(r, password) : CheckAes256(r, password);
}

void PrintEntry(const char* name, const unsigned char* data, size_t len) {
  std::printf("%s %s\n", name, HexOf(data, len).c_str());
}

void PrintDictionaryHead(const Request& r) {
  std::printf("R %u\nLength %u\nP %d\nEncryptMetadata %s\n", r.R, r.keyLen * 8,
              static_cast<int32_t>(r.P), r.encryptMetadata ? "true" : "false");
}

int MakeRc4(const Request& r, const std::string& owner, const std::string& user) {
  unsigned char O[32], U[32], key[16];
  pdfcodecs::PDF_GenerateEncryptParams(owner.data(), static_cast<uint32_t>(owner.size()),
                                       user.data(), static_cast<uint32_t>(user.size()), O, U, r.P,
                                       r.ID.data(), static_cast<uint32_t>(r.ID.size()), r.R, key,
                                       r.keyLen, r.encryptMetadata);
  PrintDictionaryHead(r);
  PrintEntry("O", O, sizeof O);
  PrintEntry("U", U, sizeof U);
  if (r.showKey) PrintEntry("file key:", key, r.keyLen);
  return kExitOk;
}

int MakeAes256(const Request& r, const std::string& owner, const std::string& user) {
  unsigned char O[48], U[48], OE[32], UE[32], Perms[16];
  pdfcodecs::PDF_GenerateEncryptParamsV5 rec{};
  rec.OwnerPassword = owner.data();
  rec.OwnerPasswordLen = static_cast<uint32_t>(owner.size());
  rec.UserPassword = user.data();
  rec.UserPasswordLen = static_cast<uint32_t>(user.size());
  rec.P = r.P;
  rec.EncryptMetadata = r.encryptMetadata;
  rec.O = O;
  rec.U = U;
  rec.OE = OE;
  rec.UE = UE;
  rec.Perms = Perms;
  pdfcodecs::PDF_GenerateEncryptParams_V5(rec, r.R >= 6);
  PrintDictionaryHead(r);
  PrintEntry("O", O, sizeof O);
  PrintEntry("U", U, sizeof U);
  PrintEntry("OE", OE, sizeof OE);
  PrintEntry("UE", UE, sizeof UE);
  PrintEntry("Perms", Perms, sizeof Perms);
  if (r.showKey) PrintEntry("file key:", rec.FileKey, sizeof rec.FileKey);
  return kExitOk;
}

int RunMake(const Options& o) {
  Request r;
  std::string error;
  std::string user, owner;
  if (!CommonValues(o, false, &r, &error) || !PasswordOption(o, "user", false, &user, &error) ||
      !PasswordOption(o, "owner", false, &owner, &error))
    return UsageError("password make", error);
  return r.R < kFirstAesRevision ? MakeRc4(r, owner, user) : MakeAes256(r, owner, user);
}

}  // namespace

int RunPasswordCommand(int argc, const char* const* argv) {
  const std::string sub = argc >= 2 ? argv[1] : "";
  Options options;
  std::string error;
  if (sub == "check") {
    if (!ParseOptions(argc, argv, kCheckKeys, sizeof kCheckKeys / sizeof *kCheckKeys, &options,
                      &error))
      return UsageError("password check", error);
    return RunCheck(options);
  }
  if (sub == "make") {
    if (!ParseOptions(argc, argv, kMakeKeys, sizeof kMakeKeys / sizeof *kMakeKeys, &options,
                      &error))
      return UsageError("password make", error);
    return RunMake(options);
  }
  return UsageError("password", sub.empty() ? "check or make is required"
                                            : "unknown subcommand '" + sub + "' (check or make)");
}

void PrintPasswordHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: pdfcodecs password check --R=N --O=HEX --U=HEX [--OE=HEX --UE=HEX "
               "--Perms=HEX] --P=N\n"
               "           [--ID=HEX] [--Length=BITS] [--EncryptMetadata=true|false]\n"
               "           [--mode=both|user|owner] [--password=TEXT|-] [--show-key] "
               "[--show-password]\n"
               "       pdfcodecs password make --R=N [--P=N] [--ID=HEX] [--Length=BITS]\n"
               "           [--EncryptMetadata=true|false] [--owner=TEXT|-] [--user=TEXT|-] "
               "[--show-key]\n\n");
  std::fprintf(
      to,
      "The values of a PDF encryption dictionary (standard security handler, R 2 to 6) as\n"
      "options; binary strings as hex digits (spaces and < > allowed).\n\n"
      "check: tests a password and prints which one it is: 'matched: owner', 'user',\n"
      "  'owner and user' (R 5 and 6) or 'none' (exit status 1).\n"
      "  --R, --O, --U, --P      required; R 5 and 6 also need --OE, --UE and --Perms\n"
      "  --ID                    the first element of the trailer's ID (R 2 to 4)\n"
      "  --Length                key length in bits: 40 when absent (128 for R 4), 256 for R 5, 6\n"
      "  --EncryptMetadata       true when absent\n"
      "  --mode                  both (the default), user or owner\n"
      "  --password              the password; '-' or absent: one line of standard input\n"
      "                          (at most 127 bytes)\n"
      "  --show-key              also print the file key\n"
      "  --show-password         also print the user password an owner password reveals\n"
      "                          (R 2 to 4)\n\n"
      "make: prints R, Length, P, EncryptMetadata, O and U (and OE, UE, Perms for R 5 and 6)\n"
      "  for new passwords. --owner and --user default to empty ('-': one line of standard\n"
      "  input of at most 127 bytes, the user's first); an empty owner password takes the user "
      "password's place\n"
      "  (R 2 to 4). --P defaults to -4. R 5 and 6 make a fresh random file key each time.\n"
      "  --show-key              also print the file key\n\n"
      "Exit status (as grep's: 1 is an answer, not a failure):\n"
      "  0  done (check: a password matched)\n"
      "  1  check: no password matched ('matched: none')\n"
      "  2  usage error: an unknown option key or a value it does not allow, named on stderr\n"
      "  4  failure: one line on stderr says what failed (output that cannot be written)\n");
}

}  // namespace pdfcodecs_tool
