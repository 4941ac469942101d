/*
 * Turns a command's argv into checked option values. SplitArguments sorts the arguments into
 * operands, options and the help flag without knowing which keys exist; ReadOptions then holds the
 * options against a command's rule table and fills a map. Both stop at the first error and hand
 * back its message. The hint for an unknown key comes from NearestName, which ranks names by edit
 * distance.
 */
#include "command_line.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace pdfcodecs_tool {
namespace {

constexpr size_t kMaxHintEdits = 2;

bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h";
}

// Edits (insert, delete, replace, ignoring case) that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: before the inner step row[j] is still the value for
  // the previous letter of a, row[j - 1] is already the new one, and diagonal saves the old row[j
  // - 1]. "Colums" against "Columns" gives 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  return row[b.size()];
}

}  // namespace

bool SplitArguments(int argc, const char* const* argv, int first, Arguments* args,
                    std::string* error) {
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      args->operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (IsHelp(arg)) {
      args->help = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      // The first '=' splits, so "--Key=a=b" has the value "a=b". "--Key=" has an empty value,
      // which hasValue tells apart from "--Key".
      const size_t eq = arg.find('=');
      Option o;
      o.key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      o.hasValue = eq != std::string::npos;
      if (o.hasValue) o.value = arg.substr(eq + 1);
      args->options.push_back(o);
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  return true;
}

const char* NearestName(const std::string& key, const std::vector<const char*>& names) {
  for (const char* name : names)
    if (strcasecmp(name, key.c_str()) == 0) return name;
  const char* nearest = nullptr;
  // Starting one above the maximum keeps names three or more edits away from becoming nearest. A
  // strictly nearer name clears an earlier tie.
  size_t best = kMaxHintEdits + 1;
  bool tie = false;
  for (const char* name : names) {
    const size_t d = EditDistance(key, name);
    if (d < best) {
      best = d;
      nearest = name;
      tie = false;
    } else if (d == best) {
      tie = true;
    }
  }
  // A key of a letter or two is near everything; only a longer one earns a hint.
  if (tie || best >= key.size()) return nullptr;
  return nearest;
}

std::string UnknownKey(const std::string& key, const std::vector<const char*>& names) {
  std::string text = "unknown option key '" + key + "'";
  if (const char* near = NearestName(key, names))
    text += " (did you mean --" + std::string(near) + "?)";
  return text;
}

std::string GivenTwice(const std::string& key) {
  return "option key '" + key + "' is given twice";
}

std::string NeedsValue(const std::string& key, const std::string& allowed) {
  return "option key '" + key + "' needs a value: --" + key + "=" + allowed;
}

std::string OutsideAllowed(const std::string& key, const std::string& value,
                           const std::string& allowed) {
  return "value '" + value + "' of option key '" + key + "' is outside what it allows (" + allowed +
         ")";
}

bool ReadOptions(const Arguments& args, const OptionRule* rules, size_t count, OptionValues* values,
                 std::string* error) {
  std::vector<const char*> names;
  for (size_t i = 0; i < count; ++i) names.push_back(rules[i].name);
  for (const Option& o : args.options) {
    // Keys match exactly, case included; a key wrong only in case is refused, but its hint names
    // the right spelling.
    const auto rule =
        std::find_if(rules, rules + count, [&o](const OptionRule& s) { return o.key == s.name; });
    if (rule == rules + count) return *error = UnknownKey(o.key, names), false;
    if (rule->takesValue && !o.hasValue) return *error = NeedsValue(o.key, "..."), false;
    if (!rule->takesValue && o.hasValue)
      return *error = "option --" + o.key + " takes no value", false;
    // Flags are stored with an empty value, so the test is for the key's presence, not its text.
    if (values->count(o.key)) return *error = GivenTwice(o.key), false;
    (*values)[o.key] = o.value;
  }
  return true;
}

}  // namespace pdfcodecs_tool
