// Running one filter in one direction (option checks, predictors, pictures), and the
// decode/encode commands: a chain of filters over files and standard streams.
#ifndef PDFC_TOOLS_CODEC_RUNNER_H
#define PDFC_TOOLS_CODEC_RUNNER_H

#include <cstdint>
#include <string>

#include "cli_options.h"
#include "filter_table.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

struct Job {
  const FilterRow* filter = nullptr;
  Command direction = Command::kDecode;  // kDecode or kEncode
  Settings settings;
};

struct Outcome {
  int32_t code = 0;
  std::string note;  // what the tool itself found wrong, for a warning
};

// The most bytes a filter takes (its lengths are 32-bit).
constexpr int64_t kMaxFilterInput = INT32_MAX;
// Pictures are held whole before they are written; this bounds them.
constexpr int64_t kMaxPictureBytes = int64_t{1} << 30;

// Option combinations the keys' own rules cannot check (usage errors); false with why.
bool CheckJob(const Job& job, std::string* why);
// Whether the library runs this job yet; false with why (the code is kErrUnsupported).
bool JobSupported(const Job& job, std::string* why);
// Checks the input (its size, and what the filter checks of it) before any output; 0 or a
// result code with why.
int32_t CheckInputSize(const Job& job, pdfcodecs::DSIO* in, int64_t length, int64_t start,
                       std::string* why);
// Runs the job over `length` bytes of `in` from `start`, writing to `out`.
Outcome RunJob(const Job& job, pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
               int64_t start);

extern const char kDecodeUsage[];
extern const char kEncodeUsage[];
// `decode` and `encode` (argv[0] is the command's name): returns the exit status.
int RunDecodeCommand(int argc, const char* const* argv);
int RunEncodeCommand(int argc, const char* const* argv);

}  // namespace pdfcodecs_tool

#endif
