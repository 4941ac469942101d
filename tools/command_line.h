// The rules every command parses its arguments by: `--Key=value` options, flags without a
// value, `--help`, and operands ("-" and everything after "--" are operands). Unknown keys
// get the same "did you mean" hint in every command.
#ifndef PDFC_TOOLS_COMMAND_LINE_H
#define PDFC_TOOLS_COMMAND_LINE_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

struct Option {
  std::string key;    // without the leading "--"
  std::string value;  // after the first '='
  bool hasValue = false;
};

struct Arguments {
  std::vector<Option> options;  // in the order given
  std::vector<std::string> operands;
  bool help = false;  // --help or -h among the options
};

// Splits argv[first..argc) by the rules above; false with the usage error of a lone
// "-x" (no command takes single-dash options).
bool SplitArguments(int argc, const char* const* argv, int first, Arguments* args,
                    std::string* error);

// The name of `names` a mistyped `key` most likely meant: the same ignoring case, else one
// within two edits (ignoring case) when only one is that near; null when none is.
const char* NearestName(const std::string& key, const std::vector<const char*>& names);
// "unknown option key 'key'", with "(did you mean --Name?)" when one of `names` is near.
std::string UnknownKey(const std::string& key, const std::vector<const char*>& names);

// The options of a command whose keys take text (`takesValue`) or nothing (a flag).
struct OptionRule {
  const char* name;
  bool takesValue;
};
using OptionValues = std::map<std::string, std::string>;

// Checks each option against `rules`: an unknown key, a value missing or given to a flag,
// a key given twice are usage errors (false with the message). Flags map to "".
bool ReadOptions(const Arguments& args, const OptionRule* rules, size_t count, OptionValues* values,
                 std::string* error);

// The one wording of each of these errors.
std::string GivenTwice(const std::string& key);
std::string NeedsValue(const std::string& key, const std::string& allowed);
std::string OutsideAllowed(const std::string& key, const std::string& value,
                           const std::string& allowed);

}  // namespace pdfcodecs_tool

#endif
