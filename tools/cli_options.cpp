#include "cli_options.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filter_table.h"

namespace pdfcodecs_tool {
namespace {

constexpr int32_t kPredictorChoices[] = {1, 2, 10, 11, 12, 13, 14, 15};
constexpr int32_t kBitsChoices[] = {1, 2, 4, 8, 16};
constexpr const char* kFormatWords[] = {"raw", "pnm", "png"};
constexpr int32_t kMaxColumns = 1 << 20;
constexpr int32_t kMaxColors = 32;

template <class T, size_t N>
constexpr size_t Count(const T (&)[N]) {
  return N;
}

// One row per KeyId, in its order.
constexpr KeyRow kKeys[kKeyCount] = {
    {"Predictor", ValueRule::kChoice, 0, 0, kPredictorChoices, nullptr, Count(kPredictorChoices), 1,
     kEither, "1 none, 2 TIFF (not supported), 10..15 PNG rows"},
    {"Colors", ValueRule::kRange, 1, kMaxColors, nullptr, nullptr, 0, 1, kEither,
     "components per pixel"},
    {"BitsPerComponent", ValueRule::kChoice, 0, 0, kBitsChoices, nullptr, Count(kBitsChoices), 8,
     kEither, "bits per component"},
    {"Columns", ValueRule::kRange, 1, kMaxColumns, nullptr, nullptr, 0, 1, kEither,
     "pixels per row"},
    {"EarlyChange", ValueRule::kRange, 0, 1, nullptr, nullptr, 0, 1, kEither,
     "code length changes one code early"},
    {"K", ValueRule::kRange, INT32_MIN, INT32_MAX, nullptr, nullptr, 0, 0, kEither,
     "<0 Group 4, 0 Group 3 1-D, >0 Group 3 2-D"},
    {"EndOfLine", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 0, kEither,
     "end-of-line codes present"},
    {"EncodedByteAlign", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 0, kEither,
     "rows start on byte boundaries"},
    {"Rows", ValueRule::kRange, 0, INT32_MAX, nullptr, nullptr, 0, 0, kEither,
     "rows of the image (0: as many as the data holds)"},
    {"EndOfBlock", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 1, kEither,
     "end-of-block code expected"},
    {"BlackIs1", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 0, kEither, "1 bits are black"},
    {"DamagedRowsBeforeError", ValueRule::kRange, 0, INT32_MAX, nullptr, nullptr, 0, 0, kDecode,
     "no effect: damaged rows are always repaired, with a warning"},
    {"JBIG2Globals", ValueRule::kPath, 0, 0, nullptr, nullptr, 0, 0, kDecode,
     "FILE holding the global segments"},
    {"level", ValueRule::kRange, -1, 9, nullptr, nullptr, 0, -1, kEncode,
     "compression level, -1 zlib's default"},
    {"format", ValueRule::kWord, 0, 0, nullptr, kFormatWords, Count(kFormatWords), kFormatRaw,
     kDecode, "raw: the filter's bytes; pnm, png: a picture"},
};

bool ParseInt(const char* text, int64_t* value) {
  const char first = text[0] == '-' ? text[1] : text[0];
  if (first < '0' || first > '9') return false;  // strtoll would skip spaces and a '+'
  errno = 0;
  char* end = nullptr;
  const int64_t v = std::strtoll(text, &end, 10);
  if (errno || *end) return false;
  *value = v;
  return true;
}

// Checks `text` against the key's rule; false when the value is outside it.
bool ParseValue(KeyId key, const char* text, Settings* settings) {
  const KeyRow& row = kKeys[key];
  int64_t v = 0;
  switch (row.rule) {
    case ValueRule::kRange:
      if (!ParseInt(text, &v) || v < row.min || v > row.max) return false;
      settings->Set(key, static_cast<int32_t>(v));
      return true;
    case ValueRule::kChoice:
      if (!ParseInt(text, &v)) return false;
      for (size_t i = 0; i < row.listCount; ++i) {
        if (row.choices[i] == v) {
          settings->Set(key, static_cast<int32_t>(v));
          return true;
        }
      }
      return false;
    case ValueRule::kBool:
      if (!std::strcmp(text, "true") || !std::strcmp(text, "1")) {
        settings->Set(key, 1);
      } else if (!std::strcmp(text, "false") || !std::strcmp(text, "0")) {
        settings->Set(key, 0);
      } else {
        return false;
      }
      return true;
    case ValueRule::kWord:
      for (size_t i = 0; i < row.listCount; ++i) {
        if (!std::strcmp(text, row.words[i])) {
          settings->Set(key, static_cast<int32_t>(i));
          return true;
        }
      }
      return false;
    case ValueRule::kPath:
      if (!*text) return false;
      settings->SetText(key, text);
      return true;
  }
  return false;
}

const char* CommandName(Command c) {
  return c == Command::kDecode ? "decode" : "encode";
}

int32_t FindKey(const std::string& name, bool ignoreCase) {
  for (int32_t k = 0; k < kKeyCount; ++k) {
    const bool same =
        ignoreCase ? strcasecmp(kKeys[k].name, name.c_str()) == 0 : name == kKeys[k].name;
    if (same) return k;
  }
  return -1;
}

// Applies one --Key=value of a decode or encode command.
bool ParseOption(const std::string& arg, Invocation* inv, std::string* error) {
  const FilterRow& filter = *inv->filter;
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const int32_t key = FindKey(name, false);
  if (key >= 0 && !Takes(filter, static_cast<KeyId>(key))) {
    *error = "option key '" + name + "' does not apply to " + filter.name;
    return false;
  }
  if (key < 0) {
    *error = "unknown option key '" + name + "' for " + filter.name;
    const int32_t near = FindKey(name, true);
    if (near >= 0 && Takes(filter, static_cast<KeyId>(near)))
      *error += " (did you mean --" + std::string(kKeys[near].name) + "?)";
    return false;
  }
  const KeyRow& row = kKeys[key];
  const uint8_t dir = inv->command == Command::kDecode ? kDecode : kEncode;
  if (!(row.directions & dir)) {
    *error = "option key '" + name + "' does not apply to " + CommandName(inv->command);
    return false;
  }
  if (eq == std::string::npos) {
    *error = "option key '" + name + "' needs a value: --" + name + "=" +
             AllowedValues(static_cast<KeyId>(key));
    return false;
  }
  if (inv->settings.Given(static_cast<KeyId>(key))) {
    *error = "option key '" + name + "' is given twice";
    return false;
  }
  const std::string value = arg.substr(eq + 1);
  if (!ParseValue(static_cast<KeyId>(key), value.c_str(), &inv->settings)) {
    *error = "value '" + value + "' of option key '" + name + "' is outside what it allows (" +
             AllowedValues(static_cast<KeyId>(key)) + ")";
    return false;
  }
  return true;
}

bool IsHelp(const char* arg) {
  return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h");
}

bool ParseFilterCommand(int argc, const char* const* argv, Invocation* inv, std::string* error) {
  for (int i = 2; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      inv->commandHelp = true;
      return true;
    }
  }
  if (argc < 3) {
    *error = std::string("missing FILTER after '") + argv[1] + "'";
    return false;
  }
  inv->filter = FindFilter(argv[2]);
  if (!inv->filter) {
    *error = std::string("unknown filter '") + argv[2] + "'";
    if (const FilterRow* near = FindFilterIgnoringCase(argv[2]))
      *error += std::string(" (did you mean ") + near->name + "?)";
    return false;
  }
  inv->settings = FilterSettings(*inv->filter);
  int positional = 0;
  bool optionsEnded = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (!ParseOption(arg, inv, error)) return false;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option '" + arg + "'";
      return false;
    }
    if (positional == 2) {
      *error = "unexpected argument '" + arg + "' after INPUT and OUTPUT";
      return false;
    }
    (positional++ == 0 ? inv->input : inv->output) = arg;
  }
  return true;
}

