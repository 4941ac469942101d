/*
 * Holds the table that gives each option key its name, value rule, default and help text, and the
 * code that works from it. FindKey turns a name into an index, ParseValue checks a text against
 * that row and stores the result in a Settings, and AllowedValues words the same rule for
 * messages. Because checking and wording read the same row, a changed range or list shows up in
 * both. Values are kept as int32_t, words as their index in the list, and paths as text.
 */
#include "cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pdfcodecs_tool {
namespace {

constexpr int32_t kPredictorChoices[] = {1, 2, 10, 11, 12, 13, 14, 15};
constexpr int32_t kBitsChoices[] = {1, 2, 4, 8, 16};
// The position in the list becomes the stored value, so the order must match enum Format: "pnm" is
// at 1, which is kFormatPnm.
constexpr const char* kFormatWords[] = {"raw", "pnm", "png"};
// Tied in the same way to enum Jbig2Mode: "symbol" is at 2, kModeSymbol.
constexpr const char* kModeWords[] = {"generic", "box", "symbol"};
// Only "jfif" can be typed, and it is stored as 0. The default kDecoderNone is -1, which no word
// yields.
constexpr const char* kDecoderWords[] = {"jfif"};
// With 32 colors of 16 bits, the widest row has 2^20 x 2^9 = 2^29 bits, or 64 MiB, so its size
// still fits 32 bits.
constexpr int32_t kMaxColumns = 1 << 20;
constexpr int32_t kMaxColors = 32;
constexpr int32_t kComponentChoices[] = {1, 3, 4};
// Beyond any side a JPEG or JPEG 2000 encoder here takes; the filter checks its own limit.
constexpr int32_t kMaxImageSide = 1 << 24;

// Takes the length from the array's type, so listCount follows when a list is edited; a plain
// pointer would not compile.
template <class T, size_t N>
constexpr size_t Count(const T (&)[N]) {
  return N;
}

// One row per KeyId, in its order.
constexpr KeyRow kKeys[kKeyCount] = {
    {"Predictor", ValueRule::kChoice, 0, 0, kPredictorChoices, nullptr, Count(kPredictorChoices), 1,
     kEither, "1 none, 2 TIFF differencing, 10..15 PNG rows"},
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
    {"ColorTransform", ValueRule::kRange, 0, 1, nullptr, nullptr, 0, -1, kDecode,
     "JPEG: 1 YCbCr/YCCK converted, 0 not; absent: the Adobe marker decides"},
    {"level", ValueRule::kRange, -1, 9, nullptr, nullptr, 0, -1, kEncode,
     "compression level, -1 zlib's default"},
    {"format", ValueRule::kWord, 0, 0, nullptr, kFormatWords, Count(kFormatWords), kFormatRaw,
     kDecode, "raw: the filter's bytes; pnm, png: a picture"},
    {"mode", ValueRule::kWord, 0, 0, nullptr, kModeWords, Count(kModeWords), kModeGeneric, kEncode,
     "JBIG2 page: generic region, box of the black pixels, or symbols"},
    {"file", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 0, kEncode,
     "a standalone JBIG2 file instead of an embedded stream"},
    {"decoder", ValueRule::kWord, 0, 0, nullptr, kDecoderWords, Count(kDecoderWords), kDecoderNone,
     kDecode, "JPEG: jfif, the library's own decoder"},
    {"quality", ValueRule::kRange, 1, 100, nullptr, nullptr, 0, 75, kEncode,
     "JPEG: libjpeg's quality; JPEG 2000: percent of the raw size"},
    {"width", ValueRule::kRange, 1, kMaxImageSide, nullptr, nullptr, 0, 0, kEncode,
     "pixels per row of raw input (a PNM header gives its own)"},
    {"height", ValueRule::kRange, 1, kMaxImageSide, nullptr, nullptr, 0, 0, kEncode,
     "rows of raw input"},
    {"components", ValueRule::kChoice, 0, 0, kComponentChoices, nullptr, Count(kComponentChoices),
     0, kEncode, "samples per pixel of raw input: grey, RGB, CMYK"},
    {"jp2", ValueRule::kBool, 0, 1, nullptr, nullptr, 0, 0, kEncode,
     "JPEG 2000: a JP2 file instead of a bare code stream"},
};

// Accepts an optional minus and decimal digits, nothing else: "", "-", "+5" and " 5" fail on the
// first character. On failure *value is left alone.
bool ParseInt(const char* text, int64_t* value) {
  const char first = text[0] == '-' ? text[1] : text[0];
  if (first < '0' || first > '9') return false;  // strtoll would skip spaces and a '+'
  errno = 0;
  char* end = nullptr;
  const int64_t v = std::strtoll(text, &end, 10);
  // errno catches numbers beyond 64 bits, and *end catches a tail such as the x in "12x".
  if (errno || *end) return false;
  *value = v;
  return true;
}

}  // namespace

// Indexes without a check, so the key must be a real one: neither kKeyCount nor the -1 of FindKey
// may get here.
const KeyRow& KeyInfo(KeyId key) {
  return kKeys[key];
}

std::string AllowedValues(KeyId key) {
  const KeyRow& row = kKeys[key];
  std::string text;
  switch (row.rule) {
    case ValueRule::kRange:
      // The int32_t limits stand for an open end: K reads "an integer", Rows "0 or more", while
      // level reads "-1..9".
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
        // For 1, 2, 10 to 15 the run 1, 2 is too short, so each is written alone; from index 2 the
        // run reaches index 7 and gives "10..15". The result is "1, 2, 10..15".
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

// Defaults skip ParseValue and may lie outside the key's rule: width starts at 0 though its range
// begins at 1, and ColorTransform at -1. Such a value can only mean that the key was not given.
Settings::Settings() : given_() {
  for (int32_t k = 0; k < kKeyCount; ++k) value_[k] = kKeys[k].defaultValue;
}

void Settings::Set(KeyId key, int32_t value) {
  value_[key] = value;
  given_[key] = true;
}

// Leaves the key's number at its default; a path is read back through Text().
void Settings::SetText(KeyId key, const std::string& text) {
  text_[key] = text;
  given_[key] = true;
}

// Compares case too, so "columns" does not find Columns. The result must be tested for -1 before
// it is used as a KeyId.
int32_t FindKey(const std::string& name) {
  for (int32_t k = 0; k < kKeyCount; ++k)
    if (name == kKeys[k].name) return k;
  return -1;
}

// A refused text changes nothing in the settings, and a key set twice keeps the later value.
bool ParseValue(KeyId key, const char* text, Settings* settings) {
  const KeyRow& row = kKeys[key];
  int64_t v = 0;
  switch (row.rule) {
    case ValueRule::kRange:
      // The range is tested on the 64-bit number before narrowing; 4294967297 cut to 32 bits first
      // would pass as 1.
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
      // Only an empty name is refused here; the file itself is not looked at.
      if (!*text) return false;
      settings->SetText(key, text);
      return true;
  }
  return false;
}

}  // namespace pdfcodecs_tool
