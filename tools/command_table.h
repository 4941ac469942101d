// The tool's commands: one row each, each parsing its own arguments by the rules of
// command_line.h. A command the tool gains is a new row and a file of its own.
#ifndef PDFC_TOOLS_COMMAND_TABLE_H
#define PDFC_TOOLS_COMMAND_TABLE_H

#include <cstddef>
#include <cstdio>

namespace pdfcodecs_tool {

struct ToolCommand {
  const char* name;
  const char* usage;    // usage lines, each starting with "pdfcodecs "
  const char* summary;  // one line for the tool's help
  // argv[0] is the command's name. Returns the tool's exit status (result_text.h).
  int (*run)(int argc, const char* const* argv);
  void (*help)(std::FILE* to);  // ends with the command's exit statuses
  int failureStatus;            // the exit status of a failure (result_text.h)
};

const ToolCommand* ToolCommands();
size_t ToolCommandCount();
// Null when `name` is not one of these commands.
const ToolCommand* FindToolCommand(const char* name);

}  // namespace pdfcodecs_tool

#endif
