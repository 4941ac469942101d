#include "result_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

constexpr uint32_t kWarningClass = 0x42;

struct ResultText {
  uint32_t value;
  const char* meaning;
};

constexpr ResultText kResultTexts[] = {
#define PDFC_RESULT(name, value, meaning) {value, meaning},
#include "pdfcodecs/result_list.h"
#undef PDFC_RESULT
};

}  // namespace

const char* ResultMeaning(int32_t code) {
  for (const ResultText& row : kResultTexts)
    if (row.value == static_cast<uint32_t>(code)) return row.meaning;
  return "unknown result code";
}

std::string DescribeResult(int32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<uint32_t>(code));
  return std::string(hex) + " (" + ResultMeaning(code) + ")";
}

int ExitStatusFor(int32_t code) {
  if (pdfcodecs::Failed(code)) return kExitFailure;
  return (static_cast<uint32_t>(code) >> 24) == kWarningClass ? kExitWarning : kExitOk;
}

void PrintResultLine(const std::string& what, int32_t code) {
  std::fprintf(stderr, "pdfcodecs: %s: %s\n", what.c_str(), DescribeResult(code).c_str());
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "pdfcodecs: usage error: %s: %s; see 'pdfcodecs --help'\n", what.c_str(),
               DescribeResult(pdfcodecs::kErrArgument).c_str());
  return kExitUsage;
}

int FinishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return status;
  if (status != kExitOk && status != kExitWarning) return status;
  std::string what = "cannot write standard output";
  if (!flushed && error) what += std::string(" (") + std::strerror(error) + ")";
  PrintResultLine(what, pdfcodecs::kErrStreamIO);
  return kExitFailure;
}

}  // namespace pdfcodecs_tool
