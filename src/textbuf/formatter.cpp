/*
 * Expands a printf-style format into a TextSink. FormatText walks the format as a state machine
 * that gathers flags, width, precision and size in a Directive, then Convert picks the writer for
 * the conversion letter. That writer takes its value from FormatArguments and, for text output,
 * usually goes through PutField or PutWideField for padding. Arguments are taken strictly in
 * format order, a star width or precision before the value, so a branch that takes the wrong kind
 * upsets those after it. The first failed write ends the walk, and its code replaces the byte
 * count.
 */
#include "textbuf/formatter.h"

#include <climits>
#include <cstring>

#include "base/text_chars.h"
#include "pdfcodecs/textbuf.h"
#include "textbuf/ansi_code_page.h"
#include "textbuf/pdf_number.h"

namespace pdfcodecs {
namespace {

// Larger integer precisions are cut to this, so that the digits fit the fixed buffer of
// PutInteger.
constexpr int32_t kMaxIntPrecision = 512;
// Differs from an explicit 0: %d of 0 writes "0", while %.0d of 0 writes no digit.
constexpr int32_t kNoPrecision = -1;
constexpr char kNoPrefix[] = "";
constexpr char kNullText[] = "(null)";
constexpr size_t kNullTextLen = sizeof kNullText - 1;
// Fields up to this size are assembled and written at once.
constexpr size_t kAssembly = 128;
constexpr size_t kPadPiece = TextSink::kMaxPiece;
constexpr size_t kWideChunk = 64;
// An integer's text: the digits of the precision, one more for the octal 0.
constexpr size_t kIntText = kMaxIntPrecision + 2;

// Conflicting flags can be set together and are settled where they are read: PadTo prefers kLeft
// to kZeroPad, SignPrefix prefers kPlus to kSpace.
enum Flag : uint32_t {
  kLeft = 1u << 0,       // -
  kPlus = 1u << 1,       // +
  kSpace = 1u << 2,      // space
  kAlternate = 1u << 3,  // #
  kZeroPad = 1u << 4,    // 0
  kShort = 1u << 5,      // h
  kLong = 1u << 6,       // l, ll
  kWideW = 1u << 7,      // w
  kInt64 = 1u << 8,      // I64
};

// The width is never negative, since StarWidth turns a minus into kLeft; PadTo relies on this when
// it casts to size_t.
struct Directive {
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t precision = kNoPrecision;
  bool has(uint32_t f) const { return (flags & f) != 0; }
};

// Where the parser is inside the format.
enum class State {
  kText,        // copying ordinary characters
  kFlags,       // after '%': - + space # 0
  kWidth,       // digits or '*'
  kPrecision,   // after '.': digits or '*'
  kSize,        // h l w I64 I32 I F L N
  kConversion,  // the conversion letter
};

// Clamps only the upper end; callers pass nothing below INT32_MIN.
int32_t Saturated(int64_t n) {
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The product is formed in 64 bits, so a long run of digits stays at INT32_MAX instead of
// overflowing.
int32_t AddDigit(int32_t value, char c) {
  return Saturated(static_cast<int64_t>(value) * 10 + (c - '0'));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Spaces before, zeros after the sign or prefix, spaces after, to fill the width.
struct Padding {
  size_t before = 0;
  size_t zeros = 0;
  size_t after = 0;
};

// `content` includes the sign or prefix. For %06d of -42 it is 3, so 3 zeros go between the minus
// and the digits: -00042. Zeros are never put on the right, where they would change a number's
// value.
Padding PadTo(const Directive& directive, size_t content) {
  Padding pad;
  const size_t width = static_cast<size_t>(directive.width);
  if (width <= content) return pad;
  const size_t fill = width - content;
  if (directive.has(kLeft))
    pad.after = fill;
  else if (directive.has(kZeroPad))
    pad.zeros = fill;
  else
    pad.before = fill;
  return pad;
}

// A field of narrow text: [spaces][prefix][zeros][body][spaces].
int32_t PutField(TextSink& sink, const Directive& directive, const char* prefix, size_t prefixLen,
                 const char* body, size_t bodyLen) {
  const Padding pad = PadTo(directive, prefixLen + bodyLen);
  const size_t total = pad.before + prefixLen + pad.zeros + bodyLen + pad.after;
  // Equal lengths mean neither prefix nor padding, so the body needs no assembling.
  if (total == bodyLen) return sink.Put(body, bodyLen);
  if (total <= kAssembly) {
    char area[kAssembly];
    char* p = area;
    std::memset(p, ' ', pad.before);
    p += pad.before;
    std::memcpy(p, prefix, prefixLen);
    p += prefixLen;
    std::memset(p, '0', pad.zeros);
    p += pad.zeros;
    std::memcpy(p, body, bodyLen);
    p += bodyLen;
    std::memset(p, ' ', pad.after);
    return sink.Put(area, total);
  }
  // A longer field goes out part by part; after a failure the remaining parts are skipped and `r`
  // keeps the first error.
  int32_t r = sink.PutRepeated(' ', pad.before, kPadPiece);
  if (!Failed(r)) r = sink.Put(prefix, prefixLen);
  if (!Failed(r)) r = sink.PutRepeated('0', pad.zeros, kPadPiece);
  if (!Failed(r)) r = sink.Put(body, bodyLen);
  if (!Failed(r)) r = sink.PutRepeated(' ', pad.after, kPadPiece);
  return r;
}

// A field of `count` wide characters, each converted to one byte.
int32_t PutWideField(TextSink& sink, const Directive& directive, const DWideChar* text,
                     size_t count) {
  // Each wide character becomes one byte, so `count` is also the length of the content.
  const Padding pad = PadTo(directive, count);
  int32_t r = sink.PutRepeated(' ', pad.before, kPadPiece);
  if (!Failed(r)) r = sink.PutRepeated('0', pad.zeros, kPadPiece);
  char chunk[kWideChunk];
  for (size_t done = 0; done < count && !Failed(r);) {
    // Converting in chunks keeps the stack use fixed however long the text is.
    const size_t n = count - done < kWideChunk ? count - done : kWideChunk;
    for (size_t i = 0; i < n; ++i) chunk[i] = ToAnsi(text[done + i]);
    r = sink.Put(chunk, n);
    done += n;
  }
  if (!Failed(r)) r = sink.PutRepeated(' ', pad.after, kPadPiece);
  return r;
}

// Wide text with %C %S, with l or w, and not with h alone.
bool IsWide(const Directive& directive, char conversion) {
  // Tested first, so l or w wins over h: %lhs is wide, while %hS is narrow.
  if (directive.has(kLong | kWideW)) return true;
  return (conversion == 'C' || conversion == 'S') && !directive.has(kShort);
}

// Returns the length of the prefix, 0 or 1; with 0, `prefix` is left unset.
size_t SignPrefix(const Directive& directive, bool negative, char* prefix) {
  if (negative) {
    prefix[0] = '-';
    return 1;
  }
  if (directive.has(kPlus)) {
    prefix[0] = '+';
    return 1;
  }
  if (directive.has(kSpace)) {
    prefix[0] = ' ';
    return 1;
  }
  return 0;
}

// Sign and magnitude are kept apart so that the most negative 64-bit value fits and the sign can
// go before zero padding.
struct IntValue {
  uint64_t magnitude;
  bool negative;
};

// Only I64 takes a 64-bit argument. With h the 32-bit argument is narrowed after reading: 65535
// prints as -1 with %hd and as 65535 with %hu.
IntValue ReadInteger(const Directive& directive, bool isSigned, FormatArguments& args) {
  if (directive.has(kInt64)) {
    const int64_t v = args.NextInt64();
    // Negation in unsigned arithmetic also holds for INT64_MIN, giving 2^63, where -v would
    // overflow.
    if (isSigned && v < 0) return {0 - static_cast<uint64_t>(v), true};
    return {static_cast<uint64_t>(v), false};
  }
  int32_t v = args.NextInt();
  if (directive.has(kShort))
    v = isSigned ? static_cast<int16_t>(v) : static_cast<int32_t>(static_cast<uint16_t>(v));
  if (isSigned && v < 0) return {0 - static_cast<uint64_t>(static_cast<int64_t>(v)), true};
  // The step through uint32_t stops sign extension: -1 with %u gives 4294967295, not 2^64 - 1.
  return {isSigned ? static_cast<uint64_t>(v) : static_cast<uint64_t>(static_cast<uint32_t>(v)),
          false};
}

constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Digits of `value`, at least `precision` of them, ending at `end`. The radix is a
// constant so the divisions become multiplications and shifts.
template <uint32_t kRadix>
char* PutDigitsIn(uint64_t value, const char* digitSet, int32_t precision, char* end) {
  // Digits are stored backwards from `end`, lowest first. Zero yields none by itself, so the
  // precision fill supplies its "0".
  char* p = end;
  uint32_t small;
  // 64-bit division is used only until the rest fits in 32 bits; the loop below finishes with the
  // cheaper kind.
  for (; value > UINT32_MAX; value /= kRadix) *--p = digitSet[value % kRadix];
  for (small = static_cast<uint32_t>(value); small > 0; small /= kRadix)
    *--p = digitSet[small % kRadix];
  while (end - p < precision) *--p = '0';
  return p;
}

char* PutDigits(uint64_t value, uint32_t radix, const char* digitSet, int32_t precision,
                char* end) {
  // Maps the run-time radix to a template instance; anything but 8 and 16 is written in decimal.
  switch (radix) {
    case 8:
      return PutDigitsIn<8>(value, digitSet, precision, end);
    case 16:
      return PutDigitsIn<16>(value, digitSet, precision, end);
    default:
      return PutDigitsIn<10>(value, digitSet, precision, end);
  }
}

uint32_t RadixOf(char conversion) {
  switch (conversion) {
    case 'o':
      return 8;
    case 'x':
    case 'X':
    case 'p':
      return 16;
    default:
      return 10;
  }
}

// The directive is taken by value because its precision and flags are adjusted here before
// padding.
int32_t PutInteger(TextSink& sink, Directive directive, char conversion, FormatArguments& args) {
  const bool isSigned = conversion == 'd' || conversion == 'i';
  IntValue value;
  if (conversion == 'p') {
    value = {
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(args.NextPointer(PointerUse::kAddress))),
        false};
    // Two digits for each byte give pointers a fixed length, 16 digits where they have 8 bytes,
    // and override a precision in the format.
    directive.precision = static_cast<int32_t>(2 * sizeof(void*));
  } else {
    value = ReadInteger(directive, isSigned, args);
  }
  // An explicit precision cancels the 0 flag: %08.3d of 5 gives five spaces and 005. Without one,
  // at least one digit is written.
  if (directive.precision == kNoPrecision)
    directive.precision = 1;
  else
    directive.flags &= ~kZeroPad;
  if (directive.precision > kMaxIntPrecision) directive.precision = kMaxIntPrecision;

  const uint32_t radix = RadixOf(conversion);
  const bool upper = conversion == 'X' || conversion == 'p';
  char text[kIntText];
  char* const end = text + kIntText;
  char* begin = PutDigits(value.magnitude, radix, upper ? kUpperHexDigits : kLowerHexDigits,
                          directive.precision, end);

  char prefix[2];
  size_t prefixLen = 0;
  if (isSigned) {
    prefixLen = SignPrefix(directive, value.negative, prefix);
  } else if (directive.has(kAlternate)) {
    // The octal prefix is a digit of the body and is added only if no 0 leads already: 8 gives
    // 010, 0 stays 0. With %#.0o of 0 there are no digits, so begin == end must be tested before
    // *begin is read.
    if (radix == 8 && (begin == end || *begin != '0')) *--begin = '0';
    // Zero gets no 0x, even with the # flag.
    if (radix == 16 && value.magnitude != 0) {
      prefix[0] = '0';
      prefix[1] = upper ? 'X' : 'x';
      prefixLen = 2;
    }
  }
  return PutField(sink, directive, prefix, prefixLen, begin, static_cast<size_t>(end - begin));
}

// The digits come from FormatPdfNumber alone. The conversion letter and the precision are not
// passed on; they only decide whether # adds a trailing point.
int32_t PutReal(TextSink& sink, const Directive& directive, char conversion,
                FormatArguments& args) {
  char text[kPdfNumberMaxText + 1];
  size_t len = FormatPdfNumber(args.NextDouble(), text);
  // The minus is split off so that zero padding goes after it and SignPrefix can supply the sign.
  const bool negative = text[0] == '-';
  const char* body = negative ? text + 1 : text;
  size_t bodyLen = negative ? len - 1 : len;
  if (directive.has(kAlternate) && directive.precision == 0 && conversion != 'g' &&
      conversion != 'G' && !std::memchr(body, '.', bodyLen)) {
    text[len++] = '.';
    ++bodyLen;
  }
  char prefix[1];
  const size_t prefixLen = SignPrefix(directive, negative, prefix);
  return PutField(sink, directive, prefix, prefixLen, body, bodyLen);
}

// The length is passed as 1, so a zero character is written like any other. The precision has no
// effect.
int32_t PutCharacter(TextSink& sink, const Directive& directive, char conversion,
                     FormatArguments& args) {
  const int32_t v = args.NextInt();
  const char c =
      IsWide(directive, conversion) ? ToAnsi(static_cast<DWideChar>(v)) : static_cast<char>(v);
  return PutField(sink, directive, kNoPrefix, 0, &c, 1);
}

// The precision is tested before text[n] is read, so an array without a terminator works if it
// holds at least that many characters.
size_t WideLength(const DWideChar* text, int32_t precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n] != 0) ++n;
  return n;
}

int32_t PutString(TextSink& sink, const Directive& directive, char conversion,
                  FormatArguments& args) {
  const bool wide = IsWide(directive, conversion);
  const void* p = args.NextPointer(wide ? PointerUse::kWideText : PointerUse::kNarrowText);
  const int32_t precision = directive.precision;
  if (p && wide) {
    const DWideChar* text = static_cast<const DWideChar*>(p);
    return PutWideField(sink, directive, text, WideLength(text, precision));
  }
  // A null pointer prints as narrow text even for a wide conversion, and the precision cuts it
  // too: %.3s gives "(nu".
  const char* text = p ? static_cast<const char*>(p) : kNullText;
  const size_t len =
      precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(precision));
  return PutField(sink, directive, kNoPrefix, 0, text, len);
}

