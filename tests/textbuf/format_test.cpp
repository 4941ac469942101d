// The printf subset of Writef: beside glibc's snprintf where the two agree, and against
// the writer's own results where they differ.
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "text_output.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Checks Writef in two ways. The WritefLikeC tests pass the same arguments through Ours and Glibc
// and require equal text, so their expected values come from the C library at run time. The
// WritefOwnRules tests compare with results spelled out by hand, because C would give other text
// or leave the case undefined. A Formatted carries both the text and the returned count; this
// helper and the big table require the count to equal the text's length, while the 64-bit and star
// tests look at the text alone.
template <class T>
void ExpectLikeGlibc(const char* ours, const char* theirs, T value) {
  const Formatted got = Ours(ours, value);
  const std::string want = Glibc(theirs, value);
  EXPECT_EQ(want, got.text) << ours << " of " << value;
  EXPECT_EQ(static_cast<int32_t>(want.size()), got.result) << ours << " of " << value;
}

TEST(WritefLikeC, IntegersWithFlagsWidthAndPrecision) {
  // Several formats combine flags that cancel each other: a precision switches off zero padding,
  // so "%08.3d" of 7 is five spaces and "007", and '-' overrides '0' in "%-05d|". A precision of 0
  // prints no digits for the value 0.
  const char* const formats[] = {
      "%d",    "%i",      "%5d",    "%-5d|", "%05d",  "%+d",   "% d",    "%+ d", "%.3d",
      "%8.3d", "%-8.3d|", "%08.3d", "%.0d",  "%+.0d", "% 05d", "%-05d|", "%u",   "%5u",
      "%o",    "%#o",     "%#.0o",  "%#5o",  "%x",    "%#x",   "%X",     "%#X",  "%#010x",
      "%#.5x", "%-#8x|",  "%hd",    "%hu",   "%hx",   "%+hd",  "%hi",    "%x%%", "[%3i]",
  };
  // 70000 does not fit in 16 bits, so the 'h' formats must cut it: "%hd" gives 70000 - 65536 =
  // 4464. INT32_MIN has no positive counterpart in 32 bits, which catches a plain negation.
  const int32_t values[] = {0, 1, -1, 7, 255, 70000, -70000, INT32_MIN, INT32_MAX};
  for (const char* f : formats)
    for (int32_t v : values) ExpectLikeGlibc(f, f, v);
}

TEST(WritefLikeC, SixtyFourBitIntegersAsI64) {
  struct Row {
    const char* ours;
    const char* theirs;
  };
  // Only the length prefix differs between the two spellings; flags, width, precision and the
  // trailing bar must match for the comparison to mean anything.
  const Row rows[] = {
      {"%I64d", "%" PRId64}, {"%I64i", "%" PRIi64},         {"%I64u", "%" PRIu64},
      {"%I64x", "%" PRIx64}, {"%#I64X", "%#" PRIX64},       {"%-22I64d|", "%-22" PRId64 "|"},
      {"%I64o", "%" PRIo64}, {"%+.15I64d", "%+.15" PRId64},
  };
  // The low 32 bits of 1 << 40 are all zero, so a writer that read only half of the argument would
  // print 0 here.
  const int64_t values[] = {0, INT64_C(1) << 40, -(INT64_C(1) << 40), INT64_MIN, INT64_MAX, -1};
  for (const Row& row : rows)
    for (int64_t v : values) {
      const Formatted got = Ours(row.ours, v);
      EXPECT_EQ(Glibc(row.theirs, v), got.text) << row.ours << " of " << v;
    }
}

TEST(WritefLikeC, StarWidthAndPrecision) {
  struct Row {
    const char* fmt;
    int32_t a, b, value;
  };
  // A negative star width means left alignment, so -6, 3, 42 gives "042   |". A negative star
  // precision counts as none given, which also leaves zero padding in force: 7, -2, -3 gives
  // "-000003|".
  const Row rows[] = {
      {"%*.*d|", 6, 3, 42}, {"%*.*d|", -6, 3, 42}, {"%*.*d|", 6, -1, 42},
      {"%*.*d|", 0, 0, 0},  {"%-*.*d|", 4, 2, -3}, {"%0*.*d|", 7, -2, -3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Glibc(r.fmt, r.a, r.b, r.value), Ours(r.fmt, r.a, r.b, r.value).text)
        << r.fmt << " " << r.a << " " << r.b;
  }
  // Two stars in one format show that each takes its own argument ahead of the string: the result
  // is "   ab|c   |".
  EXPECT_EQ(Glibc("%*s|%-*s|", 5, "ab", 4, "c"), Ours("%*s|%-*s|", 5, "ab", 4, "c").text);
  EXPECT_EQ(Glibc("%.*s", 2, "abc"), Ours("%.*s", 2, "abc").text);
}

