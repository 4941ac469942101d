// Fill_FormatParameters: sizes, the packed layout of every type, and that a short buffer
// stays untouched.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

// Checks how Fill_FormatParameters packs an array of parameter records into one buffer: a 4-byte
// count, the records back to back, then the name, data and current value that belong to them, with
// the pointers in the copies aimed into the buffer. A call without a buffer only returns the size
// needed. Block makes both calls, and the tests then compare the offsets of the copied pointers
// with sums built from R and P. Since nothing is padded, values are read back through FormatLoad
// and not through plain pointers.
constexpr size_t R = sizeof(FormatParameter);
constexpr size_t P = sizeof(void*);
// Marks bytes the function has not written; Written and the short buffer test depend on it.
constexpr uint8_t kFill = 0xCD;

// The arguments come in another order than the fields of the record, where Current stands before
// Data. The Id is 7 throughout, which the tests of copied records rely on.
FormatParameter Param(uint32_t type, uint32_t count, void* data, void* current = nullptr,
                      const char16_t* name = nullptr) {
  return FormatParameter{7, count, type, current, data, const_cast<char16_t*>(name)};
}

// A block filled by the function, with the size it gave.
struct Block {
  // Measures first, then fills a buffer of exactly that size, or of `room` bytes when room is not
  // 0, which lets a test offer too little space. An error code from the first call is negative and
  // leaves the buffer empty.
  Block(const std::vector<FormatParameter>& params, size_t room = 0) {
    size = Fill_FormatParameters(nullptr, params.data(), static_cast<uint32_t>(params.size()), 0);
    bytes.assign(room ? room : static_cast<size_t>(size > 0 ? size : 0), kFill);
    second = Fill_FormatParameters(list(), params.data(), static_cast<uint32_t>(params.size()),
                                   static_cast<uint32_t>(bytes.size()));
  }
  FormatParameterList* list() { return reinterpret_cast<FormatParameterList*>(bytes.data()); }
  // Returns a copy of the record, because records start 4 bytes into the buffer and so need not be
  // aligned for their pointers.
  FormatParameter Record(uint32_t i) { return FormatListRecord(list(), i); }
  const uint8_t* At(size_t offset) const { return bytes.data() + offset; }
  // Has a meaning only for pointers into this block's buffer, not for those the function keeps as
  // the caller gave them.
  size_t OffsetOf(const void* p) const {
    return static_cast<size_t>(static_cast<const uint8_t*>(p) - bytes.data());
  }
  // Bytes written: up to the last byte that is not the fill value.
  size_t Written() const {
    // Scans back from the end, so a payload whose last byte is itself 0xCD would be counted short;
    // test data must end in another value.
    size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == kFill) --n;
    return n;
  }

  int32_t size = 0;
  int32_t second = 0;
  std::vector<uint8_t> bytes;
};

std::u16string StringAt(const void* p) {
  std::u16string s;
  // Steps by bytes, two at a time, since a packed string may start at an odd address. It stops
  // only at a zero character, so the pointer must not be null and the string must be terminated.
  for (const uint8_t* b = static_cast<const uint8_t*>(p);; b += 2) {
    const char16_t c = FormatLoad<char16_t>(b);
    if (!c) return s;
    s += c;
  }
}

TEST(FormatParameters, NaturalLayoutOfThisPlatform) {
  // Three 4-byte fields take 12 bytes, 4 bytes of padding bring the first pointer to 16, and three
  // 8-byte pointers end at 40. Later tests step over groups and labels with the literal sizes 16
  // and 24, so they hold only on this layout.
  EXPECT_EQ(40u, sizeof(FormatParameter));
  EXPECT_EQ(16u, sizeof(FormatParameterLabel));
  EXPECT_EQ(16u, sizeof(FormatParameterGroup));
  EXPECT_EQ(24u, sizeof(FormatParameterNamedGroup));
  EXPECT_EQ(8u, P);
  EXPECT_EQ(0u, offsetof(FormatParameter, Id));
  EXPECT_EQ(4u, offsetof(FormatParameter, Count));
  EXPECT_EQ(8u, offsetof(FormatParameter, Type));
  EXPECT_EQ(16u, offsetof(FormatParameter, Current));
  EXPECT_EQ(24u, offsetof(FormatParameter, Data));
  EXPECT_EQ(32u, offsetof(FormatParameter, Name));
  EXPECT_EQ(4u, sizeof(RGBQUAD));
}

