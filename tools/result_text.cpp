/*
 * Turns result codes into the text and exit statuses that the tool reports. A code is looked up in
 * a table built from the library's list, then formatted as hex plus meaning, and that text ends
 * the stderr line of a failure or warning. Usage errors take a separate path without a code. The
 * check of standard output belongs last in a command, since it may still replace the exit status.
 */
#include "result_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

struct ResultText {
  uint32_t value;
  const char* meaning;
};

// Each PDFC_RESULT entry of the included list becomes one row; the name argument is dropped.
constexpr ResultText kResultTexts[] = {
#define PDFC_RESULT(name, value, meaning) {value, meaning},
#include "pdfcodecs/result_list.h"
#undef PDFC_RESULT
};

std::string Prefix(const std::string& command) {
  return command.empty() ? "pdfcodecs: " : "pdfcodecs: " + command + ": ";
}

}  // namespace

const char* ResultMeaning(int32_t code) {
  // A code such as 0x82050017 is negative as int32_t (-2113601513), so the comparison is made
  // unsigned.
  for (const ResultText& row : kResultTexts)
    if (row.value == static_cast<uint32_t>(code)) return row.meaning;
  return "unknown result code";
}

std::string DescribeResult(int32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<uint32_t>(code));
  return std::string(hex) + " (" + ResultMeaning(code) + ")";
}

void PrintExitStatus(std::FILE* to, bool warnings) {
  std::fprintf(to, "\nExit status:\n  0  done\n");
  if (warnings)
    std::fprintf(to, "  3  done with a warning: output written, but the data is damaged\n");
  std::fprintf(to,
               "  1  failure: one line on stderr says what failed and names the result code in\n"
               "     hex and its meaning; what was written stays, and a failure that wrote\n"
               "     nothing leaves no OUTPUT it created and an OUTPUT that was there as it was\n"
               "  2  usage error: an argument the command does not take (an unknown name or\n"
               "     option key, a value the key does not allow), named on stderr; nothing is\n"
               "     written to OUTPUT\n");
}

int ExitStatusFor(int32_t code) {
  if (pdfcodecs::Failed(code)) return kExitFailure;
  return pdfcodecs::IsWarning(code) ? kExitWarning : kExitOk;
}

void PrintResultLine(const std::string& command, const std::string& what, int32_t code) {
  std::fprintf(stderr, "%s%s: %s\n", Prefix(command).c_str(), what.c_str(),
               DescribeResult(code).c_str());
}

int UsageError(const std::string& command, const std::string& what) {
  const std::string help =
      command.empty() ? "pdfcodecs --help" : "pdfcodecs " + command + " --help";
  std::fprintf(stderr, "%susage error: %s; see '%s'\n", Prefix(command).c_str(), what.c_str(),
               help.c_str());
  return kExitUsage;
}

int FinishStandardOutput(const std::string& command, int status, int failureStatus) {
  // Cleared so that a leftover value cannot pass for the reason of this flush.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  // ferror also catches a write that failed earlier, even when this flush succeeds; the message
  // then gives no errno reason.
  if (flushed && !std::ferror(stdout)) return status;
  if (status != kExitOk && status != kExitWarning) return status;
  std::string what = "cannot write standard output";
  if (!flushed && error) what += std::string(" (") + std::strerror(error) + ")";
  PrintResultLine(command, what, pdfcodecs::kErrStreamIO);
  return failureStatus;
}

}  // namespace pdfcodecs_tool
