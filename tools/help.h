// The tool's own --help and the help of decode and encode, built from the command, filter
// and option tables.
#ifndef PDFC_TOOLS_HELP_H
#define PDFC_TOOLS_HELP_H

#include <cstdio>

namespace pdfcodecs_tool {

// Short: the commands, one line each, and where to read more.
void PrintToolHelp(std::FILE* to);
// The filters, their keys and formats.
void PrintDecodeHelp(std::FILE* to);
void PrintEncodeHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
