// Bytes as hexadecimal text, both ways: option values in, digests and keys out.
#ifndef PDFC_TOOLS_HEX_TEXT_H
#define PDFC_TOOLS_HEX_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

// Hex digits of either case, an even number of them, white space allowed, optionally
// inside < > as PDF writes them; false for anything else.
bool ParseHexBytes(std::string text, std::vector<unsigned char>* out);
// Lowercase hex digits, two a byte.
std::string HexOf(const unsigned char* data, size_t len);

}  // namespace pdfcodecs_tool

#endif
