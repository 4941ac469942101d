/*
 * Turns the filter argument and the --Key options of a run into a list of stages, each a filter
 * with its own settings. ParseFilterChain has to run first: it sets the direction and fills the
 * stages that ApplyChainOption then searches. An option is checked in turn for stage number, key
 * name, direction, the filter that takes it, a missing value, repetition and allowed value; the
 * first check that fails writes the message and ends the call. Stages count from 1 in options and
 * messages but from 0 in the vector, which leaves 0 free to mean no stage.
 */
#include "filter_chain.h"

#include <cctype>

namespace pdfcodecs_tool {
namespace {

bool IsSeparator(char c) {
  return c == ',' || std::isspace(static_cast<unsigned char>(c));
}

uint8_t DirectionBit(Command direction) {
  return direction == Command::kDecode ? kDecode : kEncode;
}

const char* DirectionName(Command direction) {
  return direction == Command::kDecode ? "decode" : "encode";
}

// "--2.Predictor": stage 2 (from 1) and the key; stage 0 when none is given. False with why
// for a stage the chain does not have.
bool SplitStage(const std::string& key, const FilterChain& chain, size_t* stage, std::string* name,
                std::string* error) {
  size_t digits = 0;
  while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[digits]))) ++digits;
  *stage = 0;
  *name = key;
  // A key such as "12abc", or one of digits alone, has no stage prefix and passes through whole
  // with stage 0. "2.Predictor" has one digit before its dot and yields stage 2 and "Predictor".
  if (digits == 0 || digits >= key.size() || key[digits] != '.') return true;
  *name = key.substr(digits + 1);
  const std::string number = key.substr(0, digits);
  // The length is tested first, so std::stoul sees at most four digits and cannot throw for a
  // number out of range. Zero is refused because it is the mark for no stage given.
  if (digits > 4 || std::stoul(number) == 0 || std::stoul(number) > chain.stages.size()) {
    *error = "option key '" + key + "' names filter " + number + " of a chain of " +
             std::to_string(chain.stages.size());
    return false;
  }
  *stage = std::stoul(number);
  return true;
}

// The names of the keys the chain's filters take in its direction, for a hint.
std::vector<const char*> KeysTaken(const FilterChain& chain) {
  std::vector<const char*> names;
  for (int32_t k = 0; k < kKeyCount; ++k) {
    const KeyId key = static_cast<KeyId>(k);
    // With the keys in the outer loop and the break below, a key that several filters take is
    // listed once.
    for (const Stage& s : chain.stages) {
      if (TakesIn(*s.filter, key, DirectionBit(chain.direction))) {
        names.push_back(KeyInfo(key).name);
        break;
      }
    }
  }
  return names;
}

std::string FilterNames(const FilterChain& chain) {
  std::string names;
  for (const Stage& s : chain.stages)
    names += (names.empty() ? "" : ",") + std::string(s.filter->name);
  return names;
}

// The stage (from 1) that takes `key`; 0 with why when none or several do.
size_t StageTaking(const FilterChain& chain, KeyId key, const std::string& name,
                   std::string* error) {
  // The chain must hold at least one stage, as a successful ParseFilterChain ensures; on an empty
  // one last - 1 would wrap around.
  const size_t last = chain.stages.size();
  if (key == kKeyFormat) {  // the picture is what the last filter writes
    // Takes ignores the direction; ApplyChainOption has already refused a key that does not fit
    // it.
    if (Takes(*chain.stages[last - 1].filter, key)) return last;
    *error = "option key 'format' does not apply to " +
             std::string(chain.stages[last - 1].filter->name) +
             (last > 1 ? ", the last filter of the chain" : "");
    return 0;
  }
  std::vector<size_t> taking;
  for (size_t i = 0; i < last; ++i)
    if (TakesIn(*chain.stages[i].filter, key, DirectionBit(chain.direction)))
      taking.push_back(i + 1);
  if (taking.size() == 1) return taking[0];
  if (taking.empty()) {
    *error = "option key '" + name + "' does not apply to " + FilterNames(chain);
    return 0;
  }
  *error = "option key '" + name + "' is taken by filters";
  // For stages 1 and 3 this adds " 1 (name) and 3 (name)"; for three stages a comma parts the
  // first two.
  for (size_t i = 0; i < taking.size(); ++i)
    *error += std::string(i == 0                   ? " "
                          : i + 1 == taking.size() ? " and "
                                                   : ", ") +
              std::to_string(taking[i]) + " (" + chain.stages[taking[i] - 1].filter->name + ")";
  *error += " of the chain; give --" + std::to_string(taking[0]) + "." + name + "=... to pick one";
  return 0;
}

}  // namespace

