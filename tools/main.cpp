// pdfcodecs: the command-line tool. Parses the command line and hands each command on.
#include <cstdio>
#include <string>

#include "cli_options.h"
#include "codec_runner.h"
#include "command_table.h"
#include "demo.h"
#include "help.h"
#include "pdfcodecs/pdfcodecs.h"
#include "result_text.h"

using namespace pdfcodecs_tool;

namespace {

int Run(int argc, char** argv) {
  if (argc >= 2) {
    if (const ToolCommand* command = FindToolCommand(argv[1])) {
      if (argc >= 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h")) {
        command->help(stdout);
        return kExitOk;
      }
      return command->run(argc - 1, argv + 1);
    }
  }
  Invocation inv;
  std::string error;
  if (!ParseCommandLine(argc, argv, &inv, &error)) return UsageError(error);
  if (inv.commandHelp) {
    PrintCommandHelp(inv.command, stdout);
    return kExitOk;
  }
  switch (inv.command) {
    case Command::kHelp:
      PrintToolHelp(stdout);
      return kExitOk;
    case Command::kVersion:
      std::printf("pdfcodecs %s\n", pdfcodecs::PdfcodecsVersion());
      return kExitOk;
    case Command::kDecode:
    case Command::kEncode:
      return RunFilterCommand(inv);
    case Command::kDemo:
      return RunDemo(inv.demoDir);
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  return FinishStandardOutput(Run(argc, argv));
}
