#include "cipher_command.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto_files.h"
#include "pdfcodecs/crypto.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {

const char kCipherUsage[] =
    "pdfcodecs cipher ALG --key=HEX [--iv=HEX] --encrypt|--decrypt [INPUT [OUTPUT]]";

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kAesBlock = 16;
constexpr size_t kMaxRc4Key = 256;
// The classes count in 32-bit lengths; the whole input is held before anything is written.
constexpr size_t kMaxInput = INT32_MAX;

enum class Mode { kEcb, kCbc, kStream };

struct CipherRow {
  const char* name;
  Mode mode;
  uint32_t keyBits;  // 0: any length from 1 to 256 bytes
};

constexpr CipherRow kCiphers[] = {
    {"aes-128-ecb", Mode::kEcb, 128}, {"aes-192-ecb", Mode::kEcb, 192},
    {"aes-256-ecb", Mode::kEcb, 256}, {"aes-128-cbc", Mode::kCbc, 128},
    {"aes-192-cbc", Mode::kCbc, 192}, {"aes-256-cbc", Mode::kCbc, 256},
    {"rc4", Mode::kStream, 0},
};

struct Request {
  const CipherRow* cipher = nullptr;
  Bytes key, iv;
  bool haveKey = false, haveIv = false;
  int direction = 0;  // 1 encrypt, -1 decrypt
  std::vector<std::string> paths;
};

const CipherRow* FindCipher(const char* name) {
  for (const CipherRow& row : kCiphers)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// Empty when the request is whole, else what is wrong with it.
std::string ParseRequest(int argc, const char* const* argv, Request* req) {
  if (argc < 2) return "ALG missing (aes-128|192|256-ecb|cbc, rc4)";
  req->cipher = FindCipher(argv[1]);
  if (!req->cipher) return std::string("unknown algorithm '") + argv[1] + "'";
  for (int n = 2; n < argc; ++n) {
    const std::string arg = argv[n];
    if (arg == "--encrypt" || arg == "--decrypt") {
      const int direction = arg == "--encrypt" ? 1 : -1;
      if (req->direction && req->direction != direction)
        return "--encrypt and --decrypt exclude each other";
      req->direction = direction;
    } else if (arg.compare(0, 6, "--key=") == 0) {
      if (!ParseHexBytes(arg.substr(6), &req->key)) return "--key: not hexadecimal bytes";
      req->haveKey = true;
    } else if (arg.compare(0, 5, "--iv=") == 0) {
      if (!ParseHexBytes(arg.substr(5), &req->iv)) return "--iv: not hexadecimal bytes";
      req->haveIv = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return "unknown option '" + arg + "'";
    } else {
      req->paths.push_back(arg);
    }
  }
  const CipherRow& c = *req->cipher;
  if (!req->direction) return "--encrypt or --decrypt missing";
  if (!req->haveKey) return "--key missing";
  if (c.keyBits && req->key.size() * 8 != c.keyBits)
    return "--key: " + std::string(c.name) + " takes " + std::to_string(c.keyBits / 8) + " bytes";
  if (!c.keyBits && (req->key.empty() || req->key.size() > kMaxRc4Key))
    return "--key: rc4 takes 1 to 256 bytes";
  if (c.mode == Mode::kCbc && !req->haveIv) return "--iv missing";
  if (c.mode == Mode::kCbc && req->iv.size() != kAesBlock) return "--iv: takes 16 bytes";
  if (c.mode != Mode::kCbc && req->haveIv)
    return "--iv: " + std::string(c.name) + " takes no vector";
  if (req->paths.size() > 2) return "unexpected argument '" + req->paths[2] + "'";
  return std::string();
}

void Transform(const Request& req, Bytes* data) {
  const CipherRow& c = *req.cipher;
  const bool encrypt = req.direction > 0;
  if (c.mode == Mode::kStream) {
    pdfcodecs::AAC rc4;
    rc4.Init(req.key.data(), static_cast<uint32_t>(req.key.size()));
    rc4.Process(data->data(), data->data(), static_cast<uint32_t>(data->size()));
    return;
  }
  pdfcodecs::AAE aes;
  aes.SetKey(req.key.data(), c.keyBits);
  const auto blocks = static_cast<uint32_t>(data->size() / kAesBlock);
  unsigned char* p = data->data();
  if (c.mode == Mode::kEcb) {
    encrypt ? aes.Encrypt(p, p, blocks) : aes.Decrypt(p, p, blocks);
    return;
  }
  aes.Set_CBC_Vector(req.iv.data());
  encrypt ? aes.CBC_Encrypt(p, p, blocks) : aes.CBC_Decrypt(p, p, blocks);
}

}  // namespace

int RunCipherCommand(int argc, const char* const* argv) {
  Request req;
  const std::string wrong = ParseRequest(argc, argv, &req);
  if (!wrong.empty()) return UsageError("cipher: " + wrong);
  const std::string input = req.paths.size() > 0 ? req.paths[0] : "-";
  const std::string output = req.paths.size() > 1 ? req.paths[1] : "-";

  Bytes data;
  bool tooLong = false;
  std::string what;
  int32_t r = ReadInputChunks(
      input,
      [&](const unsigned char* p, size_t len) {
        if (tooLong || data.size() + len > kMaxInput) {
          tooLong = true;
          return;
        }
        data.insert(data.end(), p, p + len);
      },
      &what);
  if (r == 0 && tooLong) {
    what = "INPUT is longer than " + std::to_string(kMaxInput) + " bytes";
    r = pdfcodecs::kErrLimits;
  }
  if (r == 0 && req.cipher->mode != Mode::kStream && data.size() % kAesBlock) {
    what = "INPUT holds " + std::to_string(data.size()) +
           " bytes, not whole 16-byte blocks (no padding is added or removed)";
    r = pdfcodecs::kErrArgument;
  }
  if (r != 0) {
    PrintResultLine(what, r);
    return ExitStatusFor(r);
  }
  Transform(req, &data);
  r = WriteOutputFile(output, data, &what);
  if (r != 0) {
    PrintResultLine(what, r);
    return ExitStatusFor(r);
  }
  return kExitOk;
}

void PrintCipherHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n"
               "\n"
               "Encrypts or decrypts INPUT into OUTPUT (absent or '-': the standard streams).\n"
               "ALG: aes-128-ecb, aes-192-ecb, aes-256-ecb, aes-128-cbc, aes-192-cbc,\n"
               "     aes-256-cbc (whole 16-byte blocks, no padding), rc4.\n"
               "--key=HEX   16, 24 or 32 bytes for AES; 1 to 256 bytes for rc4\n"
               "--iv=HEX    16 bytes, CBC only\n",
               kCipherUsage);
}

}  // namespace pdfcodecs_tool
