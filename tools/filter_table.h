// The filters the tool exposes: one row each. A filter the library gains is a new row.
#ifndef PDFC_TOOLS_FILTER_TABLE_H
#define PDFC_TOOLS_FILTER_TABLE_H

#include <cstddef>
#include <cstdint>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// Runs one direction of a filter over `length` bytes of `in` from `start`; a result code.
using FilterEntry = int32_t (*)(pdfcodecs::DSIO* out, pdfcodecs::DSIO* in, int32_t length,
                                int64_t start, const Settings& settings);

struct FilterRow {
  const char* name;          // the PDF filter name
  const char* abbreviation;  // the inline-image abbreviation, or null
  KeySet keys;               // the option keys the filter takes
  FilterEntry decode;        // null: not supported yet
  FilterEntry encode;        // null: not supported yet
  bool demo;                 // runs in `demo`
  const char* summary;
};

const FilterRow* FilterRows();
size_t FilterCount();
// By name or abbreviation (exact); null when unknown.
const FilterRow* FindFilter(const char* name);
// A row whose name or abbreviation matches `name` ignoring case, for a hint; or null.
const FilterRow* FindFilterIgnoringCase(const char* name);

inline bool Takes(const FilterRow& filter, KeyId key) {
  return (filter.keys & KeyBit(key)) != 0;
}

}  // namespace pdfcodecs_tool

#endif
