// pdfcodecs: the command-line tool. Finds the command and hands the arguments on.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "command_table.h"
#include "help.h"
#include "pdfcodecs/pdfcodecs.h"
#include "result_text.h"

using namespace pdfcodecs_tool;

namespace {

// Whether `COMMAND ... --help` (or -h) asks for the command's help.
bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string UnknownCommand(const std::string& name) {
  std::vector<const char*> names;
  for (size_t i = 0; i < ToolCommandCount(); ++i) names.push_back(ToolCommands()[i].name);
  std::string text = "unknown command '" + name + "'";
  if (const char* near = NearestName(name, names))
    text += std::string(" (did you mean ") + near + "?)";
  return text;
}

int Run(int argc, const char* const* argv) {
  if (argc < 2) return UsageError("", "missing COMMAND");
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintToolHelp(stdout);
    return FinishStandardOutput("", kExitOk, kExitFailure);
  }
  if (first == "--version") {
    std::printf("pdfcodecs %s\n", pdfcodecs::PdfcodecsVersion());
    std::printf("12-bit JPEG: %s\n", pdfcodecs::JPEG_Core::Supports12Bit()
                                         ? "available"
                                         : "not available (the libjpeg of this build has 8-bit "
                                           "samples only; 12-bit streams are refused)");
    return FinishStandardOutput("", kExitOk, kExitFailure);
  }
  const ToolCommand* command = FindToolCommand(argv[1]);
  if (!command) return UsageError("", UnknownCommand(first));
  if (AsksForHelp(argc, argv)) {
    command->help(stdout);
    return FinishStandardOutput(command->name, kExitOk, command->failureStatus);
  }
  const int status = command->run(argc - 1, argv + 1);
  return FinishStandardOutput(command->name, status, command->failureStatus);
}

}  // namespace

int main(int argc, char** argv) {
  return Run(argc, argv);
}
