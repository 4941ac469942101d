#include "digest_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "crypto_files.h"
#include "pdfcodecs/crypto.h"
#include "result_text.h"

namespace pdfcodecs_tool {

const char kDigestUsage[] = "pdfcodecs digest ALG [INPUT]";

namespace {

using Bytes = std::vector<unsigned char>;

// The two ways the classes hand out a digest.
template <class D>
Bytes Result(D& d) {
  Bytes out(D::GetHashSize());
  if constexpr (std::is_same_v<D, pdfcodecs::AAD> || std::is_same_v<D, pdfcodecs::RIPEMD160>) {
    const unsigned char* p = d.Get();
    out.assign(p, p + D::GetHashSize());
  } else {
    d.Finish(out.data());
  }
  return out;
}

template <class D>
int32_t DigestInput(const std::string& path, Bytes* digest, std::string* what) {
  D d;
  const int32_t r = ReadInputChunks(
      path,
      [&d](const unsigned char* data, size_t len) { d.Update(data, static_cast<uint32_t>(len)); },
      what);
  if (r == 0) *digest = Result(d);
  return r;
}

struct DigestRow {
  const char* name;
  int32_t (*run)(const std::string& path, Bytes* digest, std::string* what);
};

constexpr DigestRow kDigests[] = {
    {"md5", DigestInput<pdfcodecs::AAD>},       {"sha1", DigestInput<pdfcodecs::SHA1>},
    {"sha256", DigestInput<pdfcodecs::SHA256>}, {"sha384", DigestInput<pdfcodecs::SHA384>},
    {"sha512", DigestInput<pdfcodecs::SHA512>}, {"ripemd160", DigestInput<pdfcodecs::RIPEMD160>},
};

const DigestRow* FindDigest(const char* name) {
  for (const DigestRow& row : kDigests)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

int RunDigestCommand(int argc, const char* const* argv) {
  if (argc < 2)
    return UsageError("digest: ALG missing (md5, sha1, sha256, sha384, sha512, ripemd160)");
  if (argc > 3) return UsageError(std::string("digest: unexpected argument '") + argv[3] + "'");
  const DigestRow* row = FindDigest(argv[1]);
  if (!row) return UsageError(std::string("digest: unknown algorithm '") + argv[1] + "'");
  const std::string input = argc == 3 ? argv[2] : "-";
  if (input.size() > 2 && input.compare(0, 2, "--") == 0)
    return UsageError("digest: unknown option '" + input + "'");

  Bytes digest;
  std::string what;
  const int32_t r = row->run(input, &digest, &what);
  if (r != 0) {
    PrintResultLine(what, r);
    return ExitStatusFor(r);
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
}

}  // namespace pdfcodecs_tool