// The record carries its own length, so no terminator is looked for and the precision is ignored.
// Only w selects wide text here, not l.
int32_t PutCounted(TextSink& sink, const Directive& directive, FormatArguments& args) {
  const CountedString* record =
      static_cast<const CountedString*>(args.NextPointer(PointerUse::kCountedString));
  if (!record || !record->buffer)
    return PutField(sink, directive, kNoPrefix, 0, kNullText, kNullTextLen);
  if (directive.has(kWideW))
    return PutWideField(sink, directive, static_cast<const DWideChar*>(record->buffer),
                        record->length / sizeof(DWideChar));
  return PutField(sink, directive, kNoPrefix, 0, static_cast<const char*>(record->buffer),
                  record->length);
}

// The pointer is taken from the arguments even when it is null, which keeps later conversions in
// step. With h the count keeps its low 16 bits: 70000 is stored as 4464.
void StoreCount(const Directive& directive, int64_t count, FormatArguments& args) {
  const int32_t n = Saturated(count);
  if (directive.has(kShort)) {
    int16_t* target = static_cast<int16_t*>(args.NextPointer(PointerUse::kShortTarget));
    if (target) *target = static_cast<int16_t>(n);
  } else {
    int32_t* target = static_cast<int32_t*>(args.NextPointer(PointerUse::kIntTarget));
    if (target) *target = n;
  }
}

