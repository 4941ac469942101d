// `pdfcodecs password check|make`: the standard security handler over the values of an
// encryption dictionary, for debugging encrypted files.
#ifndef PDFC_TOOLS_PASSWORD_COMMAND_H
#define PDFC_TOOLS_PASSWORD_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kPasswordUsage[];
// argv[0] is "password".
int RunPasswordCommand(int argc, const char* const* argv);
void PrintPasswordHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
