// FILTER as a PDF /Filter array holds it ("A85,Fl", or "[/ASCII85Decode /FlateDecode]"):
// decoding runs the filters in that order, encoding in the reverse one. Each --Key=value
// goes to the filter of the chain that takes its key; --N.Key=value to filter N (from 1)
// where several take it.
#ifndef PDFC_TOOLS_FILTER_CHAIN_H
#define PDFC_TOOLS_FILTER_CHAIN_H

#include <string>
#include <vector>

#include "cli_options.h"
#include "command_line.h"
#include "filter_table.h"

namespace pdfcodecs_tool {

struct Stage {
  const FilterRow* filter = nullptr;
  Settings settings;
};

struct FilterChain {
  Command direction = Command::kDecode;
  std::vector<Stage> stages;  // in the order written, which is the order of decoding

  // "FlateDecode" for one filter, "FlateDecode (filter 2 of 2)" in a longer chain.
  std::string Label(size_t index) const;
};

// Reads FILTER: names or abbreviations, with or without their slash, separated by commas
// or spaces, optionally inside [ ]. False with the message of a usage error.
bool ParseFilterChain(const std::string& text, Command direction, FilterChain* chain,
                      std::string* error);
// Gives one option to its filter; false with the message of a usage error (an unknown key,
// a key no filter or several filters of the chain take, a value outside what it allows).
// --format goes to the last filter of a decoding chain, the one that writes the picture.
bool ApplyChainOption(const Option& option, FilterChain* chain, std::string* error);

}  // namespace pdfcodecs_tool

#endif