// Writes one conversion. A letter that is none is written as an ordinary character.
int32_t Convert(TextSink& sink, const Directive& directive, char conversion, int64_t countSoFar,
                FormatArguments& args) {
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'p':
      return PutInteger(sink, directive, conversion, args);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return PutReal(sink, directive, conversion, args);
    case 'c':
    case 'C':
      return PutCharacter(sink, directive, conversion, args);
    case 's':
    case 'S':
      return PutString(sink, directive, conversion, args);
    case 'Z':
      return PutCounted(sink, directive, args);
    case 'n':
      StoreCount(directive, countSoFar, args);
      return kOk;
    // %% ends here as well and writes one percent sign, without taking an argument or applying the
    // width.
    default:
      return sink.PutChar(conversion);
  }
}

// strchr also finds the terminator, so without the first test a format ending in 'I' would count
// as an integer conversion.
bool IsIntegerConversion(char c) {
  return c != '\0' && std::strchr("diouxX", c) != nullptr;
}

// Width and precision from the arguments: a negative width left-justifies, a negative
// precision is none.
void StarWidth(Directive& directive, FormatArguments& args) {
  // Held in 64 bits so that INT32_MIN can be negated; the result is then cut to INT32_MAX.
  int64_t w = args.NextInt();
  if (w < 0) {
    directive.flags |= kLeft;
    w = -w;
  }
  directive.width = Saturated(w);
}

