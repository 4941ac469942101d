// Input of the digest command, read front to back, and hex option values.
#ifndef PDFC_TOOLS_CRYPTO_FILES_H
#define PDFC_TOOLS_CRYPTO_FILES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

using ByteSink = std::function<void(const unsigned char* data, size_t len)>;

// Reads `path` ("-": standard input) front to back in chunks into `sink`. 0, or a result
// code with `what` saying what failed.
int32_t ReadInputChunks(const std::string& path, const ByteSink& sink, std::string* what);

// Hex digits of either case, an even number of them, white space allowed, optionally
// inside < > as PDF writes them; false for anything else.
bool ParseHexBytes(std::string text, std::vector<unsigned char>* out);
std::string HexOf(const unsigned char* data, size_t len);

}  // namespace pdfcodecs_tool

#endif