std::string FilterChain::Label(size_t index) const {
  const std::string name = stages[index].filter->name;
  if (stages.size() == 1) return name;
  return name + " (filter " + std::to_string(index + 1) + " of " + std::to_string(stages.size()) +
         ")";
}

bool ParseFilterChain(const std::string& text, Command direction, FilterChain* chain,
                      std::string* error) {
  chain->direction = direction;
  chain->stages.clear();
  std::string list = text;
  if (list.size() >= 2 && list.front() == '[' && list.back() == ']')
    list = list.substr(1, list.size() - 2);
  // Separators are skipped one at a time, so doubled or trailing ones make no empty names:
  // "A85,,Fl," gives two stages.
  for (size_t at = 0; at < list.size();) {
    if (IsSeparator(list[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < list.size() && !IsSeparator(list[end])) ++end;
    const std::string name = list.substr(at, end - at);
    at = end;
    const FilterRow* filter = FindFilter(name.c_str());
    if (!filter) {
      *error = "unknown filter '" + name + "'";
      if (const FilterRow* near = FindFilterIgnoringCase(name.c_str()))
        *error += std::string(" (did you mean ") + near->name + "?)";
      return false;
    }
    // Each stage starts from its filter's own defaults, which options then override.
    chain->stages.push_back({filter, FilterSettings(*filter)});
  }
  if (chain->stages.empty()) {
    *error = "no filter named in '" + text + "'";
    return false;
  }
  return true;
}

bool ApplyChainOption(const Option& option, FilterChain* chain, std::string* error) {
  size_t stage = 0;
  std::string name;
  if (!SplitStage(option.key, *chain, &stage, &name, error)) return false;
  const int32_t found = FindKey(name);
  if (found < 0) {
    *error = UnknownKey(name, KeysTaken(*chain));
    return false;
  }
  const KeyId key = static_cast<KeyId>(found);
  // Tested before a stage is looked for, so that the message blames the direction and not the
  // filters.
  if (!(KeyInfo(key).directions & DirectionBit(chain->direction))) {
    *error = "option key '" + name + "' does not apply to " + DirectionName(chain->direction);
    return false;
  }
  if (stage == 0) {
    stage = StageTaking(*chain, key, name, error);
    if (stage == 0) return false;
  } else if (!TakesIn(*chain->stages[stage - 1].filter, key, DirectionBit(chain->direction))) {
    *error = "option key '" + name + "' does not apply to " + chain->Label(stage - 1);
    return false;
  } else if (key == kKeyFormat && stage != chain->stages.size()) {
    *error = "option key 'format' applies to the last filter of the chain only";
    return false;
  }
  Settings& settings = chain->stages[stage - 1].settings;
  // A boolean key alone is true (--file).
  const bool bareBool = !option.hasValue && KeyInfo(key).rule == ValueRule::kBool;
  if (!option.hasValue && !bareBool) {
    *error = NeedsValue(option.key, AllowedValues(key));
    return false;
  }
  // Repetition is judged per stage, so --1.Columns and --2.Columns can both be given.
  if (settings.Given(key)) {
    *error = GivenTwice(option.key);
    return false;
  }
  if (!ParseValue(key, bareBool ? "true" : option.value.c_str(), &settings)) {
    *error = OutsideAllowed(option.key, option.value, AllowedValues(key));
    return false;
  }
  return true;
}

}  // namespace pdfcodecs_tool
