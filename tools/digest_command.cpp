/*
 * Computes a message digest of a file or standard input and prints it in hex beside the input's
 * name. The command checks its arguments before it opens anything, then finds the algorithm in a
 * table whose rows point to instances of one template. That template feeds the input to the digest
 * class chunk by chunk and collects the result after the last chunk. Opening and reading share one
 * failure path.
 */
#include "digest_command.h"

#include <cerrno>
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

const char kDigestUsage[] = "pdfcodecs digest ALG [INPUT]";

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int32_t kChunk = 65536;

// The two ways the classes hand out a digest.
template <class D>
Bytes Result(D& d) {
  // Sized in advance because Finish writes straight into it. The classes with Get return a pointer
  // instead, and copying the bytes means the result does not depend on `d` living on.
  Bytes out(D::GetHashSize());
  if constexpr (std::is_same_v<D, pdfcodecs::AAD> || std::is_same_v<D, pdfcodecs::RIPEMD160>) {
    const unsigned char* p = d.Get();
    out.assign(p, p + D::GetHashSize());
  } else {
    d.Finish(out.data());
  }
  return out;
}

// Reads `in` front to back into the digest; 0 or a result code.
template <class D>
int32_t DigestInput(InputFile* in, Bytes* digest) {
  D d;
  Bytes chunk(kChunk);
  for (;;) {
    const int64_t n = in->ReadSome(chunk.data(), kChunk);
    if (n < 0) return pdfcodecs::CodeOf(n);
    // Empty input arrives here at once and still yields a digest, that of zero bytes.
    if (n == 0) break;
    d.Update(chunk.data(), static_cast<uint32_t>(n));
  }
  *digest = Result(d);
  return pdfcodecs::kOk;
}

// The function pointer hides the digest class, so the command can choose one at run time.
struct DigestRow {
  const char* name;
  int32_t (*run)(InputFile* in, Bytes* digest);
};

// The names are repeated in the help and in the message for a missing ALG; keep all three in step.
// A new class whose result comes from Get also needs naming in Result.
constexpr DigestRow kDigests[] = {
    {"md5", DigestInput<pdfcodecs::AAD>},       {"sha1", DigestInput<pdfcodecs::SHA1>},
    {"sha256", DigestInput<pdfcodecs::SHA256>}, {"sha384", DigestInput<pdfcodecs::SHA384>},
    {"sha512", DigestInput<pdfcodecs::SHA512>}, {"ripemd160", DigestInput<pdfcodecs::RIPEMD160>},
};

const DigestRow* FindDigest(const char* name) {
  // The match is exact and case-sensitive: "SHA256" is not found.
  for (const DigestRow& row : kDigests)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

int RunDigestCommand(int argc, const char* const* argv) {
  Arguments args;
  std::string error;
  if (!SplitArguments(argc, argv, 1, &args, &error)) return UsageError("digest", error);
  if (!args.options.empty()) return UsageError("digest", UnknownKey(args.options[0].key, {}));
  if (args.operands.empty())
    return UsageError("digest", "ALG missing (md5, sha1, sha256, sha384, sha512, ripemd160)");
  if (args.operands.size() > 2)
    return UsageError("digest", "unexpected argument '" + args.operands[2] + "'");
  const DigestRow* row = FindDigest(args.operands[0].c_str());
  if (!row) return UsageError("digest", "unknown algorithm '" + args.operands[0] + "'");
  // The dash also appears as the name in the printed line when no INPUT is given.
  const std::string input = args.operands.size() == 2 ? args.operands[1] : "-";

  InputFile in;
  std::string what;
  int32_t r = in.Open(input, INT64_MAX, &what, InputFile::Access::kFrontToBack);
  Bytes digest;
  if (!pdfcodecs::Failed(r)) {
    r = row->run(&in, &digest);
    // Replaces the text from Open, since a failure from here on is one of reading; it goes unused
    // on success.
    what = "cannot read " + in.Name() + " (" + std::strerror(errno) + ")";
  }
  if (pdfcodecs::Failed(r)) {
    PrintResultLine("digest", what, r);
    return kExitFailure;
  }
  std::printf("%s  %s\n", HexOf(digest.data(), digest.size()).c_str(), input.c_str());
  return kExitOk;  // the tool's end checks that standard output took it
}

void PrintDigestHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n"
               "\n"
               "Prints the digest of INPUT (a file; absent or '-': standard input) as\n"
               "sha256sum does: \"<hex>  <name>\".\n"
               "ALG: md5, sha1, sha256, sha384, sha512, ripemd160.\n",
               kDigestUsage);
  PrintExitStatus(to, false);
}

}  // namespace pdfcodecs_tool