TEST(WritefLikeC, StringsCharactersAndText) {
  const char* const formats[] = {"%s",       "%10s", "%-10s|", "%.2s",       "%10.2s",
                                 "%-10.2s|", "%.0s", "%.20s",  "<%s> and %%"};
  for (const char* f : formats)
    for (const char* s : {"abc", "", "hello world", "(x)\\"}) ExpectLikeGlibc(f, f, s);
  // 0x25 is the percent sign itself, which must come out as data and not start a conversion; 0xE9
  // lies above ASCII.
  for (const char* f : {"%c", "%3c", "%-3c|"})
    for (int c : {0x61, 0x20, 0x25, 0xE9}) ExpectLikeGlibc(f, f, c);
  // No conversion uses the 0 handed to Glibc; C evaluates surplus arguments and ignores them.
  for (const char* text : {"", "plain", "100%%", "a%%b%%%%c", "50%% of %%%%"})
    EXPECT_EQ(Glibc(text, 0), Ours(text).text) << text;
}

// Where the writer is not C: real numbers, %p, wide text, counted strings, 'I' and the
// letters that are no conversion.
TEST(WritefOwnRules, TableOfResults) {
  // The expected bytes follow Windows-1252: U+00E9 becomes 0xE9, the euro sign becomes 0x80, and
  // U+4E2D, which has no place there, becomes '?'.
  static const DWideChar kWide[] = u"h\u00e9\u20ac\u4e2dz";
  // The first number counts bytes, not characters: 3 gives "abc" here, while 4 in the wide record
  // covers two 16-bit characters and gives "xy".
  static const CountedString kNarrowRecord = {3, 8, "abcdef"};
  static const CountedString kWideRecord = {4, 8, u"xyz"};
  static const CountedString kNoBuffer = {3, 3, nullptr};
  const CountedString* const noRecord = nullptr;
  const char* const noText = nullptr;
  const DWideChar* const noWide = nullptr;
  struct Row {
    const char* expected;
    Formatted got;
  };
  // Many rows end with an extra small integer. It prints correctly only if the conversion before
  // it consumed an argument of the right size, as the 5 after the 64-bit value does. For reals the
  // precision is ignored but the width holds, so "%5.1f" of 2.0 is four spaces and "2". A
  // specification cut off by the end of the format writes nothing.
  const Row rows[] = {
      {"7     2|ab  |", Ours("%d %5.1f|%-4s|", 7, 2.0, "ab")},
      {"0.5 0 32767", Ours("%f %f %f", 0.5, -0.0000001, 1e9)},
      {"-00001.5", Ours("%08.3f", -1.5)},
      {"0xff 010 00000000000000FF", Ours("%#x %#o %p", 255, 8, reinterpret_cast<void*>(255))},
      {"0X00000000000000AB|", Ours("%#p|", reinterpret_cast<void*>(0xAB))},
      {"      0000000000000000", Ours("%22p", static_cast<void*>(nullptr))},
      {"(null)", Ours("%s", noText)},
      {"(n", Ours("%.2s", noText)},
      {"(null)", Ours("%ls", noWide)},
      {"ab", Ours("%.2s", "abc")},
      {"-5 6|fffffffb 6|4294967291 6", Ours("%I32d %d|%Ix %d|%I32u %d", -5, 6, -5, 6, -5, 6)},
      {"-5 6|-5 6|fffffffb 6", Ours("%ld %d|%lld %d|%lx %d", -5, 6, -5, 6, -5, 6)},
      {"ab|x", Ours("%hs|%hc", "ab", 'x')},
      {"1099511627776 5", Ours("%I64d %d", INT64_C(1) << 40, 5)},
      {"+1.5  2 -2 +0", Ours("%+f % g %+e %+f", 1.5, 2.0, -2.0, 0.0)},
      {"3. 3.5 3 3 7.", Ours("%#.0f %#.0f %#.0g %#f %#.0E", 3.0, 3.5, 3.0, 3.0, 7.0)},
      {"1.5     |0.001|123.456", Ours("%-8f|%e|%G", 1.5, 1e-3, 123.4567)},
      {"-000000.25", Ours("%010.2e", -0.25)},
      {"-32767|-32768", Ours("%f|%f", -40000.0, -32768.0)},
      {"1.5 2.25", Ours("%Lf %lf", 1.5, 2.25)},
      {"h\xe9\x80?z", Ours("%S", kWide)},
      {"h\xe9\x80?z", Ours("%ls", kWide)},
      {"h\xe9\x80?z", Ours("%ws", kWide)},
      {"h\xe9", Ours("%.2S", kWide)},
      {"  h\xe9\x80?z|", Ours("%7S|", kWide)},
      {"narrow", Ours("%hS", "narrow")},
      {"\x80 ? a Z", Ours("%C %lc %hC %wc", 0x20AC, 0x4E2D, 'a', 'Z')},
      {"\x9f\x81\xff?", Ours("%C%C%C%C", 0x0178, 0x0081, 0x00FF, 0x0085)},
      {"abc|xy", Ours("%Z|%wZ", &kNarrowRecord, &kWideRecord)},
      {"  abc", Ours("%5Z", &kNarrowRecord)},
      {"(null) (null)", Ours("%Z %Z", noRecord, &kNoBuffer)},
      {"Iz", Ours("%Iz")},
      {"Iq 5", Ours("%-5Iq %d", 5)},
      {"ff 255", Ours("%Ix %I32u", 255, 255)},
      {"5 1.5 s", Ours("%Nd %Ff %Ls", 5, 1.5, "s")},
      {"y k|", Ours("%y %5k|")},
      {"%", Ours("%5%")},
      {"000ab|x  ", Ours("%05s|%-03c", "ab", 'x')},
      {"abc", Ours("abc%")},
      {"abc", Ours("abc%-5.3l")},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    EXPECT_EQ(rows[i].expected, rows[i].got.text) << "row " << i;
    EXPECT_EQ(static_cast<int32_t>(rows[i].got.text.size()), rows[i].got.result) << "row " << i;
  }
}

