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

bool StartsAs(const uint8_t* data, size_t size, char kind) {
  return size >= 3 && data[0] == 'P' && data[1] == kind && (IsSpace(data[2]) || data[2] == '#');
}

// Width and height after the magic, and the numbers `more` (maxval) after them; the offset
// of the first sample byte, or 0 with why.
size_t ReadSizes(const uint8_t* data, size_t size, const char* kind, uint32_t* width,
                 uint32_t* height, uint32_t* more, std::string* why) {
  if (size > kMaxPbmHeader) size = kMaxPbmHeader;
  size_t at = 2;
  if (!ReadNumber(data, size, &at, width) || !ReadNumber(data, size, &at, height) ||
      (more && !ReadNumber(data, size, &at, more))) {
    *why = std::string("the ") + kind + " header holds no width and height" +
           (more ? " and maxval" : "") + " (each up to " + std::to_string(kMaxPbmSide) +
           ", within its first " + std::to_string(kMaxPbmHeader) + " bytes)";
    return 0;
  }
  // One white-space byte ends the header; the rows follow.
  if (at >= size || !IsSpace(data[at])) {
    *why = std::string("the ") + kind + " header does not end with white space after the " +
           (more ? "maxval" : "height");
    return 0;
  }
  if (*width == 0 || *height == 0) {
    *why = std::string("the ") + kind + " image has no pixels (" + std::to_string(*width) + " x " +
           std::to_string(*height) + ")";
    return 0;
  }
  return at + 1;
}

}  // namespace

bool LooksLikePbm(const uint8_t* data, size_t size) {
  return StartsAs(data, size, '4');
}

bool ReadPbmHeader(const uint8_t* data, size_t size, PbmHeader* header, std::string* why) {
  header->dataOffset = ReadSizes(data, size, "PBM", &header->width, &header->height, nullptr, why);
  return header->dataOffset != 0;
}

bool LooksLikePixmap(const uint8_t* data, size_t size) {
  return StartsAs(data, size, '5') || StartsAs(data, size, '6');
}

bool ReadPixmapHeader(const uint8_t* data, size_t size, PixmapHeader* header, std::string* why) {
  const bool grey = data[1] == '5';
  const char* kind = grey ? "PGM" : "PPM";
  uint32_t maxval = 0;
  header->components = grey ? 1 : 3;
  header->dataOffset = ReadSizes(data, size, kind, &header->width, &header->height, &maxval, why);
  if (header->dataOffset == 0) return false;
  if (maxval == 255) return true;
  *why = std::string("the ") + kind + " file has maxval " + std::to_string(maxval) +
         "; the encoders take 8-bit samples (maxval 255)";
  return false;
}

}  // namespace pdfcodecs_tool
