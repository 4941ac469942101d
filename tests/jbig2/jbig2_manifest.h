// The public JBIG2 test files: the rows of their MANIFEST.tsv, and their PBM reference
// pages.
#ifndef PDFC_TESTS_JBIG2_JBIG2_MANIFEST_H
#define PDFC_TESTS_JBIG2_JBIG2_MANIFEST_H

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/streams.h"

namespace pdfcodecs_test {

struct ManifestRow {
  std::string file, form, globals, reference, jbig2dec, segments;  // globals "-": none
  uint32_t page = 0, width = 0, height = 0;
};

inline std::vector<ManifestRow> ReadManifest() {
  std::vector<ManifestRow> rows;
  std::ifstream f(TestDataPath("jbig2/MANIFEST.tsv"));
  std::string line;
  std::getline(f, line);  // column names
  while (std::getline(f, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 10) continue;
    ManifestRow row;
    row.file = cells[0];
    row.form = cells[1];
    row.page = static_cast<uint32_t>(std::stoul(cells[2]));
    row.width = static_cast<uint32_t>(std::stoul(cells[3]));
    row.height = static_cast<uint32_t>(std::stoul(cells[4]));
    row.globals = cells[5];
    row.reference = cells[6];
    row.jbig2dec = cells[7];
    row.segments = cells[9];
    rows.push_back(row);
  }
  return rows;
}

// A P4 file's rows, packed, 1 = black.
inline bool ReadPbm(const Bytes& pbm, uint32_t* width, uint32_t* height, Bytes* rows) {
  size_t at = 0;
  auto token = [&]() {
    std::string t;
    while (at < pbm.size()) {
      const char c = static_cast<char>(pbm[at]);
      if (c == '#') {
        while (at < pbm.size() && pbm[at] != '\n') ++at;
      } else if (isspace(static_cast<unsigned char>(c))) {
        ++at;
        if (!t.empty()) return t;
      } else {
        t += c;
        ++at;
      }
    }
    return t;
  };
  if (token() != "P4") return false;
  *width = static_cast<uint32_t>(std::stoul(token()));
  *height = static_cast<uint32_t>(std::stoul(token()));
  rows->assign(pbm.begin() + at, pbm.end());
  return rows->size() == size_t{(*width + 7) / 8} * *height;
}

// Only kinds this decoder has: page information, generic, refinement, halftone and text
// regions (also intermediate ones), pattern and symbol dictionaries, tables and plain
// segments.
inline bool OnlyKindsDecoded(const std::string& segments) {
  static const std::regex kToken(
      R"((g:)*(PI(\([^)]*\))*|i?(GR|RR|TR)\([^)]*\)|(PD|SD)\([^)]*\)|HR\([^)]*\)|TAB|EOP|EOF|EOS|EXT))");
  std::stringstream ss(segments);
  for (std::string token; ss >> token;)
    if (!std::regex_match(token, kToken)) return false;
  return true;
}

// Packed rows of `width` pixels with the bits past the width cleared: no decoder promises
// what they hold.
inline Bytes PixelsOnly(Bytes rows, uint32_t width) {
  const size_t rowBytes = (size_t{width} + 7) / 8;
  if (width % 8 == 0 || rowBytes == 0) return rows;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - width % 8));
  for (size_t i = rowBytes - 1; i < rows.size(); i += rowBytes) rows[i] &= mask;
  return rows;
}

}  // namespace pdfcodecs_test

#endif
