#include "pbm_input.h"

namespace pdfcodecs_tool {
namespace {

constexpr uint32_t kMaxPbmSide = 1u << 24;

bool IsSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments (from '#' to the end of the line) before a number.
size_t SkipSeparators(const uint8_t* data, size_t size, size_t at) {
  while (at < size) {
    if (IsSpace(data[at])) {
      ++at;
    } else if (data[at] == '#') {
      while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

// A decimal number of the header; false when there is none or it is too large.
bool ReadNumber(const uint8_t* data, size_t size, size_t* at, uint32_t* value) {
  *at = SkipSeparators(data, size, *at);
  uint64_t v = 0;
  const size_t first = *at;
  while (*at < size && data[*at] >= '0' && data[*at] <= '9') {
    v = v * 10 + static_cast<uint64_t>(data[*at] - '0');
    if (v > kMaxPbmSide) return false;
    ++*at;
  }
  *value = static_cast<uint32_t>(v);
  return *at > first;
}

}  // namespace

bool LooksLikePbm(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 'P' && data[1] == '4' && (IsSpace(data[2]) || data[2] == '#');
}

bool ReadPbmHeader(const uint8_t* data, size_t size, PbmHeader* header, std::string* why) {
  if (size > kMaxPbmHeader) size = kMaxPbmHeader;
  size_t at = 2;
  if (!ReadNumber(data, size, &at, &header->width) ||
      !ReadNumber(data, size, &at, &header->height)) {
    *why = "the PBM header holds no width and height (each 1.." + std::to_string(kMaxPbmSide) +
           ", within its first " + std::to_string(kMaxPbmHeader) + " bytes)";
    return false;
  }
  // One white-space byte ends the header; the rows follow.
  if (at >= size || !IsSpace(data[at])) {
    *why = "the PBM header does not end with white space after the height";
    return false;
  }
  if (header->width == 0 || header->height == 0) {
    *why = "the PBM image has no pixels (" + std::to_string(header->width) + " x " +
           std::to_string(header->height) + ")";
    return false;
  }
  header->dataOffset = at + 1;
  return true;
}

}  // namespace pdfcodecs_tool