void StarPrecision(Directive& directive, FormatArguments& args) {
  const int32_t p = args.NextInt();
  directive.precision = p < 0 ? kNoPrecision : p;
}

}  // namespace

// Returns the bytes written by this call, at most INT32_MAX, or the error code. The sink may
// already have counted earlier output, hence `start`.
int32_t FormatText(TextSink& sink, const char* fmt, FormatArguments& args) {
  if (!fmt) return kErrArgument;
  const int64_t start = sink.written();
  State state = State::kText;
  Directive directive;
  const char* p = fmt;
  int32_t r = kOk;
  // A format that ends inside a directive, such as "50%", just stops: the unfinished part is not
  // written.
  while (*p && !Failed(r)) {
    const char c = *p;
    switch (state) {
      case State::kText: {
        const char* stop = std::strchr(p, '%');
        const size_t run = stop ? static_cast<size_t>(stop - p) : std::strlen(p);
        r = sink.Put(p, run);
        p += run;
        if (*p == '%') {
          ++p;
          // Starts fresh, so nothing carries over from the previous conversion.
          directive = Directive();
          state = State::kFlags;
        }
        break;
      }
      case State::kFlags:
        switch (c) {
          case '-':
            directive.flags |= kLeft;
            break;
          case '+':
            directive.flags |= kPlus;
            break;
          case ' ':
            directive.flags |= kSpace;
            break;
          case '#':
            directive.flags |= kAlternate;
            break;
          case '0':
            directive.flags |= kZeroPad;
            break;
          default:
            state = State::kWidth;
            // `continue` skips the ++p below, so the next state examines the same character; the
            // later states hand over in the same way.
            continue;
        }
        ++p;
        break;
      case State::kWidth:
        if (c == '*') {
          StarWidth(directive, args);
        } else if (IsDigit(c)) {
          directive.width = AddDigit(directive.width, c);
        } else if (c == '.') {
          // Set at the point itself, so %.f without digits means precision 0, not none.
          directive.precision = 0;
          state = State::kPrecision;
        } else {
          state = State::kSize;
          continue;
        }
        ++p;
        break;
      case State::kPrecision:
        // After a negative star the precision is kNoPrecision, and the test for >= 0 keeps a
        // following digit from being added to -1.
        if (c == '*') {
          StarPrecision(directive, args);
        } else if (IsDigit(c) && directive.precision >= 0) {
          directive.precision = AddDigit(directive.precision, c);
        } else {
          state = State::kSize;
          continue;
        }
        ++p;
        break;
      case State::kSize:
        switch (c) {
          case 'h':
            directive.flags |= kShort;
            break;
          case 'l':
            directive.flags |= kLong;
            break;
          case 'w':
            directive.flags |= kWideW;
            break;
          case 'F':
          case 'L':
          case 'N':
            break;
          case 'I':
            // Testing p[1] before p[2] keeps the look-ahead from passing the terminator. The 2
            // added here and the ++p below step over the three characters.
            if (p[1] == '6' && p[2] == '4') {
              directive.flags |= kInt64;
              p += 2;
            } else if (p[1] == '3' && p[2] == '2') {
              directive.flags &= ~kInt64;
              p += 2;
            } else if (!IsIntegerConversion(p[1])) {
              // Not a size after all: the 'I' is text and the conversion is dropped.
              state = State::kText;
              r = sink.PutChar('I');
            }
            break;
          default:
            state = State::kConversion;
            continue;
        }
        ++p;
        break;
      case State::kConversion:
        // The count is taken before this conversion writes, so "ab%n" stores 2.
        r = Convert(sink, directive, c, sink.written() - start, args);
        ++p;
        state = State::kText;
        break;
    }
  }
  return Failed(r) ? r : Saturated(sink.written() - start);
}

}  // namespace pdfcodecs