TEST(FormatParameters, SizeOfEveryType) {
  uint8_t bytes[5] = {1, 2, 3, 4, 5};
  uint16_t shorts[3] = {};
  uint32_t longs[3] = {};
  uint64_t quads[2] = {};
  uint32_t separate32 = 9;
  uint64_t separate64 = 9;
  uint64_t octs[4] = {};
  char16_t ab[] = u"ab";
  char16_t* strings[2] = {ab, nullptr};
  FormatParameterLabel labels[2] = {{1, ab}, {2, nullptr}};
  FormatParameter nested[1] = {Param(kParamUInt32, 2, longs)};
  FormatParameterGroup groups[2] = {{1, 1, nested}, {2, 0, nullptr}};
  FormatParameterNamedGroup named[1] = {{1, 1, nested, ab}};
  // The size includes 4 bytes for a count of the nested list, then one record and its two longs: 4
  // + 40 + 8 = 52. A group without records still adds the 4.
  const size_t kNested = 4 + R + 8;  // what one nested list is counted as
  struct Case {
    const char* name;
    FormatParameter p;
    size_t data;  // beyond the count and the record
  };
  // A null string or label text still costs 2 bytes for its terminator, so two strings take 16 + 6
  // + 2 = 24. Without data, strings and labels count as nothing, while plain bytes are counted
  // from Count alone. A separate current value adds its 4 or 8 bytes only when Current is set.
  const Case cases[] = {
      {"1 bytes", Param(kParamBytes, 5, bytes), 5},
      {"1 without data still counts", Param(kParamBytes, 5, nullptr), 5},
      {"2 strings", Param(kParamStrings, 2, strings), 2 * P + 6 + 2},
      {"2 without data", Param(kParamStrings, 2, nullptr), 0},
      {"3 shorts", Param(kParamUInt16, 3, shorts), 6},
      {"4 longs", Param(kParamUInt32, 3, longs), 12},
      {"5 quads", Param(kParamUInt64, 2, quads), 16},
      {"6 with Current", Param(kParamUInt64Ref32, 2, quads, &separate32), 16 + 4},
      {"6 without Current", Param(kParamUInt64Ref32, 2, quads), 16},
      {"7 with Current", Param(kParamUInt128Ref64, 2, octs, &separate64), 32 + 8},
      {"8 labels", Param(kParamLabels, 2, labels), 2 * sizeof(FormatParameterLabel) + 6 + 2},
      {"8 without data", Param(kParamLabels, 2, nullptr), 0},
      {"9 groups", Param(kParamGroups, 2, groups), 2 * sizeof(FormatParameterGroup) + kNested + 4},
      {"10 named groups", Param(kParamNamedGroups, 1, named),
       sizeof(FormatParameterNamedGroup) + 6 + kNested},
      {"11 blob", Param(kParamBlob, 3, bytes), 3},
      {"0 carries nothing", Param(0, 3, bytes), 0},
      {"12 carries nothing", Param(12, 3, bytes), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(4 + R + c.data), Fill_FormatParameters(nullptr, &c.p, 1, 0))
        << c.name;
    // A name adds the 6 bytes of "ab" with its terminator whatever the type, even for types that
    // carry no data.
    FormatParameter named_p = c.p;
    named_p.Name = ab;
    EXPECT_EQ(static_cast<int32_t>(4 + R + 6 + c.data),
              Fill_FormatParameters(nullptr, &named_p, 1, 0))
        << c.name << " with a name";
  }
}

TEST(FormatParameters, EmptyList) {
  Block b({});
  EXPECT_EQ(4, b.size);
  ASSERT_EQ(4u, b.bytes.size());
  EXPECT_EQ(0u, FormatListCount(b.list()));
}

TEST(FormatParameters, LongsWithNameAndCurrent) {
  uint32_t values[3] = {10, 20, 30};
  Block b({Param(kParamUInt32, 3, values, &values[1], u"ab")});
  // The pieces follow the record as name, then data: the name is at 44, the values at 50, and the
  // total is 62.
  ASSERT_EQ(static_cast<int32_t>(4 + R + 6 + 12), b.size);
  EXPECT_EQ(b.size, b.second);
  EXPECT_EQ(1u, FormatListCount(b.list()));
  const FormatParameter p = b.Record(0);
  EXPECT_EQ(7u, p.Id);
  EXPECT_EQ(3u, p.Count);
  EXPECT_EQ(kParamUInt32, p.Type);
  EXPECT_EQ(4 + R, b.OffsetOf(p.Name));
  EXPECT_EQ(u"ab", StringAt(p.Name));
  EXPECT_EQ(4 + R + 6, b.OffsetOf(p.Data));
  // Current pointed at the second of the caller's values, so the copy must point at the second
  // copied value, 4 bytes into the data.
  EXPECT_EQ(4 + R + 6 + 4, b.OffsetOf(p.Current));
  EXPECT_EQ(20u, FormatLoad<uint32_t>(p.Current));
  EXPECT_EQ(30u, FormatLoad<uint32_t>(b.At(4 + R + 6 + 8)));
}

