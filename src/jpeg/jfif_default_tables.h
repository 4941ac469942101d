// The tables a JFIF stream may leave out: the luminance and chrominance quantisation tables
// of T.81 Annex K (K.1, K.2) held in natural (row-major) order, the default DC Huffman table
// (code 0 for size 0, code 10 for size 1), and the zig-zag order.
#ifndef PDFC_JPEG_JFIF_DEFAULT_TABLES_H
#define PDFC_JPEG_JFIF_DEFAULT_TABLES_H

#include <cstdint>

namespace pdfcodecs {

// kJfifZigzagToNatural[k]: the natural (row-major) index of zig-zag position k.
inline constexpr uint8_t kJfifZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// K.1, luminance, natural order.
inline constexpr uint8_t kJfifDefaultLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// K.2, chrominance, natural order.
inline constexpr uint8_t kJfifDefaultChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The default DC table: L1 = 1, L2 = 1, values 0 and 1.
inline constexpr uint8_t kJfifDefaultDcCounts[16] = {1, 1};
inline constexpr uint8_t kJfifDefaultDcValues[2] = {0, 1};

}  // namespace pdfcodecs

#endif
