/*
 * Parses a cipher request, checks it in full, and then runs the input through AES or RC4 piece by
 * piece. ParseRequest fills a Request or names the first thing wrong; RunCipherCommand then opens
 * and measures the input, and opens the output only once the length is known to suit the cipher.
 * TransformInto moves the data through one Cipher object, whose state has to last over all the
 * pieces. From opening the input on, one result code is carried along, and each later step runs
 * only while it is not a failure.
 */
#include "cipher_command.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "command_files.h"
#include "command_line.h"
#include "hex_text.h"
#include "pdfcodecs/crypto.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {

const char kCipherUsage[] =
    "pdfcodecs cipher ALG --key=HEX [--iv=HEX] --encrypt|--decrypt [INPUT [OUTPUT]]";

namespace {

using Bytes = std::vector<unsigned char>;
using pdfcodecs::Failed;

// The AES block is 16 bytes for all three key lengths; the CBC vector has the same size.
constexpr size_t kAesBlock = 16;
constexpr size_t kMaxRc4Key = 256;
// The most taken from a stream, which is held in a temporary file to learn its length
// before anything is written.
constexpr int64_t kMaxStreamInput = INT32_MAX;
// Whole AES blocks, so that each piece goes through the cipher as the whole would.
constexpr int32_t kPiece = 4096 * kAesBlock;

// The mode decides more than the call made: kCbc alone needs a vector, and kStream alone is free
// of the whole-block rule.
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

// haveKey and haveIv tell an option that was left out from one whose value gave no bytes. A
// direction of 0 means that neither --encrypt nor --decrypt was given, which ParseRequest refuses.
struct Request {
  const CipherRow* cipher = nullptr;
  Bytes key, iv;
  bool haveKey = false, haveIv = false;
  int direction = 0;  // 1 encrypt, -1 decrypt
  std::vector<std::string> paths;
};

// The match is exact, case included. The result points into the static table, so a Request can
// keep it; null means an unknown name.
const CipherRow* FindCipher(const char* name) {
  for (const CipherRow& row : kCiphers)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

constexpr OptionRule kCipherOptions[] = {
    {"key", true}, {"iv", true}, {"encrypt", false}, {"decrypt", false}};

// Empty when the request is whole, else what is wrong with it.
std::string ParseRequest(int argc, const char* const* argv, Request* req) {
  Arguments args;
  OptionValues o;
  std::string error;
  if (!SplitArguments(argc, argv, 1, &args, &error) ||
      !ReadOptions(args, kCipherOptions, sizeof kCipherOptions / sizeof *kCipherOptions, &o,
                   &error))
    return error;
  if (args.operands.empty()) return "ALG missing (aes-128|192|256-ecb|cbc, rc4)";
  req->cipher = FindCipher(args.operands[0].c_str());
  if (!req->cipher) return "unknown algorithm '" + args.operands[0] + "'";
  // Whatever follows ALG is a path. Their number is checked last, so a mistake in the options is
  // told first.
  req->paths.assign(args.operands.begin() + 1, args.operands.end());
  if (o.count("encrypt") && o.count("decrypt")) return "--encrypt and --decrypt exclude each other";
  req->direction = o.count("encrypt") ? 1 : o.count("decrypt") ? -1 : 0;
  req->haveKey = o.count("key") != 0;
  if (req->haveKey && !ParseHexBytes(o["key"], &req->key)) return "--key: not hexadecimal bytes";
  req->haveIv = o.count("iv") != 0;
  if (req->haveIv && !ParseHexBytes(o["iv"], &req->iv)) return "--iv: not hexadecimal bytes";
  const CipherRow& c = *req->cipher;
  if (!req->direction) return "--encrypt or --decrypt missing";
  if (!req->haveKey) return "--key missing";
  // For aes-192-cbc keyBits is 192, so only a key of 24 bytes passes. A keyBits of 0 skips this
  // test and takes the rc4 range below.
  if (c.keyBits && req->key.size() * 8 != c.keyBits)
    return "--key: " + std::string(c.name) + " takes " + std::to_string(c.keyBits / 8) + " bytes";
  if (!c.keyBits && (req->key.empty() || req->key.size() > kMaxRc4Key))
    return "--key: rc4 takes 1 to 256 bytes";
  if (c.mode == Mode::kCbc && !req->haveIv) return "--iv missing";
  if (c.mode == Mode::kCbc && req->iv.size() != kAesBlock) return "--iv: takes 16 bytes";
  // A vector that would have no effect is refused, not ignored, so ECB and rc4 requests with --iv
  // stop here.
  if (c.mode != Mode::kCbc && req->haveIv)
    return "--iv: " + std::string(c.name) + " takes no vector";
  if (req->paths.size() > 2) return "unexpected argument '" + req->paths[2] + "'";
  return std::string();
}

// The cipher of a request, keyed; pieces of the input go through it in turn.
class Cipher {
 public:
  // Keeps a reference to the request, which must outlive the cipher. The CBC vector is set once
  // here and not for each piece, since setting it again would restart the chain in the middle of
  // the data.
  explicit Cipher(const Request& req) : req_(req) {
    if (req.cipher->mode == Mode::kStream) {
      rc4_.Init(req.key.data(), static_cast<uint32_t>(req.key.size()));
      return;
    }
    aes_.SetKey(req.key.data(), req.cipher->keyBits);
    if (req.cipher->mode == Mode::kCbc) aes_.Set_CBC_Vector(req.iv.data());
  }

  // Works in place. For AES, len must be a multiple of 16, because the division into blocks drops
  // a remainder. RC4 ignores the direction: the same key stream both encrypts and decrypts.
  void Transform(unsigned char* p, uint32_t len) {
    const CipherRow& c = *req_.cipher;
    if (c.mode == Mode::kStream) return rc4_.Process(p, p, len);
    const bool encrypt = req_.direction > 0;
    const uint32_t blocks = len / kAesBlock;
    if (c.mode == Mode::kEcb)
      return encrypt ? aes_.Encrypt(p, p, blocks) : aes_.Decrypt(p, p, blocks);
    encrypt ? aes_.CBC_Encrypt(p, p, blocks) : aes_.CBC_Decrypt(p, p, blocks);
  }

 private:
  const Request& req_;
  pdfcodecs::AAC rc4_;
  pdfcodecs::AAE aes_;
};

// Reads `length` bytes of `in` from its start in pieces, transforms and writes each.
int32_t TransformInto(const Request& req, InputFile* in, int64_t length, OutputFile* out) {
  Cipher cipher(req);
  Bytes piece(kPiece);
  const int64_t seek = in->Seek(pdfcodecs::kSeekSet, in->Start());
  if (seek < 0) return pdfcodecs::CodeOf(seek);
  // An input of 100000 bytes goes as 65536 and then 34464, both whole blocks. A length of 0 skips
  // the loop and writes nothing.
  for (int64_t left = length; left > 0;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, kPiece));
    int64_t r = in->Read(piece.data(), n);
    if (r < 0) return pdfcodecs::CodeOf(r);
    cipher.Transform(piece.data(), static_cast<uint32_t>(n));
    if ((r = out->Write(piece.data(), n)) < 0) return pdfcodecs::CodeOf(r);
    left -= n;
  }
  return pdfcodecs::kOk;
}

}  // namespace

