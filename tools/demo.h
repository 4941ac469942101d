// `demo`: every filter the library has, round-tripped over built-in samples.
#ifndef PDFC_TOOLS_DEMO_H
#define PDFC_TOOLS_DEMO_H

#include <cstdio>
#include <string>

namespace pdfcodecs_tool {

extern const char kDemoUsage[];
// Prints the table; with `dir` also writes the images there. Returns the exit status.
int RunDemo(const std::string& dir);
// `demo [DIR]`: argv[0] is "demo".
int RunDemoCommand(int argc, const char* const* argv);
void PrintDemoHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
