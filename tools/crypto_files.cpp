/*
 * Moves raw bytes and hex text in and out of the tool: input reaches a sink one chunk at a time,
 * so memory use here does not grow with its length, and hex is converted digit by digit in both
 * directions.
 */
#include "crypto_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

constexpr size_t kChunk = 65536;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Reason() {
  return std::string(" (") + std::strerror(errno) + ")";
}

}  // namespace

int32_t ReadInputChunks(const std::string& path, const ByteSink& sink, std::string* what) {
  const bool isStdin = path == "-";
  *what = isStdin ? "cannot read standard input" : "cannot read INPUT '" + path + "'";
  const int fd = isStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *what += Reason();
    return pdfcodecs::kErrArgument;
  }
  std::vector<unsigned char> chunk(kChunk);
  int32_t result = pdfcodecs::kOk;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // A read interrupted by a signal has delivered nothing, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *what += Reason();
      result = pdfcodecs::kErrStreamIO;
      break;
    }
    if (n == 0) break;
    // The buffer is reused, so the sink must be done with the bytes when it returns; `n` may be
    // less than a full chunk.
    sink(chunk.data(), static_cast<size_t>(n));
  }
  if (!isStdin) ::close(fd);
  return result;
}

bool ParseHexBytes(std::string text, std::vector<unsigned char>* out) {
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
    text = text.substr(1, text.size() - 2);
  out->clear();
  // Holds the first digit of a pair, or -1 between pairs: "4 8" stores 4, then pushes 4 << 4 | 8 =
  // 0x48.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int d = HexValue(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      out->push_back(static_cast<unsigned char>(high << 4 | d));
      high = -1;
    }
  }
  // A leftover digit means an odd count; empty text passes with no bytes.
  return high < 0;
}

std::string HexOf(const unsigned char* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * len);
  for (size_t n = 0; n < len; ++n) {
    s += kDigits[data[n] >> 4];
    s += kDigits[data[n] & 15];
  }
  return s;
}

}  // namespace pdfcodecs_tool