TEST(FormatParameters, StringsWithANullEntry) {
  char16_t x[] = u"x", yz[] = u"yz";
  char16_t* strings[3] = {x, nullptr, yz};
  int keep = 0;
  Block b({Param(kParamStrings, 3, strings, &keep)});
  // Three pointers come first, then the texts with their terminators: 4 + 40 + 24 + 4 + 2 + 6 =
  // 80.
  ASSERT_EQ(static_cast<int32_t>(4 + R + 3 * P + 4 + 2 + 6), b.size);
  const FormatParameter p = b.Record(0);
  const size_t data = 4 + R;
  EXPECT_EQ(data, b.OffsetOf(p.Data));
  EXPECT_EQ(static_cast<void*>(&keep), p.Current) << "Current is kept as given";
  // The null entry gets an empty string of its own, so the texts start at 68, 72 and 74 and no
  // copied pointer is null.
  const size_t expected[3] = {data + 3 * P, data + 3 * P + 4, data + 3 * P + 6};
  const std::u16string texts[3] = {u"x", u"", u"yz"};
  for (int i = 0; i < 3; ++i) {
    const char16_t* s = FormatLoad<char16_t*>(b.At(data + i * P));
    EXPECT_EQ(expected[i], b.OffsetOf(s)) << i;
    EXPECT_EQ(texts[i], StringAt(s)) << i;
  }
}

TEST(FormatParameters, PiecesFollowWithoutPadding) {
  uint64_t quads[2] = {0x1111, 0x2222};
  uint16_t shorts[1] = {0x3333};
  uint8_t blob[3] = {1, 2, 3};
  Block b({Param(kParamUInt64, 2, quads), Param(kParamUInt16, 1, shorts),
           Param(kParamBlob, 3, blob), Param(kParamUInt64, 1, quads)});
  // With four records the data starts at 164, and the pieces of 16, 2 and 3 bytes put the last
  // value at 185.
  const size_t data = 4 + 4 * R;
  EXPECT_EQ(data, b.OffsetOf(b.Record(0).Data));
  EXPECT_EQ(data + 16, b.OffsetOf(b.Record(1).Data));
  EXPECT_EQ(data + 18, b.OffsetOf(b.Record(2).Data));
  EXPECT_EQ(data + 21, b.OffsetOf(b.Record(3).Data)) << "an 8-byte value at an odd offset";
  EXPECT_EQ(0x2222u, FormatLoad<uint64_t>(b.At(data + 8)));
  EXPECT_EQ(0x1111u, FormatLoad<uint64_t>(b.At(data + 21)));
  // The fill reaches the very end, so the measured size holds no spare bytes for these types.
  EXPECT_EQ(static_cast<size_t>(b.size), b.Written());
}

TEST(FormatParameters, SeparateCurrentValues) {
  uint64_t quads[1] = {5};
  uint32_t current32 = 0xABCD;
  uint64_t octs[2] = {6, 7};
  uint64_t current64 = 0x1234567890;
  Block b({Param(kParamUInt64Ref32, 1, quads, &current32),
           Param(kParamUInt128Ref64, 1, octs, &current64)});
  // For these two types the current value is copied behind the data instead of being an offset
  // into it. The first takes 8 + 4 bytes from 84, so the second starts at 96 and its current value
  // lies at 112.
  const size_t data = 4 + 2 * R;
  const FormatParameter six = b.Record(0), seven = b.Record(1);
  EXPECT_EQ(data + 8, b.OffsetOf(six.Current));
  EXPECT_EQ(0xABCDu, FormatLoad<uint32_t>(six.Current));
  EXPECT_EQ(data + 12, b.OffsetOf(seven.Data));
  EXPECT_EQ(data + 12 + 16, b.OffsetOf(seven.Current));
  EXPECT_EQ(current64, FormatLoad<uint64_t>(seven.Current));
  // One element of this type is two 64-bit values; this is the second half.
  EXPECT_EQ(7u, FormatLoad<uint64_t>(b.At(data + 12 + 8)));
  EXPECT_EQ(static_cast<size_t>(b.size), b.Written());
}

