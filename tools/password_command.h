// `pdfcodecs password check|make`: the standard security handler over the values of an
// encryption dictionary, for debugging encrypted files.
#ifndef PDFC_TOOLS_PASSWORD_COMMAND_H
#define PDFC_TOOLS_PASSWORD_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kPasswordUsage[];
// `check` answers with its status as grep does: 0 a password matched, 1 none did, 2 a usage
// error; a failure of either subcommand is 4, so that 1 always means "no match".
constexpr int kExitNoPasswordMatched = 1;
constexpr int kExitPasswordFailure = 4;
// argv[0] is "password".
int RunPasswordCommand(int argc, const char* const* argv);
void PrintPasswordHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
