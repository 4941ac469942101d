// The standard Huffman tables B.1 to B.15 of ITU-T T.88 Annex B as line data, in the order
// the annex lists their lines with the lower range line, the upper range line and the
// out-of-band line last.
#ifndef PDFC_JBIG2_HUFFMAN_STANDARD_TABLES_H
#define PDFC_JBIG2_HUFFMAN_STANDARD_TABLES_H

#include <cstddef>
#include <cstdint>

#include "jbig2/huffman_table.h"

namespace pdfcodecs {

// Bounds both the line data below and the decoder state's slots, which a static_assert in the
// source file holds to the same count.
constexpr uint32_t kJbig2StandardTableCount = 15;

// What Jbig2HuffmanTable::Build takes for one table, in the same order as its parameters.
struct Jbig2StandardTableLines {
  // Points into one of the constant arrays below, so nothing has to free it.
  const Jbig2HuffmanLine* lines;
  size_t count;
  // When true, the last line is the out-of-band one; its range start of 0 is never handed out as a
  // value.
  bool htoob;
};

namespace jbig2_tables {

// Names the fourth field of a line, which makes the range run downwards: {8, 32, -257, kLower}
// with range bits 3 decodes to -260.
constexpr bool kLower = true;

// Fields are prefix length, range length and range start; the codes follow from the lengths. Here
// they are 0, 10, 110 and 111, so 20 is coded as 10 followed by 00000100.
constexpr Jbig2HuffmanLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {3, 32, 65808}};
// The last two lines share length 6: 111110 starts the values from 75 up, and 111111 is
// out-of-band.
constexpr Jbig2HuffmanLine kB2[] = {{1, 0, 0},  {2, 0, 1},   {3, 0, 2}, {4, 3, 3},
                                    {5, 6, 11}, {6, 32, 75}, {6, 0, 0}};
constexpr Jbig2HuffmanLine kB3[] = {
    {8, 8, -256},          {1, 0, 0},   {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11},
    {8, 32, -257, kLower}, {7, 32, 75}, {6, 0, 0}};
// Starts at 1, so 0 has no code. The fourth line covers 4 to 11: 6 is 1110 followed by 010.
constexpr Jbig2HuffmanLine kB4[] = {{1, 0, 1}, {2, 0, 2},  {3, 0, 3},
                                    {4, 3, 4}, {5, 6, 12}, {5, 32, 76}};
// The first line covers -255 to 0, so 0 costs 15 bits here while 1 costs one.
constexpr Jbig2HuffmanLine kB5[] = {
    {7, 8, -255},          {1, 0, 1},  {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12},
    {7, 32, -256, kLower}, {6, 32, 76}};
// The shortest code, 00, covers 0 to 127. The two lines of length 3 follow with 010 and 011, so
// 130 is 010 followed by 0000010.
constexpr Jbig2HuffmanLine kB6[] = {{5, 10, -2048},
                                    {4, 9, -1024},
                                    {4, 8, -512},
                                    {4, 7, -256},
                                    {5, 6, -128},
                                    {5, 5, -64},
                                    {4, 5, -32},
                                    {2, 7, 0},
                                    {3, 7, 128},
                                    {3, 8, 256},
                                    {4, 9, 512},
                                    {4, 10, 1024},
                                    {6, 32, -2049, kLower},
                                    {6, 32, 2048}};
// No code is shorter than 3 bits, so the first line of that length, from -512, gets 000 and the
// one from 256 gets 001.
constexpr Jbig2HuffmanLine kB7[] = {{4, 9, -1024}, {3, 8, -512},
                                    {4, 7, -256},  {5, 6, -128},
                                    {5, 5, -64},   {4, 5, -32},
                                    {4, 5, 0},     {5, 5, 32},
                                    {5, 6, 64},    {4, 7, 128},
                                    {3, 8, 256},   {3, 9, 512},
                                    {3, 10, 1024}, {5, 32, -1025, kLower},
                                    {5, 32, 2048}};
// Out-of-band is the second line of length 2 and gets 01, after 00 for the values 0 and 1.
constexpr Jbig2HuffmanLine kB8[] = {{8, 3, -15},
                                    {9, 1, -7},
                                    {8, 1, -5},
                                    {9, 0, -3},
                                    {7, 0, -2},
                                    {4, 0, -1},
                                    {2, 1, 0},
                                    {5, 0, 2},
                                    {6, 0, 3},
                                    {3, 4, 4},
                                    {6, 1, 20},
                                    {4, 4, 22},
                                    {4, 5, 38},
                                    {5, 6, 70},
                                    {5, 7, 134},
                                    {6, 7, 262},
                                    {7, 8, 390},
                                    {6, 10, 646},
                                    {9, 32, -16, kLower},
                                    {9, 32, 1670},
                                    {2, 0, 0}};
// Out-of-band is the only line of length 2 and gets 00, although it is listed last. The lines of
// length 3 then start at 010, so 0 is 010 followed by 1.
constexpr Jbig2HuffmanLine kB9[] = {{8, 4, -31},   {9, 2, -15}, {8, 2, -11},   {9, 1, -7},
                                    {7, 1, -5},    {4, 1, -3},  {3, 1, -1},    {3, 1, 1},
                                    {5, 1, 3},     {6, 1, 5},   {3, 5, 7},     {6, 2, 39},
                                    {4, 5, 43},    {4, 6, 75},  {5, 7, 139},   {5, 8, 267},
                                    {6, 8, 523},   {7, 9, 779}, {6, 11, 1291}, {9, 32, -32, kLower},
                                    {9, 32, 3339}, {2, 0, 0}};
// Three lines have length 2: 00 for -2 to 1, 01 for 6 to 69 and 10 for out-of-band. So 1 is 00
// followed by 11.
constexpr Jbig2HuffmanLine kB10[] = {{7, 4, -21},
                                     {8, 0, -5},
                                     {7, 0, -4},
                                     {5, 0, -3},
                                     {2, 2, -2},
                                     {5, 0, 2},
                                     {6, 0, 3},
                                     {7, 0, 4},
                                     {8, 0, 5},
                                     {2, 6, 6},
                                     {5, 5, 70},
                                     {6, 5, 102},
                                     {6, 6, 134},
                                     {6, 7, 198},
                                     {6, 8, 326},
                                     {6, 9, 582},
                                     {6, 10, 1094},
                                     {7, 11, 2118},
                                     {8, 32, -22, kLower},
                                     {8, 32, 4166},
                                     {2, 0, 0}};
// No line has length 3, yet the first code still doubles past it, from 6 to 12, so 4 is coded as
// 1100.
constexpr Jbig2HuffmanLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},   {4, 1, 5},  {5, 1, 7},
                                     {5, 2, 9},  {6, 2, 13}, {7, 2, 17},  {7, 3, 21}, {7, 4, 29},
                                     {7, 5, 45}, {7, 6, 77}, {7, 32, 141}};
