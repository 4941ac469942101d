// The filters the tool exposes: one row each. A filter the library gains is a new row.
#ifndef PDFC_TOOLS_FILTER_TABLE_H
#define PDFC_TOOLS_FILTER_TABLE_H

#include <cstddef>
#include <cstdint>

#include <string>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"
#include "predictor_rows.h"

namespace pdfcodecs_tool {

// Runs one direction of a filter over `length` bytes of `in` from `start`; a result code.
using FilterEntry = int32_t (*)(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                                int64_t start, const Settings& settings);

// A key whose default differs for one filter (PDF gives CCITTFaxDecode 1728 Columns).
struct KeyDefault {
  KeyId key;
  int32_t value;
};

// Decoded data that is a picture by itself (no predictor needed for --format).
struct PictureShape {
  RowGeometry geometry;
  bool blackIs1 = false;  // 1 bits are black: inverted into PDF's 0 = black for pictures
};

// Checks the input of a job before any output is opened: 0, or a result code with why.
using InputCheck = int32_t (*)(Command direction, const Settings& settings, pdfcodecs::DSIO* in,
                               int64_t length, int64_t start, std::string* why);

// A decode entry that also says what it repaired, for the warning it then returns.
using NotingEntry = int32_t (*)(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                                int64_t start, const Settings& settings, std::string* note);

// A decode entry for data whose picture shape is known only once it is decoded (JBIG2
// pages carry their size): it also says the shape of what it wrote, and what it found wrong.
using ShapingEntry = int32_t (*)(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                                 int64_t start, const Settings& settings, PictureShape* shape,
                                 std::string* note);

// Whether the filter runs in `direction` with these settings; false with why.
using SupportCheck = bool (*)(Command direction, const Settings& settings, std::string* why);

// What a filter adds to its row; every member may be empty.
struct FilterExtras {
  const KeyDefault* defaults;
  size_t defaultCount;
  PictureShape (*picture)(const Settings& settings);  // null: pictures need a predictor
  InputCheck checkInput;
  NotingEntry decodeNoting = nullptr;    // used in place of the row's decode when set
  ShapingEntry decodeShaping = nullptr;  // pictures from this decode, in place of `picture`
  SupportCheck supports = nullptr;       // null: the row's entries tell
};

struct FilterRow {
  const char* name;          // the PDF filter name
  const char* abbreviation;  // the inline-image abbreviation, or null
  KeySet keys;               // the option keys the filter takes
  FilterEntry decode;        // null: not supported yet
  FilterEntry encode;        // null: not supported yet
  bool demo;                 // runs in `demo`
  const char* summary;
  const FilterExtras* extras = nullptr;
  KeySet encodeOnlyKeys = 0;  // of `keys`, those that do not apply to decoding
};

const FilterRow* FilterRows();
size_t FilterCount();
// By name or abbreviation (exact), with or without the slash of a PDF name; null when
// unknown.
const FilterRow* FindFilter(const char* name);
// A row whose name or abbreviation matches `name` ignoring case, for a hint; or null.
const FilterRow* FindFilterIgnoringCase(const char* name);

inline bool Takes(const FilterRow& filter, KeyId key) {
  return (filter.keys & KeyBit(key)) != 0;
}
// Whether the filter takes `key` in `direction` (kDecode, kEncode bits).
inline bool TakesIn(const FilterRow& filter, KeyId key, uint8_t direction) {
  if (!Takes(filter, key) || !(KeyInfo(key).directions & direction)) return false;
  return (direction & kEncode) || !(filter.encodeOnlyKeys & KeyBit(key));
}

// Settings holding the filter's own defaults, none of them given.
Settings FilterSettings(const FilterRow& filter);
// Whether the filter's decoded data is a picture by itself.
inline bool DecodesToPicture(const FilterRow& filter) {
  return filter.extras && (filter.extras->picture || filter.extras->decodeShaping);
}

}  // namespace pdfcodecs_tool

#endif
