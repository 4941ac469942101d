// The option keys of the filters with their value rules, and the settings of one filter.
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
  kKeyColorTransform,
  kKeyLevel,
  kKeyFormat,
  kKeyMode,
  kKeyFile,
  kKeyDecoder,
  kKeyQuality,
  kKeyWidth,
  kKeyHeight,
  kKeyComponents,
  kKeyJp2,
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
// Values of --mode (JBIG2 encoding): the page modes of the JBIG2 encoder.
enum Jbig2Mode : int32_t { kModeGeneric = 0, kModeBox = 1, kModeSymbol = 2 };
// Values of --decoder (DCTDecode): the library's own JPEG decoder; none (the libjpeg-based
// one) by default.
enum JpegDecoder : int32_t { kDecoderNone = -1, kDecoderJfif = 0 };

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

// The direction a filter runs in.
enum class Command { kDecode, kEncode };

// The key named `name` exactly, or -1.
int32_t FindKey(const std::string& name);
// Checks `text` against the key's rule and sets it; false when the value is outside it.
bool ParseValue(KeyId key, const char* text, Settings* settings);

}  // namespace pdfcodecs_tool

#endif
