// The tool's --help texts, built from the filter and option tables.
#ifndef PDFC_TOOLS_HELP_H
#define PDFC_TOOLS_HELP_H

#include <cstdio>

#include "cli_options.h"

namespace pdfcodecs_tool {

void PrintToolHelp(std::FILE* to);
void PrintCommandHelp(Command command, std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