bool ParseDemoCommand(int argc, const char* const* argv, Invocation* inv, std::string* error) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (IsHelp(argv[i])) {
      inv->commandHelp = true;
      return true;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option '" + arg + "' for demo";
      return false;
    }
    if (!inv->demoDir.empty()) {
      *error = "unexpected argument '" + arg + "' after DIR";
      return false;
    }
    inv->demoDir = arg;
  }
  return true;
}

}  // namespace

const KeyRow& KeyInfo(KeyId key) {
  return kKeys[key];
}

std::string AllowedValues(KeyId key) {
  const KeyRow& row = kKeys[key];
  std::string text;
  switch (row.rule) {
    case ValueRule::kRange:
      if (row.min == INT32_MIN) return "an integer";
      if (row.max == INT32_MAX) return std::to_string(row.min) + " or more";
      return std::to_string(row.min) + ".." + std::to_string(row.max);
    case ValueRule::kChoice:
      // Consecutive runs of three or more read as "10..15".
      for (size_t i = 0; i < row.listCount;) {
        size_t last = i;
        while (last + 1 < row.listCount && row.choices[last + 1] == row.choices[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(row.choices[i]);
        if (last >= i + 2) {
          text += ".." + std::to_string(row.choices[last]);
          i = last + 1;
        } else {
          ++i;
        }
      }
      return text;
    case ValueRule::kBool:
      return "true|false|1|0";
    case ValueRule::kWord:
      for (size_t i = 0; i < row.listCount; ++i) text += (i ? "|" : "") + std::string(row.words[i]);
      return text;
    case ValueRule::kPath:
      return "FILE";
  }
  return text;
}

Settings::Settings() : given_() {
  for (int32_t k = 0; k < kKeyCount; ++k) value_[k] = kKeys[k].defaultValue;
}

void Settings::Set(KeyId key, int32_t value) {
  value_[key] = value;
  given_[key] = true;
}

void Settings::SetText(KeyId key, const std::string& text) {
  text_[key] = text;
  given_[key] = true;
}

bool ParseCommandLine(int argc, const char* const* argv, Invocation* inv, std::string* error) {
  if (argc < 2) {
    *error = "missing COMMAND";
    return false;
  }
  const std::string command = argv[1];
  if (IsHelp(argv[1])) {
    inv->command = Command::kHelp;
    return true;
  }
  if (command == "--version") {
    inv->command = Command::kVersion;
    return true;
  }
  if (command == "decode" || command == "encode") {
    inv->command = command == "decode" ? Command::kDecode : Command::kEncode;
    return ParseFilterCommand(argc, argv, inv, error);
  }
  if (command == "demo") {
    inv->command = Command::kDemo;
    return ParseDemoCommand(argc, argv, inv, error);
  }
  *error = "unknown command '" + command + "'";
  return false;
}

}  // namespace pdfcodecs_tool
