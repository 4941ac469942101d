// Names and meanings of the library's result codes, for the tool's messages.
#ifndef PDFC_TOOLS_RESULT_TEXT_H
#define PDFC_TOOLS_RESULT_TEXT_H

#include <cstdint>
#include <cstdio>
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

// The "Exit status:" lines that end a command's help: 0, 1 and 2, and 3 where the command
// can finish with a warning.
void PrintExitStatus(std::FILE* to, bool warnings);

// 1 for a failure, 3 for a warning (output written, data damaged), else 0.
int ExitStatusFor(int32_t code);
// Every message is one stderr line "pdfcodecs: COMMAND: what went wrong"; COMMAND is empty
// for the tool itself ("pdfcodecs: what went wrong").

// A failure or warning, with the result code in hex and its meaning:
// "pdfcodecs: COMMAND: WHAT: 0x82050017 (meaning)".
void PrintResultLine(const std::string& command, const std::string& what, int32_t code);
// A usage error, which is no result of the library and carries none:
// "pdfcodecs: COMMAND: usage error: WHAT; see 'pdfcodecs COMMAND --help'". Returns kExitUsage.
int UsageError(const std::string& command, const std::string& what);
// Flushes standard output at the end of COMMAND with exit status `status`. A write there
// that failed turns success or a warning into `failureStatus`, with its one line; any
// other status has been told already and stays.
int FinishStandardOutput(const std::string& command, int status, int failureStatus);

}  // namespace pdfcodecs_tool

#endif
