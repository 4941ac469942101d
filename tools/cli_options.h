// The tool's command line: option keys with their value rules, parsed settings, and the
// parsed invocation.
#ifndef PDFC_TOOLS_CLI_OPTIONS_H
#define PDFC_TOOLS_CLI_OPTIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfcodecs_tool {

// Every option key the tool knows: PDF DecodeParms keys, then the tool's own.
enum KeyId : int32_t {
  kKeyPredictor,
  kKeyColors,
  kKeyBitsPerComponent,
  kKeyColumns,
  kKeyEarlyChange,
  kKeyK,
  kKeyEndOfLine,
  kKeyEncodedByteAlign,
  kKeyRows,
  kKeyEndOfBlock,
  kKeyBlackIs1,
  kKeyDamagedRowsBeforeError,
  kKeyJBIG2Globals,
  kKeyLevel,
  kKeyFormat,
  kKeyCount
};

using KeySet = uint32_t;
constexpr KeySet KeyBit(KeyId key) {
  return KeySet{1} << key;
}

enum class ValueRule {
  kRange,   // an integer in [min, max]
  kChoice,  // one of the listed integers
  kBool,    // true/false, 1/0
  kWord,    // one of the listed words; the value is its index
  kPath,    // a file name, kept as text
};

// The commands a key applies to.
enum Direction : uint8_t { kDecode = 1, kEncode = 2, kEither = kDecode | kEncode };

// Values of --format.
enum Format : int32_t { kFormatRaw = 0, kFormatPnm = 1, kFormatPng = 2 };

struct KeyRow {
  const char* name;
  ValueRule rule;
  int32_t min;
  int32_t max;
  const int32_t* choices;    // kChoice
  const char* const* words;  // kWord
  size_t listCount;
  int32_t defaultValue;
  uint8_t directions;
  const char* help;
};

const KeyRow& KeyInfo(KeyId key);
// "1, 2, 10..15", "true|false" ...: what the key allows, for messages and help.
std::string AllowedValues(KeyId key);

// The option values of one run; keys not given hold their defaults.
class Settings {
 public:
  Settings();
  int32_t Get(KeyId key) const { return value_[key]; }
  bool Given(KeyId key) const { return given_[key]; }
  const std::string& Text(KeyId key) const { return text_[key]; }
  void Set(KeyId key, int32_t value);
  // A default of its own for one filter; the key stays not given.
  void SetDefault(KeyId key, int32_t value) { value_[key] = value; }
  void SetText(KeyId key, const std::string& text);

 private:
  std::array<int32_t, kKeyCount> value_;
  std::array<bool, kKeyCount> given_;
  std::array<std::string, kKeyCount> text_;
};

struct FilterRow;

enum class Command { kHelp, kVersion, kDecode, kEncode, kDemo };

struct Invocation {
  Command command = Command::kHelp;
  bool commandHelp = false;  // `COMMAND --help`
  const FilterRow* filter = nullptr;
  Settings settings;
  std::string input = "-";
  std::string output = "-";
  std::string demoDir;
};

// Parses argv; false with the message of a usage error (it names what was wrong).
bool ParseCommandLine(int argc, const char* const* argv, Invocation* inv, std::string* error);

}  // namespace pdfcodecs_tool

#endif
