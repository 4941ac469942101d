// Names and meanings of the library's result codes, for the tool's messages.
#ifndef PDFC_TOOLS_RESULT_TEXT_H
#define PDFC_TOOLS_RESULT_TEXT_H

#include <cstdint>
#include <string>

namespace pdfcodecs_tool {

// What `code` means; "unknown result code" for a value the library does not issue.
const char* ResultMeaning(int32_t code);
// "0x82050017 (the compressed data is damaged or the codec failed)".
std::string DescribeResult(int32_t code);

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWarning = 3;

// 1 for a failure, 3 for a warning (output written, data damaged), else 0.
int ExitStatusFor(int32_t code);
// The one stderr line of a failure or warning: "pdfcodecs: WHAT: 0x... (meaning)".
void PrintResultLine(const std::string& what, int32_t code);
// The one stderr line of a usage error; returns kExitUsage.
int UsageError(const std::string& what);
// Flushes standard output at the end of a command with exit status `status`. A write there
// that failed turns success or a warning into a failure, with its one line; a failure or
// usage error has said so already and keeps its status.
int FinishStandardOutput(int status);

}  // namespace pdfcodecs_tool

#endif