TEST(FormatParameters, LabelsPointAtTheirCopies) {
  char16_t one[] = u"one";
  FormatParameterLabel labels[2] = {{11, one}, {22, nullptr}};
  Block b({Param(kParamLabels, 2, labels, &labels[1])});
  const FormatParameter p = b.Record(0);
  const size_t data = 4 + R;
  EXPECT_EQ(data, b.OffsetOf(p.Data));
  // Current is moved to the copy of the same label, here the second one.
  EXPECT_EQ(data + sizeof(FormatParameterLabel), b.OffsetOf(p.Current));
  const auto first = FormatLoad<FormatParameterLabel>(b.At(data));
  const auto second = FormatLoad<FormatParameterLabel>(b.At(data + 16));
  EXPECT_EQ(11u, first.Value);
  EXPECT_EQ(22u, second.Value);
  // The texts follow the whole label array: "one" with its terminator takes 8 bytes, then comes
  // the empty string for the null text.
  EXPECT_EQ(data + 32, b.OffsetOf(first.Label));
  EXPECT_EQ(u"one", StringAt(first.Label));
  EXPECT_EQ(data + 32 + 8, b.OffsetOf(second.Label));
  EXPECT_EQ(u"", StringAt(second.Label));
}

TEST(FormatParameters, GroupsNestTheirRecords) {
  uint32_t a[1] = {0xA}, c[2] = {0xC1, 0xC2};
  FormatParameter first[1] = {Param(kParamUInt32, 1, a, nullptr, u"n")};
  FormatParameter second[1] = {Param(kParamUInt32, 2, c, &c[1])};
  FormatParameterGroup groups[2] = {{100, 1, first}, {200, 1, second}};
  Block b({Param(kParamGroups, 2, groups)});
  const size_t data = 4 + R;
  const size_t nested1 = data + 2 * sizeof(FormatParameterGroup);
  // The first group's records, name and values are finished before the second group's begin: 76 +
  // 40 + 4 + 4 = 124.
  const size_t nested2 = nested1 + R + 4 + 4;  // the record, its name, its value
  EXPECT_EQ(static_cast<int32_t>(nested2 + R + 8 + 8), b.size) << "4 more per group";
  // The size counts 4 bytes for each nested list that the fill does not use, because the group
  // itself holds the count. Two groups leave 8 bytes at the end: 172 of 180 are written.
  EXPECT_EQ(static_cast<size_t>(b.size) - 8, b.Written());
  const auto g1 = FormatLoad<FormatParameterGroup>(b.At(data));
  const auto g2 = FormatLoad<FormatParameterGroup>(b.At(data + 16));
  EXPECT_EQ(100u, g1.Id);
  EXPECT_EQ(200u, g2.Id);
  EXPECT_EQ(1u, g2.Count);
  ASSERT_EQ(nested1, b.OffsetOf(g1.Params));
  ASSERT_EQ(nested2, b.OffsetOf(g2.Params));
  // Params points straight at the first record, with no count in front of it.
  const auto r1 = FormatLoad<FormatParameter>(g1.Params);
  EXPECT_EQ(nested1 + R, b.OffsetOf(r1.Name));
  EXPECT_EQ(u"n", StringAt(r1.Name));
  EXPECT_EQ(0xAu, FormatLoad<uint32_t>(r1.Data));
  const auto r2 = FormatLoad<FormatParameter>(g2.Params);
  EXPECT_EQ(nested2 + R, b.OffsetOf(r2.Data));
  EXPECT_EQ(nested2 + R + 4, b.OffsetOf(r2.Current));
  EXPECT_EQ(0xC2u, FormatLoad<uint32_t>(r2.Current));
}

