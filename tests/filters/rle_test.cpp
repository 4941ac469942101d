#include <gtest/gtest.h>

#include "filters/filter_harness.h"
#include "pdfcodecs/filters.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Bytes of which no two neighbours are equal.
Bytes Distinct(size_t n, uint8_t from = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// A literal run as the format writes it.
Bytes Literal(const Bytes& bytes) {
  return Concat({{static_cast<uint8_t>(bytes.size() - 1)}, bytes});
}

std::vector<int64_t> Sizes(const std::vector<StreamEvent>& journal, char op) {
  std::vector<int64_t> sizes;
  for (const auto& e : journal)
    if (e.op == op) sizes.push_back(e.size);
  return sizes;
}

struct Case {
  Bytes input;
  Bytes expected;
};

TEST(RleEncode, Table) {
  const Bytes x130(130, 'X');
  const Case cases[] = {
      {ToBytes("AAABC"), {254, 'A', 1, 'B', 'C', 128}},
      {ToBytes("A"), {0, 'A', 128}},
      {x130, {129, 'X', 255, 'X', 128}},
      {ToBytes("ABB"), {0, 'A', 255, 'B', 128}},
      {ToBytes("AB"), {1, 'A', 'B', 128}},
      {ToBytes("AAB"), {255, 'A', 0, 'B', 128}},
      {ToBytes("ABCBB"), {2, 'A', 'B', 'C', 255, 'B', 128}},
      {ToBytes("ABBBCDD"), {0, 'A', 254, 'B', 0, 'C', 255, 'D', 128}},
      {Bytes(128, 'X'), {129, 'X', 128}},
      {Bytes(129, 'X'), {129, 'X', 0, 'X', 128}},
      // A full literal is written whole even when the next byte repeats its last one.
      {Concat({Distinct(128), {127}}), Concat({Literal(Distinct(128)), {0, 127, 128}})},
      {Distinct(129), Concat({Literal(Distinct(128)), {0, 128, 128}})},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const FilterRun run = RunFilter(rle_encode, cases[i].input);
    EXPECT_EQ(kOk, run.code) << "case " << i;
    EXPECT_EQ(cases[i].expected, run.out) << "case " << i;
  }
}

TEST(RleEncode, EmptyInputIsRefusedBeforeAnything) {
  for (int32_t length : {0, -1}) {
    const JournalRun run = RunJournaled(rle_encode, ToBytes("AB"), FailAt::kNothing, 0, length);
    EXPECT_EQ(kErrArgument, run.code);
    EXPECT_TRUE(run.journal.empty()) << "no seek, read or write";
  }
}

TEST(RleEncode, LiteralsAcrossTheWindowEndStayInOrder) {
  // 600 bytes with no equal neighbours: four full literals and one of 88.
  const Bytes data = Distinct(600, 7);
  Bytes expected;
  for (size_t at = 0; at < 600; at += 128) {
    const size_t n = at + 128 <= 600 ? 128 : 600 - at;
    expected = Concat({expected, Literal(Bytes(data.begin() + at, data.begin() + at + n))});
  }
  expected.push_back(128);
  EXPECT_EQ(expected, RunFilter(rle_encode, data).out);

  // Shifted by a leading repeat, the fourth literal (input 386..513) wraps the window end:
  // its bytes go out in two writes, in input order.
  const Bytes shifted = Concat({{'A', 'A'}, Distinct(598, 1)});
  const JournalRun run = RunJournaled(rle_encode, shifted);
  EXPECT_EQ(kOk, run.code);
  const std::vector<int64_t> writes = Sizes(run.journal, 'w');
  const std::vector<int64_t> head = {2, 1, 128, 1, 128, 1, 128, 1, 126, 2, 1, 86, 1};
  EXPECT_EQ(head, writes);
  Bytes literals;
  for (size_t at = 2; at < 600; at += 128) {
    const size_t n = at + 128 <= 600 ? 128 : 600 - at;
    literals = Concat({literals, Literal(Bytes(shifted.begin() + at, shifted.begin() + at + n))});
  }
  EXPECT_EQ(Concat({{255, 'A'}, literals, {128}}), run.out);
}

TEST(RleEncode, ReadsFillTheWindowAroundThePendingSequence) {
  // A repeat of 10 ends the first window, so later reads start at 502 and wrap.
  Bytes data = Distinct(2000);
  for (size_t i = 502; i < 512; ++i) data[i] = 0xEE;
  data[501] = 0x11;
  data[512] = 0x22;
  const JournalRun run = RunJournaled(rle_encode, data);
  EXPECT_EQ(kOk, run.code);
  EXPECT_EQ((std::vector<int64_t>{512, 502, 10, 384, 128, 256, 208}), Sizes(run.journal, 'r'));

  DSizedMemoryBlock in, decoded;
  Fill(in, run.out);
  EXPECT_EQ(kOk, rle_decode(&decoded, &in, static_cast<int32_t>(run.out.size()), 0));
  EXPECT_EQ(data, Contents(decoded));
}

TEST(RleEncode, StreamsAndMemory) {
  Bytes data = RandomBytes(1500, 20);
  for (size_t i = 100; i < 400; ++i) data[i] = 9;  // runs as well as literals
  ExpectStreamFailuresStop(rle_encode, data);
  ExpectShortInputEndOfData(rle_encode, data);
  ExpectNoAllocation(rle_encode, data);
}

struct DecodeCase {
  Bytes input;
  int32_t code;
  Bytes expected;
};

TEST(RleDecode, Table) {
  const DecodeCase cases[] = {
      {{1, 'A', 'B', 128}, kOk, ToBytes("AB")},
      {{253, 'Z'}, kOk, ToBytes("ZZZZ")},
      {{5}, kErrDamaged, {}},
      {{}, kOk, {}},
      {{128}, kOk, {}},
      {{128, 5, 'x'}, kOk, {}},
      {{0, 'A', 254, 'B', 1, 'C', 'D', 128, 0, 'x'}, kOk, ToBytes("ABBBCD")},
      {{129, 'Q'}, kOk, Bytes(128, 'Q')},
      {{0, 'A', 0}, kErrDamaged, ToBytes("A")},            // a length byte with nothing after it
      {{0, 'A', 2, 'B', 'C'}, kErrDamaged, ToBytes("A")},  // a literal longer than the input
      {{0, 'A', 255}, kErrDamaged, ToBytes("A")},
      {{0, 'A', 128}, kOk, ToBytes("A")},  // the end code may be the last byte
      {Concat({Literal(Distinct(128)), {128}}), kOk, Distinct(128)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const FilterRun run = RunFilter(rle_decode, cases[i].input);
    EXPECT_EQ(cases[i].code, run.code) << "case " << i;
    EXPECT_EQ(cases[i].expected, run.out) << "case " << i;
  }
}

TEST(RleDecode, OneReadAndOneWritePerRun) {
  const JournalRun run = RunJournaled(rle_decode, {2, 'A', 'B', 'C', 200, 'Z', 128, 7});
  EXPECT_EQ(kOk, run.code);
  EXPECT_EQ((std::vector<int64_t>{1, 3, 1, 1, 1}), Sizes(run.journal, 'r'));
  EXPECT_EQ((std::vector<int64_t>{3, 57}), Sizes(run.journal, 'w'));
}

TEST(RleDecode, LengthAndStartPosition) {
  DSizedMemoryBlock in, out;
  Fill(in, {9, 9, 254, 'K', 0, 'L'});
  EXPECT_EQ(kOk, rle_decode(&out, &in, 2, 2));  // stops after the bytes owed
  EXPECT_EQ(ToBytes("KKK"), Contents(out));
  EXPECT_EQ(kOk, rle_decode(&out, &in, -3, 0));
  EXPECT_EQ(ToBytes("KKK"), Contents(out));
}

TEST(RleDecode, StreamsAndMemory) {
  const FilterRun encoded = RunFilter(rle_encode, RandomBytes(700, 21));
  ExpectStreamFailuresStop(rle_decode, encoded.out);
  // Without its end code the decoder reads up to the length it was given.
  ExpectShortInputEndOfData(rle_decode, Bytes(encoded.out.begin(), encoded.out.end() - 1));
  ExpectNoAllocation(rle_decode, encoded.out);
}

TEST(Rle, RoundTrips) {
  ExpectRoundTrips(rle_encode, rle_decode, 1);
  // Long runs and short ones mixed, so every sequence rule is crossed.
  Bytes mixed;
  std::mt19937 gen(5);
  while (mixed.size() < 20000) mixed.insert(mixed.end(), gen() % 300 + 1, gen() % 3);
  const FilterRun encoded = RunFilter(rle_encode, mixed);
  EXPECT_EQ(mixed, RunFilter(rle_decode, encoded.out).out);
}

}  // namespace
