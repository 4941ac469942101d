// `pdfcodecs jbig INPUT [OUTPUT] [--format=pnm|png] [--max-width=N] [--max-height=N]`: a
// JBIG (T.82) image entity decoded with DJBIGDecoder and written as a picture.
#ifndef PDFC_TOOLS_JBIG_COMMAND_H
#define PDFC_TOOLS_JBIG_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kJbigUsage[];
// argv[0] is "jbig".
int RunJbigCommand(int argc, const char* const* argv);
void PrintJbigHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
