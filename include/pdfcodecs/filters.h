// The simple stream filters: ASCII hex and base-85, run-length, PNG and TIFF row
// predictors and Flate. Each filter function reads `length` bytes of `in` from byte
// position `start` and writes to `out`, returning a result code (results.h).
#ifndef PDFCODECS_FILTERS_H
#define PDFCODECS_FILTERS_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"

namespace pdfcodecs {

// ASCIIHexDecode and ASCII85Decode.
PDFC_API int32_t ASCIIHEXDecode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t asciihex_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t ASCII85Decode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t ascii85_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);

// RunLengthDecode.
PDFC_API int32_t rle_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t rle_decode(DSIO* out, DSIO* in, int32_t length, int64_t start);

// PNG row predictors (filter method 0).
// Filter types of a row.
constexpr uint8_t kPngNone = 0;
constexpr uint8_t kPngSub = 1;
constexpr uint8_t kPngUp = 2;
constexpr uint8_t kPngAverage = 3;
constexpr uint8_t kPngPaeth = 4;
// Filter mask bits of Predict_PNG_row.
constexpr uint8_t kPngMaskNone = 0x08;
constexpr uint8_t kPngMaskSub = 0x10;
constexpr uint8_t kPngMaskUp = 0x20;
constexpr uint8_t kPngMaskAverage = 0x40;
constexpr uint8_t kPngMaskPaeth = 0x80;
constexpr uint8_t kPngMaskAll = 0xF8;

// Undoes filter `type` on the `rowBytes` bytes of `row` in place; `prior` is the previous
// reconstructed row (zeros before the first). Types 0 and above 4 leave the row unchanged.
PDFC_API void UnPredict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row,
                                uint8_t* prior, uint8_t type);
// Chooses a filter among `filters` for row[1..rowBytes] and applies it; row[0] gets the type.
// rows[0] holds the previous raw row (and gets this one); rows[1..4] are work rows whose
// byte 0 holds 1, 2, 3, 4. Each buffer has rowBytes + 1 bytes.
PDFC_API void Predict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row, uint8_t** rows,
                              uint8_t filters);

// TIFF predictor 2, horizontal differencing, on one row of `columns` pixels of `colors`
// components of `bitsPerComponent` bits each (1, 2, 4, 8 or 16). The row holds
// ceil(columns x colors x bitsPerComponent / 8) bytes with the first component in the most
// significant bits and 16-bit components most significant byte first, as in PDF. Each
// component is stored as its difference, modulo 2^bitsPerComponent, from the same
// component of the pixel to its left; the first pixel is stored as it is. Bits after the
// last pixel are left as they are. Rows are independent: no previous row is needed.
// Both work in place and return 0, or kErrArgument (row unchanged) for a
// `bitsPerComponent` not listed, `colors` 0, or a null `row` with `columns` above 0.
// Undoes the differencing after decoding.
PDFC_API int32_t UnPredict_TIFF_row(uint32_t columns, uint32_t colors, uint8_t bitsPerComponent,
                                    uint8_t* row);
// Applies it before encoding.
PDFC_API int32_t Predict_TIFF_row(uint32_t columns, uint32_t colors, uint8_t bitsPerComponent,
                                  uint8_t* row);

// FlateDecode.
PDFC_API int32_t InflateBuff(DSIO* out, DSIO* in, int32_t length, int64_t start);
// `level`: -1 for zlib's default, 0 to 9.
PDFC_API int32_t DeflateBuff(DSIO* out, DSIO* in, int32_t level, int32_t length, int64_t start);
// zlib's CRC-32 continued from `crc`; a null `data` gives 0.
PDFC_API uint32_t DS_crc32(uint32_t crc, const unsigned char* data, uint32_t len);

}  // namespace pdfcodecs

#endif
