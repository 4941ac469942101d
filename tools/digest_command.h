// `pdfcodecs digest ALG [INPUT]`: a message digest of a file or standard input, printed
// as sha256sum does.
#ifndef PDFC_TOOLS_DIGEST_COMMAND_H
#define PDFC_TOOLS_DIGEST_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kDigestUsage[];
// argv[0] is "digest".
int RunDigestCommand(int argc, const char* const* argv);
void PrintDigestHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