TEST(FormatParameters, NamedGroupsPutTheNameFirst) {
  uint16_t v[1] = {0x55};
  FormatParameter inner[1] = {Param(kParamUInt16, 1, v)};
  char16_t name[] = u"grp";
  // The second group claims 3 records but has no array, so the count must be copied without
  // anything being read through it.
  FormatParameterNamedGroup groups[2] = {{1, 1, inner, name}, {2, 3, nullptr, nullptr}};
  Block b({Param(kParamNamedGroups, 2, groups)});
  const size_t data = 4 + R;
  const size_t name1 = data + 2 * sizeof(FormatParameterNamedGroup);
  const auto g1 = FormatLoad<FormatParameterNamedGroup>(b.At(data));
  const auto g2 = FormatLoad<FormatParameterNamedGroup>(b.At(data + 24));
  EXPECT_EQ(name1, b.OffsetOf(g1.Name));
  EXPECT_EQ(u"grp", StringAt(g1.Name));
  // The name comes before the group's records: "grp" takes 8 bytes with its terminator, from 92 to
  // 100.
  EXPECT_EQ(name1 + 8, b.OffsetOf(g1.Params));
  EXPECT_EQ(0x55, FormatLoad<uint16_t>(FormatLoad<FormatParameter>(g1.Params).Data));
  // A group without records and name: an empty name, no records, its count as given.
  EXPECT_EQ(name1 + 8 + R + 2, b.OffsetOf(g2.Name));
  EXPECT_EQ(u"", StringAt(g2.Name));
  EXPECT_EQ(nullptr, g2.Params);
  EXPECT_EQ(3u, g2.Count);
  EXPECT_EQ(static_cast<size_t>(b.size) - 8, b.Written());
}

TEST(FormatParameters, UnknownTypesCopyOnlyTheName) {
  uint32_t data[2] = {1, 2};
  // 0 and 12 lie just outside the known types 1 to 11.
  for (uint32_t type : {0u, 12u, 0xFFFFFFFFu}) {
    Block b({Param(type, 2, data, &data[1], u"q")});
    EXPECT_EQ(static_cast<int32_t>(4 + R + 4), b.size) << type;
    const FormatParameter p = b.Record(0);
    // Data and Current still point at the caller's own memory, so such a copy is usable only as
    // long as that memory lives.
    EXPECT_EQ(static_cast<void*>(data), p.Data) << type;
    EXPECT_EQ(static_cast<void*>(&data[1]), p.Current) << type;
    EXPECT_EQ(u"q", StringAt(p.Name)) << type;
  }
}

TEST(FormatParameters, NullDataKeepsDataAndCurrent) {
  int elsewhere = 0;
  Block b({Param(kParamUInt32, 4, nullptr, &elsewhere)});
  EXPECT_EQ(static_cast<int32_t>(4 + R + 16), b.size) << "counted although absent";
  EXPECT_EQ(nullptr, b.Record(0).Data);
  EXPECT_EQ(static_cast<void*>(&elsewhere), b.Record(0).Current);
  // The 16 bytes counted for the four absent values stay unwritten; only the count and the record,
  // 44 bytes, are filled.
  EXPECT_EQ(4 + R, b.Written());
}

TEST(FormatParameters, ShortBufferStaysUntouched) {
  uint32_t values[2] = {1, 2};
  const std::vector<FormatParameter> params = {Param(kParamUInt32, 2, values, nullptr, u"ab")};
  const int32_t need = Fill_FormatParameters(nullptr, params.data(), 1, 0);
  // One byte less than the 58 needed, which must be enough to stop the copy before it begins.
  Block b(params, static_cast<size_t>(need) - 1);
  // A short buffer gives no error code: the call returns the size needed, so a caller has to
  // compare it with the room it offered.
  EXPECT_EQ(need, b.second);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<size_t>(need) - 1, kFill), b.bytes);
  // A null destination only measures, even when the size passed with it would be large enough.
  EXPECT_EQ(need, Fill_FormatParameters(nullptr, params.data(), 1, 1u << 20));
}

TEST(FormatParameters, SizesBeyond31BitsAndEndlessNesting) {
  FormatParameter huge = Param(kParamUInt64, 0xFFFFFFFF, nullptr);
  EXPECT_EQ(kErrLimits, Fill_FormatParameters(nullptr, &huge, 1, 0));
  // 0x20000000 values of 4 bytes are 2^31 bytes, one more than an int32_t can hold, before the
  // count and record are added.
  FormatParameter many = Param(kParamUInt32, 0x20000000, nullptr);
  std::vector<uint8_t> room(64, kFill);
  // The size passed claims far more than the 64 bytes there are, so the limit has to be checked
  // before the first write.
  EXPECT_EQ(kErrLimits, Fill_FormatParameters(reinterpret_cast<FormatParameterList*>(room.data()),
                                              &many, 1, 0xFFFFFFFF));
  EXPECT_EQ(std::vector<uint8_t>(64, kFill), room);

  // A group that holds itself.
  FormatParameter self[1];
  FormatParameterGroup loop[1] = {{1, 1, self}};
  self[0] = Param(kParamGroups, 1, loop);
  // Following the group leads back to the same record without end, so the call can return only
  // because the function gives up with the limits error.
  EXPECT_EQ(kErrLimits, Fill_FormatParameters(nullptr, self, 1, 0));
}

}  // namespace
