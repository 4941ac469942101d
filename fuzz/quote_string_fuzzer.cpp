// QuoteString on random bytes with random flags and lengths, its output read back to the
// input; then the same bytes as a format for the formatted writers over a fixed argument
// list of every kind a conversion can ask for.
//
// Input: byte 0 holds the flags (bit 0 parentheses, bit 1 octal escapes) and, in bits 2-3,
// the length given (all, half, none, negative); the rest is the text and the format.
//
// The format runs through the same formatter as Writef with an argument list that hands
// out a value of the kind each conversion asks for: a fuzzed format cannot be made safe
// over a va_list, whose reads past the arguments or of the wrong type are undefined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"
#include "pdfcodecs/textbuf.h"
#include "textbuf/format_arguments.h"
#include "textbuf/formatter.h"
#include "textbuf/text_sink.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kMaxInput = 4096;
constexpr int64_t kOutputCap = 1 << 20;  // a wider field fails, as a full stream would

// Counts what is written and fails every write beyond the cap.
class CappedStream : public DSIO {
 public:
  int64_t GetPosition() override { return written_; }
  int64_t GetSize() override { return written_; }
  int64_t Seek(int32_t, int64_t offset) override { return offset; }
  int64_t Read(void*, int32_t) override { return StreamFailure(kErrEndOfData); }
  int64_t Write(const void*, int32_t len) override {
    if (len < 0 || written_ + len > kOutputCap) return StreamFailure(kErrNoMemory);
    written_ += len;
    return len;
  }
  int64_t written() const { return written_; }

 private:
  int64_t written_ = 0;
};

// Reads a literal string back: the bytes QuoteString was given.
bool Unquote(const std::string& quoted, bool parens, std::string* text) {
  size_t i = 0, end = quoted.size();
  if (parens) {
    if (end < 2 || quoted[0] != '(' || quoted[end - 1] != ')') return false;
    i = 1;
    --end;
  }
  for (; i < end; ++i) {
    const char c = quoted[i];
    if (c != '\\') {
      if (c == '(' || c == ')') return false;  // must have been escaped
      *text += c;
      continue;
    }
    if (++i >= end) return false;
    const char e = quoted[i];
    if (e == 'n' || e == 'f' || e == 'r') {
      *text += e == 'n' ? '\n' : e == 'f' ? '\f' : '\r';
    } else if (e == '(' || e == ')' || e == '\\') {
      *text += e;
    } else if (e >= '0' && e <= '3' && i + 2 < end) {
      *text +=
          static_cast<char>((e - '0') << 6 | (quoted[i + 1] - '0') << 3 | (quoted[i + 2] - '0'));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

void CheckQuoteString(const uint8_t flags, const char* text, size_t size) {
  const bool parens = flags & 1, octal = flags & 2;
  int32_t len = static_cast<int32_t>(size);
  switch ((flags >> 2) & 3) {
    case 1:
      len /= 2;
      break;
    case 2:
      len = 0;
      break;
    case 3:
      len = -1 - len;
      break;
  }
  DMemBuffer buffer(0);
  if (buffer.QuoteString(text, len, parens, octal) != kOk) abort();
  const unsigned char* p = buffer.GetBuffer();
  const std::string quoted(p ? reinterpret_cast<const char*>(p) : "", buffer.GetTotalSize());
  std::string back;
  if (!Unquote(quoted, parens, &back)) abort();
  if (back != std::string(text, len > 0 ? static_cast<size_t>(len) : 0)) abort();
  if (octal)
    for (unsigned char c : quoted)
      if (c < 0x20 || c > 0x7F) abort();
}

// A value of every kind, taken in turn; some of the pointers are null.
class FixedArguments final : public FormatArguments {
 public:
  int32_t NextInt() override {
    static const int32_t kInts[] = {7, -1, 0, 255, -300, 70000, INT32_MIN, INT32_MAX, 'A', 0x20AC};
    return kInts[ints_++ % (sizeof kInts / sizeof kInts[0])];
  }
  int64_t NextInt64() override {
    static const int64_t kInts[] = {INT64_C(1) << 40, -1, INT64_MIN, INT64_MAX, 0};
    return kInts[longs_++ % (sizeof kInts / sizeof kInts[0])];
  }
  double NextDouble() override {
    static const double kReals[] = {1.5,
                                    -0.000123456,
                                    40000,
                                    -32768,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    -std::numeric_limits<double>::infinity(),
                                    1e-300,
                                    0.0};
    return kReals[reals_++ % (sizeof kReals / sizeof kReals[0])];
  }
  void* NextPointer(PointerUse use) override {
    static const char kNarrow[] = "narrow (text) \\ with\nbreaks";
    static const DWideChar kWide[] = u"wide \u20ac\u4e2d text";
    static const CountedString kRecords[] = {
        {5, 8, "counted"}, {8, 8, u"wide rec"}, {3, 3, nullptr}, {0, 0, ""}};
    const bool null = pointers_++ % 5 == 4;
    switch (use) {
      case PointerUse::kNarrowText:
        return null ? nullptr : const_cast<char*>(kNarrow);
      case PointerUse::kWideText:
        return null ? nullptr : const_cast<DWideChar*>(kWide);
      case PointerUse::kCountedString:
        return null ? nullptr
                    : const_cast<CountedString*>(
                          &kRecords[pointers_ % (sizeof kRecords / sizeof kRecords[0])]);
      case PointerUse::kIntTarget:
        return null ? nullptr : &count_;
      case PointerUse::kShortTarget:
        return null ? nullptr : &shortCount_;
      case PointerUse::kAddress:
        return reinterpret_cast<void*>(static_cast<uintptr_t>(pointers_) * 0x1001);
    }
    return nullptr;
  }

 private:
  uint32_t ints_ = 0, longs_ = 0, reals_ = 0, pointers_ = 0;
  int32_t count_ = 0;
  int16_t shortCount_ = 0;
};

void CheckFormat(const char* format) {
  CappedStream stream;
  TextSink sink(&stream);
  FixedArguments args;
  const int32_t r = FormatText(sink, format, args);
  if (r >= 0 && r != stream.written()) abort();
  if (r < 0 && r != kErrNoMemory) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const int64_t live = MKLiveAllocations();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckQuoteString(data[0], text.data(), text.size());
  CheckFormat(text.c_str());  // up to the first zero byte
  if (MKLiveAllocations() != live) abort();
  return 0;
}