TEST(WritefOwnRules, IntegerPrecisionStopsAt512Digits) {
  // The first number asks for 600 digits and gets 512, that is 511 zeros and the 7. The second
  // asks for exactly 512 and is written in full.
  const Formatted got = Ours("%.600d|%.512x", 7, 1);
  ASSERT_EQ(512u + 1 + 512u, got.text.size());
  EXPECT_EQ(std::string(511, '0') + "7|" + std::string(511, '0') + "1", got.text);
}

TEST(WritefOwnRules, WideWidthsAndCountsWriteWhole) {
  const Formatted got = Ours("%300d|%-300s|%0300.1f", 5, "x", -1.5);
  // Each field fills 300 characters. In the last one the zeros go between sign and digits: 1 + 296
  // + 3. With the two bars the total is 902.
  EXPECT_EQ(
      std::string(299, ' ') + "5|x" + std::string(299, ' ') + "|-" + std::string(296, '0') + "1.5",
      got.text);
  EXPECT_EQ(902, got.result);
}

TEST(WritefOwnRules, CountsAreStored) {
  int32_t n = -1;
  int16_t s = -1;
  int32_t* const none = nullptr;
  // The first count is 3, after "abc"; "42" then brings the second to 5, stored through a 16-bit
  // pointer. The null pointer takes up its argument but stores nothing, and the bar after it is
  // still written.
  const Formatted got = Ours("abc%n%d%hn%n|", &n, 42, &s, none);
  EXPECT_EQ("abc42|", got.text);
  EXPECT_EQ(3, n);
  EXPECT_EQ(5, s);
}

TEST(WritefOwnRules, NullFormatIsAnArgumentError) {
  // The error must come back before anything is stored, so the buffer is still empty afterwards.
  DMemBuffer buffer(0);
  EXPECT_EQ(kErrArgument, buffer.Writef(nullptr));
  EXPECT_EQ(0u, buffer.GetTotalSize());
}

}  // namespace
