// `demo`: every filter the library has, round-tripped over built-in samples.
#ifndef PDFC_TOOLS_DEMO_H
#define PDFC_TOOLS_DEMO_H

#include <string>

namespace pdfcodecs_tool {

// Prints the table; with `dir` also writes the images there. Returns the exit status.
int RunDemo(const std::string& dir);

}  // namespace pdfcodecs_tool

#endif