// The two lines of length 8 take the last codes, 11111110 and 11111111, the latter for 73 and up.
constexpr Jbig2HuffmanLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},
                                     {6, 1, 8},  {7, 0, 10}, {7, 1, 11}, {7, 2, 13}, {7, 3, 17},
                                     {7, 4, 25}, {8, 5, 41}, {8, 32, 73}};
// Lengths do not grow with the values: 7 to 14 have a 3-bit prefix, so 9 is 101 followed by 010,
// while 4 needs 11100.
constexpr Jbig2HuffmanLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},   {5, 0, 4},  {4, 1, 5},
                                     {3, 3, 7},  {6, 1, 15}, {6, 2, 17},  {6, 3, 21}, {6, 4, 29},
                                     {6, 5, 45}, {7, 6, 77}, {7, 32, 141}};
// A closed table: it has no range lines, so only -2 to 2 can be coded, 0 as a single bit and the
// others in three.
constexpr Jbig2HuffmanLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}};
// Lengths mirror around 0: -1 is 100 and 1 is 101, and the lower and upper range lines both have
// length 7.
constexpr Jbig2HuffmanLine kB15[] = {
    {7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1},           {1, 0, 0},  {3, 0, 1},
    {4, 0, 2},   {5, 1, 3},  {6, 2, 5},  {7, 4, 9},  {7, 32, -25, kLower}, {7, 32, 25}};

// Deduces the line count from the array, so adding or removing a line cannot leave a stale count
// behind.
template <size_t N>
constexpr Jbig2StandardTableLines Entry(const Jbig2HuffmanLine (&lines)[N], bool htoob) {
  return Jbig2StandardTableLines{lines, N, htoob};
}

}  // namespace jbig2_tables

// Index 0 is B.1, index 14 B.15.
constexpr Jbig2StandardTableLines kJbig2StandardTables[kJbig2StandardTableCount] = {
    jbig2_tables::Entry(jbig2_tables::kB1, false),  jbig2_tables::Entry(jbig2_tables::kB2, true),
    jbig2_tables::Entry(jbig2_tables::kB3, true),   jbig2_tables::Entry(jbig2_tables::kB4, false),
    jbig2_tables::Entry(jbig2_tables::kB5, false),  jbig2_tables::Entry(jbig2_tables::kB6, false),
    jbig2_tables::Entry(jbig2_tables::kB7, false),  jbig2_tables::Entry(jbig2_tables::kB8, true),
    jbig2_tables::Entry(jbig2_tables::kB9, true),   jbig2_tables::Entry(jbig2_tables::kB10, true),
    jbig2_tables::Entry(jbig2_tables::kB11, false), jbig2_tables::Entry(jbig2_tables::kB12, false),
    jbig2_tables::Entry(jbig2_tables::kB13, false), jbig2_tables::Entry(jbig2_tables::kB14, false),
    jbig2_tables::Entry(jbig2_tables::kB15, false)};

}  // namespace pdfcodecs

#endif
