// `pdfcodecs info`: what a JBIG2 file or embedded stream holds, page by page and segment by
// segment, or what a JPEG stream's headers say.
#ifndef PDFC_TOOLS_INFO_COMMAND_H
#define PDFC_TOOLS_INFO_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kInfoUsage[];
int RunInfoCommand(int argc, const char* const* argv);
void PrintInfoHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