int RunCipherCommand(int argc, const char* const* argv) {
  Request req;
  const std::string wrong = ParseRequest(argc, argv, &req);
  if (!wrong.empty()) return UsageError("cipher", wrong);
  const std::string input = req.paths.size() > 0 ? req.paths[0] : "-";
  const std::string output = req.paths.size() > 1 ? req.paths[1] : "-";

  InputFile in;
  std::string what;
  int32_t r = in.Open(input, kMaxStreamInput, &what);
  // Has to come before the output is opened, while the input file is still untouched.
  if (!Failed(r) && SameFile(in, output))
    return UsageError("cipher", "INPUT and OUTPUT are the same file");
  int64_t length = 0;
  if (!Failed(r)) r = in.Measure(&length, &what);
  // An AES input of 40 bytes leaves 8 over and is refused here, before the output is opened; rc4
  // takes any length.
  if (!Failed(r) && req.cipher->mode != Mode::kStream && length % kAesBlock) {
    what = "INPUT holds " + std::to_string(length) +
           " bytes, not whole 16-byte blocks (no padding is added or removed)";
    r = pdfcodecs::kErrArgument;
  }
  OutputFile out;
  if (!Failed(r)) r = out.Open(output, &what);
  if (!Failed(r)) {
    r = TransformInto(req, &in, length, &out);
    // TransformInto gives one code for both sides, so the output is asked first; if it has no
    // complaint, the reading failed.
    if (Failed(r))
      what = out.WriteProblem().empty() ? "cannot read " + in.Name() : out.WriteProblem();
  }
  // Finishing the output can fail as well, so success is reported only after it.
  if (!Failed(r)) r = out.Finish(&what);
  if (Failed(r)) {
    // Also reached when the input could not be opened and out.Open never ran, so Abandon has to
    // cope with an unopened output.
    out.Abandon();
    PrintResultLine("cipher", what, r);
    return kExitFailure;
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
  PrintExitStatus(to, false);
}

}  // namespace pdfcodecs_tool
