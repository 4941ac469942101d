// `pdfcodecs bmp INPUT [OUTPUT] [--format=pnm|png]`: the pixels of a bitmap file decoded
// into a frame buffer and written as a picture.
#ifndef PDFC_TOOLS_BMP_COMMAND_H
#define PDFC_TOOLS_BMP_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kBmpUsage[];
// argv[0] is "bmp".
int RunBmpCommand(int argc, const char* const* argv);
void PrintBmpHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
